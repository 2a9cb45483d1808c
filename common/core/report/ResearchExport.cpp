/*
 * Writes a research dataset as up to five files: a wide CSV with one row per examinee, a long CSV
 * with one row per scale value, a codebook CSV describing every column, and SPSS and R scripts
 * that load the CSV files with types and labels. writeResearchExport checks the base name and
 * every test. Export then builds the examinee rows (anonymised and shuffled unless names are
 * included) and both variable lists once, and run writes each chosen file in a fixed order into an
 * OutFile. Every file stays in a QSaveFile until all are written, and only then are they
 * committed, so a cancel through the progress callback puts none of them in place.
 */
#include "ResearchExport.h"

#include "WriteError.h"

#include "Clock.h"
#include "RuDate.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <memory>

namespace dovrel::research {

namespace {

// Every file uses CRLF line ends; the SPSS syntax is built with "\n" and converted at the end.
const QString kLineEnd = QStringLiteral("\r\n");
// Progress is reported once per this many rows, counted across both tables rather than per file.
constexpr qint64 kProgressEvery = 256; // rows between two progress reports

// ---- values as the files write them --------------------------------------------------------------------------

QString number(double value, int decimals)
{
    // NaN, the mark of no value, becomes an empty cell, which the SPSS and R loaders read as
    // missing.
    if (std::isnan(value))
        return {};
    // Whole-number scales are rounded half away from zero, so 2.5 is written "3" and -2.5 "-3";
    // other scales use fixed notation with their places, so 2.5 at two places is "2.50".
    if (decimals == 0)
        return QString::number(static_cast<qint64>(std::llround(value)));
    return QString::number(value, 'f', decimals);
}

QString level(const Result& r, std::size_t scale)
{
    // Levels may be empty or shorter than the scales, and 0 or less means no level; both cases
    // give an empty cell.
    return scale < r.levels.size() && r.levels[scale] > 0 ? QString::number(r.levels[scale]) : QString();
}

bool isFormulaStart(QChar c)
{
    // Spreadsheets can take texts starting with these characters as formulas, so csvText puts an
    // apostrophe before them.
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@') ||
           c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// ---- the rows of an export -------------------------------------------------------------------------------------

struct Row {
    // Points into the caller's Dataset, which must outlive the rows.
    const Examinee* examinee = nullptr;
    QString code;
    QString group;                      // as written: the name, or its number
    // Indexed like Dataset::tests.
    std::vector<const Result*> results; // per test; null when the examinee has none
};

std::vector<Row> exportRows(const Dataset& data, const ExportOptions& options, QRandomGenerator& random)
{
    // One hash per test from examinee id to result; a duplicate id within a test keeps the last
    // result inserted.
    std::vector<QHash<qint64, const Result*>> byExaminee(data.tests.size());
    for (std::size_t t = 0; t < data.tests.size(); ++t) {
        byExaminee[t].reserve(static_cast<qsizetype>(data.tests[t].results.size()));
        for (const Result& r : data.tests[t].results)
            byExaminee[t].insert(r.examineeId, &r);
    }
    std::vector<Row> rows;
    rows.reserve(data.examinees.size());
    // Rows follow the shell's examinee order, and an examinee with no result in any test gets no
    // row.
    for (const Examinee& e : data.examinees) {
        Row row;
        row.examinee = &e;
        bool any = false;
        for (const auto& index : byExaminee) {
            const Result* r = index.value(e.id, nullptr);
            row.results.push_back(r);
            any = any || r;
        }
        if (any)
            rows.push_back(std::move(row));
    }
    // Only anonymous exports are shuffled, so the codes assigned afterwards do not follow the
    // shell's order; with names, rows keep that order.
    if (!options.includeNames) {
        // Fisher-Yates: every order equally likely.
        for (std::size_t i = rows.size(); i > 1; --i)
            std::swap(rows[i - 1], rows[random.bounded(static_cast<quint32>(i))]);
    }
    // Codes have at least four digits, more when the count needs them: 37 rows give P0001..P0037,
    // and 12345 rows give P00001..P12345.
    const int digits = std::max(4, static_cast<int>(QString::number(rows.size()).size()));
    const bool groupNames = options.includeNames || options.includeGroupNames;
    QHash<QString, QString> groupNumbers;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        row.code = QStringLiteral("P%1").arg(i + 1, digits, 10, QLatin1Char('0'));
        const QString group = row.examinee->group.trimmed();
        // A blank group is written as given, spaces included, and real names are kept whenever
        // either option asks for them.
        if (groupNames || group.isEmpty()) {
            row.group = row.examinee->group;
        } else {
            // Groups are numbered by their trimmed name in the order they first appear in the
            // shuffled rows, so each group gets one G number within this export only.
            auto it = groupNumbers.find(group);
            if (it == groupNumbers.end())
                it = groupNumbers.insert(group, QStringLiteral("G%1").arg(groupNumbers.size() + 1));
            row.group = *it;
        }
    }
    return rows;
}

// ---- files written whole, then put in place together -----------------------------------------------------------

class OutFile {
public:
    // Opens a QSaveFile, which writes to a temporary file; the target changes only on commit, and
    // an OutFile destroyed uncommitted leaves the target untouched. Throws WriteError if the file
    // cannot be opened.
    explicit OutFile(const QString& path)
        : file_(path)
    {
        if (!file_.open(QIODevice::WriteOnly))
            fail();
        // Reserved a little beyond kChunk, since one write may overshoot it before the flush.
        buffer_.reserve(kChunk + 4096);
    }

    void write(const QString& text)
    {
        // Text is encoded to UTF-8 and gathered, so disk writes happen in pieces of kChunk (1 MiB)
        // or more.
        buffer_ += text.toUtf8();
        if (buffer_.size() >= kChunk)
            flush();
    }

    void flush()
    {
        // A short write counts as a failure, and so does an error reported by QSaveFile.
        if (!buffer_.isEmpty() && file_.write(buffer_) != buffer_.size())
            fail();
        buffer_.clear();
    }

    void commit()
    {
        flush();
        // The rest is flushed first; a failed commit throws with the file's error string.
        if (!file_.commit())
            fail();
    }

    QString path() const { return file_.fileName(); }

private:
    [[noreturn]] void fail()
    {
        throw WriteError(QStringLiteral("Не удалось записать файл «%1»: %2")
                             .arg(QDir::toNativeSeparators(file_.fileName()), file_.errorString()));
    }

    static constexpr qsizetype kChunk = 1 << 20;
    QSaveFile file_;
    QByteArray buffer_;
};

// ---- the variables -------------------------------------------------------------------------------------------

enum class Type { Text, Integer, Decimal, Date };

// A variable of one of the tables, as the codebook and the syntax files describe it.
struct Variable {
    Variable(QString name_, QString label_, Type type_, QString files_, QString test_ = {})
        : name(std::move(name_))
        , label(std::move(label_))
        , type(type_)
        , files(std::move(files_))
        , test(std::move(test_))
    {}

    QString name;
    QString label;
    Type type = Type::Text;
    QString files; // "wide", "long" or both
    QString test;
    QString scale;
    QString kind;
    // NaN when the variable has no range; the codebook then leaves the bound empty and spssFormat
    // ignores it.
    double minimum = NAN;
    double maximum = NAN;
    int decimals = 0;
    std::vector<std::pair<QString, QString>> valueLabels; // value, label
    // Set only for level variables: SPSS marks them ORDINAL and R makes them ordered factors.
    bool ordinal = false;
    QString note;
    int textBytes = 1; // Text: the longest value in UTF-8 bytes
};

const QString kDemoNote = QStringLiteral("демонстрационное содержание теста: баллы не имеют клинического значения");
const QString kGuardNote = QStringLiteral("текст, который начинается с =, +, -, @, записан с апострофом впереди");

// Holds references to the caller's data and options, so it must not outlive them; the rows and
// both variable lists are built once in the constructor and shared by every file writer.
class Export {
public:
    Export(const Dataset& data, const ExportOptions& options, QRandomGenerator& random)
        : data_(data)
        , options_(options)
        , rows_(exportRows(data, options, random))
    {
        // describe measures text widths over rows_, which the initialiser list has already filled
        // by the time the body runs.
        describe();
    }

    bool run(const Progress& progress, std::vector<std::unique_ptr<OutFile>>& files);

private:
    bool chosen(ExportFile f) const
    {
        return std::find(options_.files.begin(), options_.files.end(), f) != options_.files.end();
    }
    void describe();
    std::vector<Variable> commonVariables(const QString& files) const;
    QString commonCells(const Row& row) const;
    bool writeWide(OutFile& out, const std::function<bool()>& tick);
    bool writeLong(OutFile& out, const std::function<bool()>& tick);
    void writeCodebook(OutFile& out) const;
    void writeSpss(OutFile& out) const;
    void writeR(OutFile& out) const;

    const Dataset& data_;
    const ExportOptions& options_;
    std::vector<Row> rows_;
    std::vector<Variable> wide_;
    std::vector<Variable> long_;
};

// The variables every table starts with, in the order commonCells writes them: code, fio when
// names are included, age, sex and group.
std::vector<Variable> Export::commonVariables(const QString& files) const
{
    // A text column's width is the largest UTF-8 size of its value as csvText writes it, quotes
    // and apostrophe included, and never less than 1.
    auto textBytes = [&](auto text) {
        int bytes = 1;
        for (const Row& row : rows_)
            bytes = std::max(bytes, static_cast<int>(csvText(text(row)).toUtf8().size()));
        return bytes;
    };
    std::vector<Variable> vars;
    Variable code{QStringLiteral("code"),
                  options_.includeNames ? QStringLiteral("Код тестируемого в этой выгрузке")
                                        : QStringLiteral("Анонимный код тестируемого (случайный, свой в каждой "
                                                         "выгрузке)"),
                  Type::Text, files};
    // All codes have one length, so the first row gives it; with no rows the width of "P0001" is
    // used.
    code.textBytes = rows_.empty() ? 5 : static_cast<int>(rows_.front().code.size());
    vars.push_back(code);
    if (options_.includeNames) {
        Variable fio{QStringLiteral("fio"), QStringLiteral("ФИО"), Type::Text, files};
        fio.textBytes = textBytes([](const Row& r) { return r.examinee->fio; });
        fio.note = kGuardNote;
        vars.push_back(fio);
    }
    Variable age{QStringLiteral("age"), QStringLiteral("Возраст, лет"), Type::Integer, files};
    vars.push_back(age);
    Variable sex{QStringLiteral("sex"), QStringLiteral("Пол"), Type::Text, files};
    sex.textBytes = textBytes([](const Row& r) { return r.examinee->sex; });
    sex.valueLabels = {{QStringLiteral("М"), QStringLiteral("мужской")},
                       {QStringLiteral("Ж"), QStringLiteral("женский")}};
    vars.push_back(sex);
    const bool names = options_.includeNames || options_.includeGroupNames;
    Variable group{QStringLiteral("group"), names ? QStringLiteral("Группа") : QStringLiteral("Группа (номер)"),
                   Type::Text, files};
    group.textBytes = textBytes([](const Row& r) { return r.group; });
    // Only real names get the apostrophe note; numbered groups start with G and never with a
    // formula character.
    group.note = names ? kGuardNote : QStringLiteral("названия групп не выгружены: группы пронумерованы G1, G2, ...");
    vars.push_back(group);
    return vars;
}

// Builds both variable lists. wide_ gets the common variables, then for each test a date and each
// scale's value (and level) in the order writeWide writes its cells; long_ gets the common
// variables and seven fixed columns.
void Export::describe()
{
    const bool both = chosen(ExportFile::Wide) && chosen(ExportFile::Long);
    // The common variables are tagged with every table that carries them; when Wide is not chosen
    // the tag is "long".
    const QString common = both ? QStringLiteral("wide, long")
                                : (chosen(ExportFile::Wide) ? QStringLiteral("wide") : QStringLiteral("long"));
    wide_ = commonVariables(common);
    // Copied before any test variable is added, so long_ shares only the common columns.
    long_ = wide_;
    for (const TestResults& tr : data_.tests) {
        const Test& t = tr.test;
        const QString note = t.demonstrationContent ? kDemoNote : QString();
        Variable date{t.code + QStringLiteral("_date"), QStringLiteral("Дата тестирования: ") + t.title, Type::Date,
                      QStringLiteral("wide"), t.code};
        wide_.push_back(date);
        for (const Scale& s : t.scales) {
            const bool withLevel = s.kind == ScaleKind::ValueWithLevel;
            // A value-with-level scale keeps its bare label because its level gets a variable of
            // its own; other scales append the kind's Russian label.
            Variable v{variableName(t, s), withLevel ? s.label : s.label + QStringLiteral(", ") + kindLabel(s.kind),
                       s.decimals > 0 ? Type::Decimal : Type::Integer, QStringLiteral("wide"), t.code};
            v.scale = s.id;
            v.kind = kindCode(s.kind);
            v.minimum = s.minimum;
            v.maximum = s.maximum;
            v.decimals = s.decimals;
            v.note = note;
            wide_.push_back(v);
            if (withLevel) {
                Variable l{levelVariableName(t, s), s.label + QStringLiteral(", уровень"), Type::Integer,
                           QStringLiteral("wide"), t.code};
                l.scale = s.id;
                l.kind = QStringLiteral("level");
                l.minimum = 1;
                // Levels run from 1 to the number of labels, and each level number is labelled
                // with its label in order.
                l.maximum = s.levelLabels.size();
                for (int i = 0; i < s.levelLabels.size(); ++i)
                    l.valueLabels.emplace_back(QString::number(i + 1), s.levelLabels[i]);
                l.ordinal = true;
                l.note = note;
                wide_.push_back(l);
            }
        }
    }

    // The long form's own columns.
    auto longText = [&](const QString& name, const QString& label, int bytes) {
        Variable v{name, label, Type::Text, QStringLiteral("long")};
        v.textBytes = bytes;
        return v;
    };
    // The long value column holds every scale's values, so its range spans all of them and always
    // includes 0, where both bounds start: scales 1..10 and 20..80 give 0..80, with the most
    // decimals of any scale.
    int codeBytes = 1, variableBytes = 1, scaleBytes = 1;
    double minimum = 0, maximum = 0;
    int decimals = 0;
    Variable test = longText(QStringLiteral("test"), QStringLiteral("Тест"), 1);
    for (const TestResults& tr : data_.tests) {
        // These widths come from QString sizes, which equal UTF-8 sizes because validate keeps
        // codes and ids ASCII.
        codeBytes = std::max(codeBytes, static_cast<int>(tr.test.code.size()));
        test.valueLabels.emplace_back(tr.test.code, tr.test.title);
        for (const Scale& s : tr.test.scales) {
            variableBytes = std::max(variableBytes, static_cast<int>(variableName(tr.test, s).size()));
            scaleBytes = std::max(scaleBytes, static_cast<int>(s.id.size()));
            minimum = std::min(minimum, s.minimum);
            maximum = std::max(maximum, s.maximum);
            decimals = std::max(decimals, s.decimals);
        }
    }
    test.textBytes = codeBytes;
    long_.push_back(test);
    Variable date{QStringLiteral("test_date"), QStringLiteral("Дата тестирования"), Type::Date, QStringLiteral("long")};
    long_.push_back(date);
    long_.push_back(longText(QStringLiteral("variable"), QStringLiteral("Переменная широкой таблицы"), variableBytes));
    long_.push_back(longText(QStringLiteral("scale"), QStringLiteral("Шкала"), scaleBytes));
    // Width 5 holds the longest kind codes, "sten2" and "value".
    Variable kind = longText(QStringLiteral("kind"), QStringLiteral("Вид значения"), 5);
    for (ScaleKind k : {ScaleKind::RawScore, ScaleKind::Sten, ScaleKind::SecondOrderSten, ScaleKind::TScore,
                        ScaleKind::ValueWithLevel})
        kind.valueLabels.emplace_back(kindCode(k), kindLabel(k));
    long_.push_back(kind);
    Variable value{QStringLiteral("value"), QStringLiteral("Значение"), decimals > 0 ? Type::Decimal : Type::Integer,
                   QStringLiteral("long")};
    value.minimum = minimum;
    value.maximum = maximum;
    value.decimals = decimals;
    long_.push_back(value);
    Variable lvl{QStringLiteral("level"), QStringLiteral("Уровень значения (вид value)"), Type::Integer,
                 QStringLiteral("long")};
    long_.push_back(lvl);
}

// Names go unquoted; validate limits test codes and scale ids to letters, digits and "_".
QString headerLine(const std::vector<Variable>& vars)
{
    QStringList names;
    for (const Variable& v : vars)
        names << v.name;
    return names.join(QLatin1Char(',')) + kLineEnd;
}

// Cells in the exact order of commonVariables; the code goes without csvText because it is only
// "P" and digits.
QString Export::commonCells(const Row& row) const
{
    const Examinee& e = *row.examinee;
    QString cells = row.code;
    if (options_.includeNames)
        cells += QLatin1Char(',') + csvText(e.fio);
    // An age of 0 or less is written empty, that is, missing.
    cells += QLatin1Char(',') + (e.age > 0 ? QString::number(e.age) : QString());
    cells += QLatin1Char(',') + csvText(e.sex);
    cells += QLatin1Char(',') + csvText(row.group);
    return cells;
}

// Every row has the same cells whether or not the examinee took each test: a date, each value and,
// for ValueWithLevel, its level, all left empty when the result is missing.
bool Export::writeWide(OutFile& out, const std::function<bool()>& tick)
{
    out.write(headerLine(wide_));
    for (const Row& row : rows_) {
        QString line = commonCells(row);
        for (std::size_t t = 0; t < data_.tests.size(); ++t) {
            const Test& test = data_.tests[t].test;
            const Result* r = row.results[t];
            line += QLatin1Char(',');
            if (r)
                line += r->testDate.toString(Qt::ISODate);
            for (std::size_t s = 0; s < test.scales.size(); ++s) {
                line += QLatin1Char(',');
                // values[s] relies on validate's promise of one value per scale.
                if (r)
                    line += number(r->values[s], test.scales[s].decimals);
                if (test.scales[s].kind == ScaleKind::ValueWithLevel) {
                    line += QLatin1Char(',');
                    if (r)
                        line += level(*r, s);
                }
            }
        }
        out.write(line + kLineEnd);
        // tick counts this row and may call progress; a false return stops the writing and makes
        // run fail.
        if (!tick())
            return false;
    }
    return true;
}

// One line per present value: each repeats the common cells, the test code and the date, then the
// wide variable's name, the scale id, the kind, the value and the level.
bool Export::writeLong(OutFile& out, const std::function<bool()>& tick)
{
    out.write(headerLine(long_));
    for (const Row& row : rows_) {
        const QString common = commonCells(row);
        QString lines;
        for (std::size_t t = 0; t < data_.tests.size(); ++t) {
            const Result* r = row.results[t];
            // A test the examinee did not take gives no lines, where the wide table gives empty
            // cells.
            if (!r)
                continue;
            const Test& test = data_.tests[t].test;
            const QString head = common + QLatin1Char(',') + test.code + QLatin1Char(',') +
                                 r->testDate.toString(Qt::ISODate) + QLatin1Char(',');
            for (std::size_t s = 0; s < test.scales.size(); ++s) {
                const Scale& scale = test.scales[s];
                const QString value = number(r->values[s], scale.decimals);
                const QString lvl = scale.kind == ScaleKind::ValueWithLevel ? level(*r, s) : QString();
                if (value.isEmpty() && lvl.isEmpty())
                    continue; // the long form leaves out what is not there
                lines += head + variableName(test, scale) + QLatin1Char(',') + scale.id + QLatin1Char(',') +
                         kindCode(scale.kind) + QLatin1Char(',') + value + QLatin1Char(',') + lvl + kLineEnd;
            }
        }
        // All lines of one examinee go out in one write, and the tick counts the examinee rather
        // than the lines, so progress stays in rows.
        out.write(lines);
        if (!tick())
            return false;
    }
    return true;
}

QString typeName(Type type)
{
    switch (type) {
    case Type::Text:
        return QStringLiteral("text");
    case Type::Integer:
        return QStringLiteral("integer");
    case Type::Decimal:
        return QStringLiteral("decimal");
    case Type::Date:
        break;
    }
    return QStringLiteral("date");
}

// One line per variable; the value labels are packed into one cell as "value = label" joined by ";
// ".
void Export::writeCodebook(OutFile& out) const
{
    out.write(QStringLiteral("variable,label,type,file,test,scale,kind,minimum,maximum,value_labels,note") + kLineEnd);
    auto line = [&](const Variable& v) {
        QStringList labels;
        for (const auto& [value, label] : v.valueLabels)
            labels << value + QStringLiteral(" = ") + label;
        // Bounds are formatted with the variable's places, and NaN bounds give empty cells; every
        // cell then passes through csvText.
        const QStringList cells{v.name,
                                v.label,
                                typeName(v.type),
                                v.files,
                                v.test,
                                v.scale,
                                v.kind,
                                number(v.minimum, v.decimals),
                                number(v.maximum, v.decimals),
                                labels.join(QStringLiteral("; ")),
                                v.note};
        QStringList fields;
        for (const QString& cell : cells)
            fields << csvText(cell);
        out.write(fields.join(QLatin1Char(',')) + kLineEnd);
    };
    const bool wide = chosen(ExportFile::Wide);
    const bool lng = chosen(ExportFile::Long);
    if (wide) {
        for (const Variable& v : wide_)
            line(v);
    }
    // When Wide is written too, the common columns are already listed there with both files in
    // their tag, so only the long-only columns are added; without Wide every long variable is
    // listed.
    if (lng) {
        for (const Variable& v : long_)
            if (!wide || v.files == QStringLiteral("long"))
                line(v);
    }
}

// ---- SPSS syntax -----------------------------------------------------------------------------------------------

// A text cut to at most `bytes` bytes of UTF-8 without splitting a character.
QString cutToBytes(const QString& text, int bytes)
{
    // Walks characters and treats a surrogate pair as one, so no character is split: with a limit
    // of 3 bytes, a text of two-byte letters keeps one letter, since a second would make 4.
    QString out;
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate at the very end has no partner and is measured alone.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
        const QString ch = pair ? text.mid(i, 2) : QString(text[i]);
        const int n = static_cast<int>(ch.toUtf8().size());
        if (used + n > bytes)
            break;
        out += ch;
        used += n;
        i += pair ? 1 : 0;
    }
    return out;
}

// A quoted SPSS string of at most `bytes` bytes, quotes doubled, on one line.
QString spssString(QString text, int bytes)
{
    // An SPSS string must stay on one line, so line breaks become spaces before the text is
    // measured.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = cutToBytes(text, bytes);
    // A cut may leave one of a doubled pair's quotes: cut before doubling, then double.
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString spssFormat(const Variable& v)
{
    switch (v.type) {
    case Type::Text:
        // The width of a text format is its byte width, kept within 1..32767.
        return QStringLiteral("A%1").arg(std::clamp(v.textBytes, 1, 32767));
    case Type::Date:
        return QStringLiteral("SDATE10");
    case Type::Integer:
    case Type::Decimal:
        break;
    }
    // As wide as the range's bounds need; three places when there is no range (age, level).
    int width = std::isnan(v.minimum) && std::isnan(v.maximum) ? 3 : 1;
    for (double bound : {v.minimum, v.maximum})
        if (!std::isnan(bound))
            width = std::max(width, static_cast<int>(number(bound, v.decimals).size()));
    return QStringLiteral("F%1.%2").arg(width + 1).arg(v.decimals);
}

// One GET DATA per table, reading from the second line (past the header) with comma delimiters and
// double-quote qualifiers as csvText writes them; then labels, value labels, measurement levels
// and a named copy of the dataset follow.
QString spssLoad(const QString& file, const QString& dataset, const std::vector<Variable>& vars)
{
    QString s = QStringLiteral("GET DATA\n  /TYPE=TXT\n  /FILE=%1\n  /ENCODING='UTF8'\n  /ARRANGEMENT=DELIMITED\n"
                               "  /DELCASE=LINE\n  /DELIMITERS=\",\"\n  /QUALIFIER='\"'\n  /FIRSTCASE=2\n"
                               "  /VARIABLES=\n")
                    .arg(spssString(file, 4000));
    for (const Variable& v : vars)
        s += QStringLiteral("    %1 %2\n").arg(v.name, spssFormat(v));
    s += QStringLiteral(".\n");

    s += QStringLiteral("VARIABLE LABELS\n");
    // The first label has no leading slash; each later one starts with "/".
    for (std::size_t i = 0; i < vars.size(); ++i)
        s += QStringLiteral("  %1%2 %3\n")
                 .arg(i ? QStringLiteral("/") : QString(), vars[i].name, spssString(vars[i].label, 250));
    s += QStringLiteral(".\n");

    QStringList valueLabels;
    for (const Variable& v : vars) {
        if (v.valueLabels.empty())
            continue;
        QString entry = v.name;
        for (const auto& [value, label] : v.valueLabels)
            entry += QStringLiteral("\n    ") + (v.type == Type::Text ? spssString(value, 120) : value) +
                     QLatin1Char(' ') + spssString(label, 120);
        valueLabels << entry;
    }
    if (!valueLabels.isEmpty())
        s += QStringLiteral("VALUE LABELS\n  ") + valueLabels.join(QStringLiteral("\n  /")) + QStringLiteral("\n.\n");

    QStringList nominal, ordinal, scale;
    for (const Variable& v : vars) {
        // Text is nominal, flagged variables are ordinal and other non-date numbers are scale;
        // dates get no level.
        if (v.type == Type::Text)
            nominal << v.name;
        else if (v.ordinal)
            ordinal << v.name;
        else if (v.type != Type::Date)
            scale << v.name;
    }
    QStringList levels;
    if (!nominal.isEmpty())
        levels << nominal.join(QLatin1Char(' ')) + QStringLiteral(" (NOMINAL)");
    if (!ordinal.isEmpty())
        levels << ordinal.join(QLatin1Char(' ')) + QStringLiteral(" (ORDINAL)");
    if (!scale.isEmpty())
        levels << scale.join(QLatin1Char(' ')) + QStringLiteral(" (SCALE)");
    if (!levels.isEmpty())
        s += QStringLiteral("VARIABLE LEVEL ") + levels.join(QStringLiteral("\n  /")) + QStringLiteral(".\n");
    // A copy under the table's name stays when the next GET DATA replaces the active dataset.
    return s + QStringLiteral("EXECUTE.\nDATASET COPY %1.\n").arg(dataset);
}

QString commentLines(const QStringList& lines, const QString& mark)
{
    QString s;
    for (const QString& l : lines)
        s += mark + l + QLatin1Char('\n');
    return s;
}

// Header comment lines shared by the SPSS and R scripts: the export date, a warning for each
// demonstration test, then the hint for that script.
QStringList headerLines(const Dataset& data, const QString& runHint)
{
    QStringList lines{QStringLiteral("Dovrel: данные тестирования для исследования, выгрузка ") + longDate(today()) +
                      QLatin1Char('.')};
    for (const TestResults& tr : data.tests)
        if (tr.test.demonstrationContent)
            lines << QStringLiteral("ВНИМАНИЕ: тест «%1» посчитан по демонстрационному содержанию, его баллы не "
                                    "имеют клинического значения.")
                         .arg(tr.test.title);
    lines << runHint;
    return lines;
}

void Export::writeSpss(OutFile& out) const
{
    // The byte order mark tells SPSS that the syntax is UTF-8, whatever the system's code page.
    QString s = QChar(QChar::ByteOrderMark) +
                commentLines(headerLines(data_, QStringLiteral("Файлы в кодировке UTF-8: выполняйте синтаксис в режиме "
                                                               "Юникода. Если файлы перенесены, исправьте папку в "
                                                               "команде CD.")),
                             QStringLiteral("* "));
    // The absolute folder goes into CD so that each GET DATA can name its file alone; files moved
    // elsewhere need this line edited, as the header says.
    const QString folder = QDir::toNativeSeparators(QDir(options_.folder).absolutePath());
    s += QStringLiteral("CD %1.\n").arg(spssString(folder, 4000));
    // The files have a decimal point whatever the session's locale; the session's own setting comes back after.
    s += QStringLiteral("PRESERVE.\nSET DECIMAL=DOT.\n");
    // Wide loads before Long, and the final DATASET ACTIVATE picks wide when it was written,
    // otherwise long.
    if (chosen(ExportFile::Wide))
        s += spssLoad(QFileInfo(exportPath(options_, ExportFile::Wide)).fileName(), QStringLiteral("wide"), wide_);
    if (chosen(ExportFile::Long)) {
        s += spssLoad(QFileInfo(exportPath(options_, ExportFile::Long)).fileName(), QStringLiteral("long"), long_);
    }
    s += QStringLiteral("RESTORE.\nDATASET ACTIVATE %1.\n")
             .arg(chosen(ExportFile::Wide) ? QStringLiteral("wide") : QStringLiteral("long"));
    // Every "\n" in the script, comments included, becomes CRLF in this one pass.
    out.write(s.replace(QLatin1Char('\n'), kLineEnd));
}

// ---- R ---------------------------------------------------------------------------------------------------------

// An R string literal that reads the same in any locale: ASCII, with every other character as \u escape.
QString rString(const QString& text)
{
    QString s = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()
                               ? QChar::surrogateToUcs4(text[i], text[i + 1])
                               : text[i].unicode();
        // Skips the low surrogate already taken into c.
        if (c > 0xFFFF)
            ++i;
        if (c == '"' || c == '\\')
            s += QLatin1Char('\\') + QChar(c);
        else if (c == '\n')
            s += QStringLiteral("\\n");
        else if (c >= 0x20 && c < 0x7F)
            s += QChar(c);
        else if (c <= 0xFFFF)
            s += QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
        else
            s += QStringLiteral("\\U{%1}").arg(static_cast<uint>(c), 0, 16);
    }
    return s + QLatin1Char('"');
}

QString rClass(const Variable& v)
{
    switch (v.type) {
    case Type::Text:
        return QStringLiteral("character");
    case Type::Integer:
        return QStringLiteral("integer");
    case Type::Decimal:
        return QStringLiteral("numeric");
    case Type::Date:
        break;
    }
    return QStringLiteral("Date");
}

// Reads one CSV with an explicit class per column and empty strings as NA, then turns labelled
// variables into factors and attaches each variable's label as a "label" attribute.
QString rLoad(const QString& file, const QString& frame, const std::vector<Variable>& vars)
{
    QStringList classes;
    for (const Variable& v : vars)
        classes << QStringLiteral("%1 = \"%2\"").arg(v.name, rClass(v));
    QString s = QStringLiteral("\n%1 <- read.csv(file.path(dovrel_folder, %2), encoding = \"UTF-8\",\n"
                               "  na.strings = \"\", stringsAsFactors = FALSE, colClasses = c(\n    %3))\n")
                    .arg(frame, rString(file), classes.join(QStringLiteral(",\n    ")));
    for (const Variable& v : vars) {
        const QString column = frame + QLatin1Char('$') + v.name;
        if (!v.valueLabels.empty()) {
            QStringList values, labels;
            for (const auto& [value, label] : v.valueLabels) {
                // Numeric codes get the L suffix so they match the integer class their column was
                // read with.
                values << (v.type == Type::Text ? rString(value) : value + QLatin1Char('L'));
                labels << rString(label);
            }
            s += QStringLiteral("%1 <- factor(%1, levels = c(%2),\n  labels = c(%3)%4)\n")
                     .arg(column, values.join(QStringLiteral(", ")), labels.join(QStringLiteral(", ")),
                          v.ordinal ? QStringLiteral(", ordered = TRUE") : QString());
        }
        s += QStringLiteral("attr(%1, \"label\") <- %2\n").arg(column, rString(v.label));
    }
    return s;
}

// The script first finds its own folder and then loads the chosen tables from it, so the files can
// move together without editing the script.
void Export::writeR(OutFile& out) const
{
    QString s = commentLines(
        headerLines(data_, QStringLiteral("Запуск: Rscript в папке файлов или source() этого файла из R. Переменные "
                                          "подписаны атрибутом \"label\", значения с подписями стали факторами.")),
        QStringLiteral("# "));
    s += QStringLiteral(
        "\n# The folder of this file: sourced, run by Rscript, or else the working folder.\n"
        "dovrel_folder <- local({\n"
        "  for (frame in rev(sys.frames())) if (!is.null(frame$ofile)) return(dirname(normalizePath(frame$ofile)))\n"
        "  file <- sub(\"^--file=\", \"\", grep(\"^--file=\", commandArgs(FALSE), value = TRUE))\n"
        "  if (length(file) == 1) return(dirname(normalizePath(file)))\n"
        "  getwd()\n"
        "})\n");
    if (chosen(ExportFile::Wide))
        s += rLoad(QFileInfo(exportPath(options_, ExportFile::Wide)).fileName(), QStringLiteral("dovrel_wide"), wide_);
    if (chosen(ExportFile::Long))
        s += rLoad(QFileInfo(exportPath(options_, ExportFile::Long)).fileName(), QStringLiteral("dovrel_long"), long_);
    out.write(s);
}

// Writes the chosen files in the fixed order Wide, Long, Codebook, SPSS, R. Each OutFile goes into
// files before it is written, so the caller owns every opened file, committed or not.
bool Export::run(const Progress& progress, std::vector<std::unique_ptr<OutFile>>& files)
{
    // Total steps are rows times the number of table files: 100 rows with both tables give 200.
    const qint64 total =
        static_cast<qint64>(rows_.size()) * ((chosen(ExportFile::Wide) ? 1 : 0) + (chosen(ExportFile::Long) ? 1 : 0));
    qint64 done = 0;
    auto tick = [&] {
        ++done;
        // Without a callback every tick succeeds; with one, progress is asked only at each
        // multiple of kProgressEvery, and a false answer cancels.
        return !progress || done % kProgressEvery != 0 || progress(done, total);
    };
    // A first call with 0 lets the callback cancel before any file is opened.
    if (progress && !progress(0, total))
        return false;
    for (ExportFile f : {ExportFile::Wide, ExportFile::Long, ExportFile::Codebook, ExportFile::Spss, ExportFile::R}) {
        if (!chosen(f))
            continue;
        // Opening can throw WriteError; the files already in the vector are then dropped
        // uncommitted when the caller's vector is destroyed.
        files.push_back(std::make_unique<OutFile>(exportPath(options_, f)));
        OutFile& out = *files.back();
        switch (f) {
        case ExportFile::Wide:
            if (!writeWide(out, tick))
                return false;
            break;
        case ExportFile::Long:
            if (!writeLong(out, tick))
                return false;
            break;
        case ExportFile::Codebook:
            writeCodebook(out);
            break;
        case ExportFile::Spss:
            writeSpss(out);
            break;
        case ExportFile::R:
            writeR(out);
            break;
        }
    }
    // The final call reports completion, and a false answer here still cancels, since nothing has
    // been committed yet.
    return !progress || progress(total, total);
}

} // namespace

// The suffixes are indexed by the ExportFile value, so their order must follow the enumerators'
// order.
QString exportPath(const ExportOptions& options, ExportFile file)
{
    static const char* const suffixes[] = {"_wide.csv", "_long.csv", "_codebook.csv", ".sps", ".R"};
    return QDir(options.folder).filePath(options.baseName + QString::fromLatin1(suffixes[static_cast<int>(file)]));
}

// Line breaks become spaces and other control characters except tab become U+FFFD, so each record
// stays on one line; the field is quoted, with quotes doubled, only when it holds a comma or a
// quote.
QString csvText(const QString& text)
{
    QString t = text;
    for (QChar& c : t) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
        else if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            c = QChar::ReplacementCharacter;
    }
    // The apostrophe goes in before quoting, so "=1,2" comes out as '=1,2 inside double quotes.
    if (!t.isEmpty() && isFormulaStart(t[0]))
        t.prepend(QLatin1Char('\''));
    if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')))
        t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return t;
}

bool isPortableName(const QString& name)
{
    // 1 to 100 ASCII letters, digits, "_", "." and "-", not starting with "." or "-".
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,99}$"));
    return pattern.match(name).hasMatch();
}

QStringList writeResearchExport(const Dataset& data, const ExportOptions& options, const Progress& progress,
                                QRandomGenerator* random)
{
    // The base name is checked before anything else, since it is part of every file name.
    if (!isPortableName(options.baseName))
        throw WriteError(QStringLiteral("Имя файлов «%1» не подходит: допустимы латинские буквы, цифры, «_», «-» и "
                                        "«.».")
                             .arg(options.baseName));
    // Every test is checked first, so no file is opened for data that would fail partway through.
    for (const TestResults& tr : data.tests)
        validate(tr);
    // Without a given generator, the shuffle uses the system generator.
    Export job(data, options, random ? *random : *QRandomGenerator::system());
    std::vector<std::unique_ptr<OutFile>> files;
    if (!job.run(progress, files))
        return {}; // the unfinished files go with their QSaveFile
    QStringList paths;
    // Commits only after every file is fully written; a failed commit throws WriteError.
    for (const auto& f : files) {
        f->commit();
        paths << f->path();
    }
    return paths;
}

} // namespace dovrel::research
