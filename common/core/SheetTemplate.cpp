/*
 * Reads a JSON workbook template into a SheetModel and returns the macros it names. loadTemplate
 * opens and parses the file, then hands the root object to Reader. Reader checks the keys allowed
 * at each level and fills the sheet in a fixed order: name, page, freeze, column widths, row
 * heights, named styles, cell entries, macros. Every check raises a local Fault, which
 * loadTemplate turns into a SpreadsheetError naming the file. The sheet is changed in place as
 * reading goes, so what was applied before a failure stays in it.
 */
#include "SheetTemplate.h"

#include "Errors.h"
#include "ToExcel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace dovrel {

namespace {

// Allowed in every object that allowOnly checks, and skipped among the macros, so a template can
// carry notes anywhere.
const QString kComment = QStringLiteral("comment");

// The attributes accepted both in a named style and inline in a "cells" entry; readCells adds its
// own keys to these and copies any present ones into an inline style.
const QSet<QString> kStyleKeys = {
    QStringLiteral("font"),        QStringLiteral("size"),         QStringLiteral("bold"),
    QStringLiteral("italic"),      QStringLiteral("underline"),    QStringLiteral("color"),
    QStringLiteral("fill"),        QStringLiteral("align"),        QStringLiteral("valign"),
    QStringLiteral("wrap"),        QStringLiteral("numberFormat"), QStringLiteral("borders"),
    QStringLiteral("frame"),       QStringLiteral("borderLeft"),   QStringLiteral("borderTop"),
    QStringLiteral("borderRight"), QStringLiteral("borderBottom")};

// Raised only by fault() and caught only in loadTemplate; detail is the text shown after the file
// name.
struct Fault {
    QString detail;
};

// Every check in this file ends here, so a bad value unwinds straight out of Reader to
// loadTemplate.
[[noreturn]] void fault(const QString& detail)
{
    throw Fault{detail};
}

// Checks only for unknown keys, not for missing ones; "comment" passes at every level where this
// is used.
void allowOnly(const QJsonObject& object, const QSet<QString>& keys, const QString& where)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() != kComment && !keys.contains(it.key()))
            fault(QStringLiteral("неизвестный ключ «%1» в %2").arg(it.key(), where));
}

// `where` names the value in the message, as the callers' texts show.
QJsonObject objectOf(const QJsonValue& value, const QString& where)
{
    if (!value.isObject())
        fault(QStringLiteral("%1 должен быть объектом").arg(where));
    return value.toObject();
}

// An object that may be left out.
QJsonObject optionalObject(const QJsonObject& parent, const QString& key)
{
    // A missing key gives an empty object, so callers loop zero times; a present key holding null
    // or any non-object raises a Fault.
    const QJsonValue value = parent.value(key);
    return value.isUndefined() ? QJsonObject{} : objectOf(value, QStringLiteral("«%1»").arg(key));
}

Rect parseRange(const QString& text)
{
    // Accepts "A1" or "A1:B2"; with one corner, first() and last() are the same text, giving a
    // single cell.
    try {
        const QStringList corners = text.split(QLatin1Char(':'));
        // This Fault is not a SpreadsheetError, so it passes the catch below unchanged.
        if (corners.size() > 2)
            fault(QStringLiteral("неверный диапазон «%1»").arg(text));
        const auto [r1, c1] = parseA1(corners.first());
        const auto [r2, c2] = parseA1(corners.last());
        return Rect::fromCorners(r1, c1, r2, c2);
    } catch (const SpreadsheetError&) {
        // parseA1's SpreadsheetError becomes a Fault here, so a bad address reads as a damaged
        // template rather than a refused area.
        fault(QStringLiteral("неверный диапазон «%1»").arg(text));
    }
}

// "B" or "B:S" (columns), "6" or "6:7" (rows).
std::pair<int, int> parseSpan(const QString& text, bool columns)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 2)
        fault(QStringLiteral("неверный промежуток «%1»").arg(text));
    std::pair<int, int> span;
    for (int i = 0; i < 2; ++i) {
        // With one part, both ends read index 0: "B" gives (2, 2) and "6" gives (6, 6). Parts are
        // trimmed, so "6 : 7" is accepted.
        const QString part = parts[std::min<qsizetype>(i, parts.size() - 1)].trimmed();
        int value = 0;
        bool ok = false;
        if (columns) {
            try {
                // A column letter is read by making it an address in row 1: "S" becomes "S1",
                // whose column is 19.
                value = parseA1(part + QLatin1Char('1')).second;
                ok = true;
            } catch (const SpreadsheetError&) {}
        } else {
            value = part.toInt(&ok);
            // A row must be an integer from 1 to kMaxRows; "0" or "x" raises a Fault.
            ok = ok && value >= 1 && value <= kMaxRows;
        }
        if (!ok)
            fault(QStringLiteral("неверный промежуток «%1»").arg(text));
        (i == 0 ? span.first : span.second) = value;
    }
    // Reversed spans are accepted: "S:B" reads (19, 2) and is returned as (2, 19).
    if (span.first > span.second)
        std::swap(span.first, span.second);
    return span;
}

int parseColor(const QJsonValue& value)
{
    // Anchored, so only the full six-digit form passes; a non-string value reads as empty text and
    // raises a Fault.
    static const QRegularExpression rgb(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
    const auto m = rgb.match(value.toString());
    if (!m.hasMatch())
        fault(QStringLiteral("цвет «%1» не в виде #RRGGBB").arg(value.toString()));
    // The hex digits become the 0xRRGGBB integer the model uses: "#FF0000" gives 16711680.
    return m.captured(1).toInt(nullptr, 16);
}

BorderLine parseLine(const QJsonValue& value)
{
    // Names are matched case-sensitively; "none" maps to BorderLine::None, which clears the edge
    // where it is applied.
    static const std::map<QString, BorderLine> lines = {{QStringLiteral("none"), BorderLine::None},
                                                        {QStringLiteral("thin"), BorderLine::Thin},
                                                        {QStringLiteral("medium"), BorderLine::Medium},
                                                        {QStringLiteral("thick"), BorderLine::Thick},
                                                        {QStringLiteral("hair"), BorderLine::Hair},
                                                        {QStringLiteral("dashed"), BorderLine::Dashed},
                                                        {QStringLiteral("dotted"), BorderLine::Dotted},
                                                        {QStringLiteral("double"), BorderLine::Double},
                                                        {QStringLiteral("mediumDashed"), BorderLine::MediumDashed}};
    const auto found = lines.find(value.toString());
    if (found == lines.end())
        fault(QStringLiteral("неизвестный вид линии «%1»").arg(value.toString()));
    return found->second;
}

bool boolOf(const QJsonValue& value, const QString& key)
{
    // Only JSON true or false pass; 1 or "true" raise a Fault.
    if (!value.isBool())
        fault(QStringLiteral("«%1» должно быть true или false").arg(key));
    return value.toBool();
}

CellContent parseValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return std::monostate{};
    case QJsonValue::String:
        // Text stays text even when it begins with "=", since formulas come only from the
        // "formula" key.
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // A whole number below 2^53 in magnitude becomes qint64, so 3.0 is stored as 3 while 2.5
        // stays a double; beyond 2^53 it stays a double.
        if (number == std::trunc(number) && std::abs(number) < 9007199254740992.0)
            return qint64(number);
        return number;
    }
    default:
        // Booleans, arrays and objects land here.
        fault(QStringLiteral("значение ячейки должно быть текстом, числом или null"));
    }
}

// Applies the style attributes of `attributes` (a named style or a cell entry) to the area, in a fixed order.
void applyStyle(SheetModel& sheet, const Rect& area, const QJsonObject& attributes)
{
    // Font, size, colours, alignments, number format and flags are all checked before the first
    // restyle, so a bad one leaves the area unchanged; border names are checked only as each is
    // applied below.
    CellStyle wanted;
    const auto has = [&](const char* key) { return attributes.contains(QLatin1String(key)); };
    const auto at = [&](const char* key) { return attributes.value(QLatin1String(key)); };
    if (has("font") && !at("font").isString())
        fault(QStringLiteral("«font» должно быть именем шрифта"));
    // Both ends are allowed: 1 and 409 pass, 0.5 or 410 raise a Fault.
    if (has("size") && (!at("size").isDouble() || at("size").toDouble() < 1 || at("size").toDouble() > 409))
        fault(QStringLiteral("«size» должно быть числом от 1 до 409"));
    const int fontColor = has("color") ? parseColor(at("color")) : kAutomatic;
    const int fill = has("fill") ? parseColor(at("fill")) : kAutomatic;
    HAlign hAlign = HAlign::General;
    if (has("align")) {
        const QString a = at("align").toString();
        if (a == QLatin1String("left"))
            hAlign = HAlign::Left;
        else if (a == QLatin1String("center"))
            hAlign = HAlign::Center;
        else if (a == QLatin1String("right"))
            hAlign = HAlign::Right;
        else
            fault(QStringLiteral("«align» должно быть left, center или right"));
    }
    VAlign vAlign = VAlign::Bottom;
    if (has("valign")) {
        const QString a = at("valign").toString();
        if (a == QLatin1String("top"))
            vAlign = VAlign::Top;
        else if (a == QLatin1String("center"))
            vAlign = VAlign::Center;
        else if (a == QLatin1String("bottom"))
            vAlign = VAlign::Bottom;
        else
            fault(QStringLiteral("«valign» должно быть top, center или bottom"));
    }
    if (has("numberFormat") && !at("numberFormat").isString())
        fault(QStringLiteral("«numberFormat» должно быть текстом"));
    // Checked here, outside the change, so a non-boolean raises a Fault before any cell is
    // touched; the lambda only copies these values.
    const bool bold = has("bold") && boolOf(at("bold"), QStringLiteral("bold"));
    const bool italic = has("italic") && boolOf(at("italic"), QStringLiteral("italic"));
    const bool underline = has("underline") && boolOf(at("underline"), QStringLiteral("underline"));
    const bool wrap = has("wrap") && boolOf(at("wrap"), QStringLiteral("wrap"));

    // Only attributes present override; absent ones keep each cell's current value, so named and
    // inline styles layered on an area add up. This runs even when no attribute is present: the
    // change is then empty, but restyle still creates every cell of the area and may refuse one
    // larger than kMaxRangeCells.
    sheet.restyle(area, [&](CellStyle& s) {
        if (has("font"))
            s.font.name = at("font").toString();
        if (has("size"))
            s.font.size = at("size").toDouble();
        if (has("bold"))
            s.font.bold = bold;
        if (has("italic"))
            s.font.italic = italic;
        if (has("underline"))
            s.font.underline = underline;
        if (has("color"))
            s.font.color = fontColor;
        if (has("fill"))
            s.fill = fill;
        if (has("align"))
            s.hAlign = hAlign;
        if (has("valign"))
            s.vAlign = vAlign;
        if (has("wrap"))
            s.wrap = wrap;
        if (has("numberFormat"))
            s.numberFormat = at("numberFormat").toString();
    });
    // Grid, then frame, then single sides, each overriding edges set before: "borders": "thin"
    // with "frame": "thick" gives thin inner lines inside a thick outline.
    if (has("borders"))
        sheet.grid(area, Edge{parseLine(at("borders"))});
    if (has("frame"))
        sheet.frame(area, Edge{parseLine(at("frame"))});
    const std::pair<const char*, CellStyle::Side> sides[] = {{"borderLeft", CellStyle::Left},
                                                             {"borderTop", CellStyle::Top},
                                                             {"borderRight", CellStyle::Right},
                                                             {"borderBottom", CellStyle::Bottom}};
    // Each side is set on every cell of the area, not only on its outer row or column:
    // "borderBottom" on A1:C3 lines the bottom of all nine cells.
    for (const auto& [key, side] : sides) {
        if (has(key)) {
            const Edge edge{parseLine(at(key))};
            sheet.restyle(area, [&](CellStyle& s) { s.edges[side] = edge; });
        }
    }
}

// Used once per load; keeps the sheet by reference and the named styles met so far.
class Reader {
public:
    explicit Reader(SheetModel& sheet)
        : sheet_(sheet)
    {}

    // The parts are read in this code's order, whatever their order in the file, so named styles
    // are known before any cell entry uses them.
    TemplateMacros read(const QJsonObject& root)
    {
        allowOnly(root,
                  {QStringLiteral("sheet"), QStringLiteral("page"), QStringLiteral("freeze"), QStringLiteral("columns"),
                   QStringLiteral("rows"), QStringLiteral("styles"), QStringLiteral("cells"), QStringLiteral("macros")},
                  QStringLiteral("шаблоне"));
        // A missing or non-string "sheet" gives the default name.
        sheet_.name = root.value(QLatin1String("sheet")).toString(QStringLiteral("Лист1"));
        readPage(root);
        if (root.contains(QLatin1String("freeze"))) {
            const Rect at = parseRange(root.value(QLatin1String("freeze")).toString());
            // Only the top left corner of the range is kept: "B3" freezes at row 3, column 2.
            sheet_.frozenAt = std::make_pair(at.top, at.left);
        }
        const QJsonObject columns = optionalObject(root, QStringLiteral("columns"));
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            // Each key is a column span and each width applies to every column in it: "B:D": 12
            // sets columns 2, 3 and 4 to 12 characters.
            const auto [first, last] = parseSpan(it.key(), true);
            for (int c = first; c <= last; ++c)
                sheet_.setColumnWidth(c, number(it.value(), 0, 255, QStringLiteral("ширина столбца")));
        }
        const QJsonObject rows = optionalObject(root, QStringLiteral("rows"));
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            // Same as columns, with heights in points from 0 to 409.
            const auto [first, last] = parseSpan(it.key(), false);
            for (int r = first; r <= last; ++r)
                sheet_.setRowHeight(r, number(it.value(), 0, 409, QStringLiteral("высота строки")));
        }
        const QJsonObject styles = optionalObject(root, QStringLiteral("styles"));
        for (auto it = styles.begin(); it != styles.end(); ++it) {
            // Kept as raw JSON and applied only when a cell entry names it, so only the keys are
            // checked now; a bad value in an unused style never raises a Fault.
            const QJsonObject style = objectOf(it.value(), QStringLiteral("стиль «%1»").arg(it.key()));
            allowOnly(style, kStyleKeys, QStringLiteral("стиле «%1»").arg(it.key()));
            styles_.emplace(it.key(), style);
        }
        const QJsonValue cells = root.value(QLatin1String("cells"));
        // A missing "cells" means none; entries are applied in list order, so a later entry
        // overrides an earlier one on shared cells.
        if (!cells.isUndefined() && !cells.isArray())
            fault(QStringLiteral("«cells» должно быть списком"));
        for (const QJsonValue& entry : cells.toArray())
            readCells(objectOf(entry, QStringLiteral("элемент «cells»")));
        // Macros come last and change nothing in the sheet; they only record areas for the caller.
        return readMacros(root);
    }

private:
    static double number(const QJsonValue& value, double min, double max, const QString& what)
    {
        // Both bounds are inclusive; `what` starts the message.
        if (!value.isDouble() || value.toDouble() < min || value.toDouble() > max)
            fault(QStringLiteral("%1 должна быть числом от %2 до %3").arg(what).arg(min).arg(max));
        return value.toDouble();
    }

    void readPage(const QJsonObject& root)
    {
        const QJsonObject page = optionalObject(root, QStringLiteral("page"));
        // A missing "page" gives an empty object, leaving portrait and the sheet's current flags.
        allowOnly(page,
                  {QStringLiteral("orientation"), QStringLiteral("fitToWidth"), QStringLiteral("fitToPage"),
                   QStringLiteral("repeatRows")},
                  QStringLiteral("«page»"));
        const QString orientation = page.value(QLatin1String("orientation")).toString(QStringLiteral("portrait"));
        if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
            fault(QStringLiteral("«orientation» должно быть portrait или landscape"));
        sheet_.page.landscape = orientation == QLatin1String("landscape");
        // Each flag is changed only when its key is present.
        if (page.contains(QLatin1String("fitToWidth")))
            sheet_.page.fitToWidth = boolOf(page.value(QLatin1String("fitToWidth")), QStringLiteral("fitToWidth"));
        if (page.contains(QLatin1String("fitToPage")))
            sheet_.page.fitToPage = boolOf(page.value(QLatin1String("fitToPage")), QStringLiteral("fitToPage"));
        if (page.contains(QLatin1String("repeatRows")))
            sheet_.page.repeatRows = parseSpan(page.value(QLatin1String("repeatRows")).toString(), false);
    }

    void readCells(const QJsonObject& entry)
    {
        QSet<QString> keys = kStyleKeys;
        keys += {QStringLiteral("range"),   QStringLiteral("value"), QStringLiteral("values"),
                 QStringLiteral("formula"), QStringLiteral("merge"), QStringLiteral("style")};
        allowOnly(entry, keys, QStringLiteral("элементе «cells»"));
        if (!entry.value(QLatin1String("range")).isString())
            fault(QStringLiteral("у элемента «cells» нет «range»"));
        const Rect area = parseRange(entry.value(QLatin1String("range")).toString());
        const QString where = entry.value(QLatin1String("range")).toString();

        // The same value goes to every cell of the area.
        if (entry.contains(QLatin1String("value")))
            sheet_.setContent(area, parseValue(entry.value(QLatin1String("value"))));
        // A list of rows of values from the area's top left cell; shorter rows or fewer rows leave
        // the other cells untouched: A1:C2 with [[1, 2], [3]] sets A1, B1 and A2. Applied after
        // "value", so it overwrites that on shared cells.
        if (entry.contains(QLatin1String("values"))) {
            const QJsonArray rows = entry.value(QLatin1String("values")).toArray();
            if (rows.size() > area.rows())
                fault(QStringLiteral("значения не помещаются в %1").arg(where));
            for (int i = 0; i < rows.size(); ++i) {
                if (!rows[i].isArray() || rows[i].toArray().size() > area.columns())
                    fault(QStringLiteral("значения не помещаются в %1").arg(where));
                const QJsonArray row = rows[i].toArray();
                for (int j = 0; j < row.size(); ++j)
                    sheet_.cell(area.top + i, area.left + j).content = parseValue(row[j]);
            }
        }
        if (entry.contains(QLatin1String("formula"))) {
            QString formula = entry.value(QLatin1String("formula")).toString();
            // The area must be one cell and the text "=" plus at least one character.
            if (area.rows() != 1 || area.columns() != 1 || !formula.startsWith(QLatin1Char('=')) || formula.size() < 2)
                fault(QStringLiteral("формула в %1 должна начинаться с «=» и стоять в одной ячейке").arg(where));
            // Stored without its "=": "=SUM(A1:A3)" becomes Formula{"SUM(A1:A3)"}, replacing any
            // value set above.
            sheet_.cell(area.top, area.left).content = Formula{formula.mid(1)};
        }

        const QJsonValue style = entry.value(QLatin1String("style"));
        // One name or a list of names; listed styles are applied in order, so a later one
        // overrides attributes set by an earlier one.
        const QJsonArray names = style.isArray()       ? style.toArray()
                                 : style.isUndefined() ? QJsonArray{}
                                                       : QJsonArray{style};
        for (const QJsonValue& name : names) {
            const auto found = styles_.find(name.toString());
            if (found == styles_.end())
                fault(QStringLiteral("нет стиля «%1»").arg(name.toString()));
            applyStyle(sheet_, area, found->second);
        }
        QJsonObject inline_;
        // The entry's own style keys are gathered into one object so they go through the same
        // checks and order as a named style.
        for (const QString& key : kStyleKeys)
            if (entry.contains(key))
                inline_.insert(key, entry.value(key));
        applyStyle(sheet_, area, inline_);

        const QJsonValue merge = entry.value(QLatin1String("merge"));
        // "merge": false does nothing; a non-boolean raises a Fault.
        if (!merge.isUndefined() && boolOf(merge, QStringLiteral("merge")))
            sheet_.merge(area);
    }

    TemplateMacros readMacros(const QJsonObject& root)
    {
        TemplateMacros macros;
        // Only these two names are accepted; the result is keyed by the name as written.
        static const std::map<QString, MacroKind> known = {{QStringLiteral("AddPict1"), MacroKind::AddPicture},
                                                           {QStringLiteral("AddText"), MacroKind::AddText}};
        const QJsonObject object = optionalObject(root, QStringLiteral("macros"));
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() == kComment)
                continue;
            const auto kind = known.find(it.key());
            if (kind == known.end())
                fault(QStringLiteral("неизвестный макрос «%1»").arg(it.key()));
            const QJsonObject macro = objectOf(it.value(), QStringLiteral("макрос «%1»").arg(it.key()));
            // Each macro holds just a required range string.
            allowOnly(macro, {QStringLiteral("range")}, QStringLiteral("макросе «%1»").arg(it.key()));
            if (!macro.value(QLatin1String("range")).isString())
                fault(QStringLiteral("у макроса «%1» нет «range»").arg(it.key()));
            const Rect area = parseRange(macro.value(QLatin1String("range")).toString());
            macros.emplace(it.key(), TemplateMacro{kind->second, area});
        }
        return macros;
    }

    SheetModel& sheet_;
    std::map<QString, QJsonObject> styles_;
};

} // namespace

TemplateMacros loadTemplate(const QString& path, SheetModel& sheet)
{
    // The path as shown in every message, with the platform's separators.
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SpreadsheetError(QStringLiteral("Не найден шаблон книги «%1».").arg(shown));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    try {
        // A syntax error is reported with its character offset and counts as a damaged template
        // like any other Fault.
        if (error.error != QJsonParseError::NoError)
            fault(QStringLiteral("%1 (знак %2)").arg(error.errorString()).arg(error.offset));
        if (!document.isObject())
            fault(QStringLiteral("ожидался объект JSON"));
        return Reader(sheet).read(document.object());
    } catch (const Fault& f) {
        throw SpreadsheetError(QStringLiteral("Шаблон книги «%1» повреждён: %2.").arg(shown, f.detail));
    } catch (const SpreadsheetError& e) {
        // The sheet refused an area (too large to hold cell by cell).
        throw SpreadsheetError(QStringLiteral("Шаблон книги «%1» не применить: %2").arg(shown, e.message()));
    }
}

void prepareBlankSheet(SheetModel& sheet)
{
    // Only the name is set, to the same default a template without "sheet" gets; every other part
    // of the sheet stays as it is.
    sheet.name = QStringLiteral("Лист1");
}

} // namespace dovrel
