/*
 * Names the research variables of each scale, checks a module's description and results before
 * anything uses them, and carries a TestResults across the plug-in boundary as one CBOR map.
 * encodeTestResults writes a versioned map with the scales as maps and each result as a positional
 * array. decodeTestResults reads it back field by field and fills gaps with values that validate
 * then refuses, so every decoded result has passed validate. The variable names built here are the
 * ones validate checks for clashes and the export writes as column names.
 */
#include "Research.h"

#include "Errors.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace dovrel::research {

namespace {

// The version of the byte form; a reader refuses another.
constexpr int kWireVersion = 1;

// Every check failure goes through here, so each DataFormatError names the test by its code, even
// when that code is itself the value found wrong.
[[noreturn]] void fail(const Test& test, const QString& what)
{
    throw DataFormatError(QStringLiteral("Данные теста «%1» для исследования: %2").arg(test.code, what));
}

bool isCode(const QString& code)
{
    // One to twenty characters: a lower-case letter, then lower-case letters or digits; the static
    // pattern is compiled once and reused.
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9]{0,19}$"));
    return pattern.match(code).hasMatch();
}

bool isScaleId(const QString& id)
{
    // Like isCode, but letters of either case and "_" may follow the first letter; still one to
    // twenty characters in all.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,19}$"));
    return pattern.match(id).hasMatch();
}

} // namespace

// ValueWithLevel leaves the switch and takes the final return, so every path returns a string.
QString kindCode(ScaleKind kind)
{
    switch (kind) {
    case ScaleKind::RawScore:
        return QStringLiteral("raw");
    case ScaleKind::Sten:
        return QStringLiteral("sten");
    case ScaleKind::SecondOrderSten:
        return QStringLiteral("sten2");
    case ScaleKind::TScore:
        return QStringLiteral("t");
    case ScaleKind::ValueWithLevel:
        break;
    }
    return QStringLiteral("value");
}

QString kindLabel(ScaleKind kind)
{
    switch (kind) {
    case ScaleKind::RawScore:
        return QStringLiteral("сырой балл");
    case ScaleKind::Sten:
        return QStringLiteral("стен");
    case ScaleKind::SecondOrderSten:
        return QStringLiteral("стен вторичного фактора");
    case ScaleKind::TScore:
        return QStringLiteral("T-балл");
    case ScaleKind::ValueWithLevel:
        break;
    }
    return QStringLiteral("значение и уровень");
}

// Sten and SecondOrderSten share the "_sten" mark, so one id used with both kinds in a test yields
// the same name twice, which validate then rejects.
QString variableName(const Test& test, const Scale& scale)
{
    const QString stem = test.code + QLatin1Char('_') + scale.id;
    switch (scale.kind) {
    case ScaleKind::RawScore:
        return stem + QStringLiteral("_raw");
    case ScaleKind::Sten:
    case ScaleKind::SecondOrderSten:
        return stem + QStringLiteral("_sten");
    case ScaleKind::TScore:
        return stem + QStringLiteral("_t");
    case ScaleKind::ValueWithLevel:
        break;
    }
    return stem;
}

QString levelVariableName(const Test& test, const Scale& scale)
{
    return variableName(test, scale) + QStringLiteral("_level");
}

void validate(const TestResults& results)
{
    const Test& test = results.test;
    if (!isCode(test.code))
        fail(test, QStringLiteral("недопустимый код теста"));
    if (test.title.trimmed().isEmpty())
        fail(test, QStringLiteral("нет названия теста"));
    // The set starts with the test's date variable, so no scale may produce "<code>_date". Every
    // name is stored lower-cased, so ids "A" and "a" with the same kind clash.
    QSet<QString> names{test.code + QStringLiteral("_date")};
    for (const Scale& s : test.scales) {
        if (!isScaleId(s.id))
            fail(test, QStringLiteral("недопустимое имя шкалы «%1»").arg(s.id));
        if (s.label.trimmed().isEmpty() || s.label.contains(QLatin1Char('\n')))
            fail(test, QStringLiteral("у шкалы %1 нет подписи в одну строку").arg(s.id));
        // Written as a negated <= so that a NaN bound, which decode leaves for a missing min or
        // max, also fails; decimals outside 0..6 fail too.
        if (!(s.minimum <= s.maximum) || s.decimals < 0 || s.decimals > 6)
            fail(test, QStringLiteral("у шкалы %1 неверный диапазон").arg(s.id));
        QStringList own{variableName(test, s)};
        if (s.kind == ScaleKind::ValueWithLevel) {
            own << levelVariableName(test, s);
            QSet<QString> labels;
            for (const QString& l : s.levelLabels) {
                // Labels are compared exactly, so two labels differing only in letter case both
                // pass; an empty list is refused after the loop.
                if (l.trimmed().isEmpty() || l.contains(QLatin1Char('\n')) || labels.contains(l))
                    fail(test, QStringLiteral("у шкалы %1 пустые или повторяющиеся подписи уровней").arg(s.id));
                labels.insert(l);
            }
            if (labels.isEmpty())
                fail(test, QStringLiteral("у шкалы %1 нет подписей уровней").arg(s.id));
        }
        // A ValueWithLevel scale checks both its value name and its "_level" name against every
        // name collected before it.
        for (const QString& name : own) {
            if (names.contains(name.toLower()))
                fail(test, QStringLiteral("переменная %1 описана дважды").arg(name));
            names.insert(name.toLower());
        }
    }
    // Levels may be absent as a whole, but when given there must be exactly one per scale, as
    // there must be for values; the export indexes values by scale position on this promise.
    const std::size_t n = test.scales.size();
    for (const Result& r : results.results) {
        if (r.values.size() != n || (!r.levels.empty() && r.levels.size() != n))
            fail(test, QStringLiteral("у результата тестируемого %1 не по одному значению на шкалу").arg(r.examineeId));
    }
}

QByteArray encodeTestResults(const TestResults& results)
{
    const Test& test = results.test;
    QCborArray scales;
    for (const Scale& s : test.scales) {
        // The kind is stored as the enumerator's integer, so reordering ScaleKind changes what
        // earlier bytes mean; decode bounds it by ValueWithLevel as the highest value.
        scales.append(QCborMap{{QStringLiteral("id"), s.id},
                               {QStringLiteral("label"), s.label},
                               {QStringLiteral("kind"), static_cast<int>(s.kind)},
                               {QStringLiteral("min"), s.minimum},
                               {QStringLiteral("max"), s.maximum},
                               {QStringLiteral("decimals"), s.decimals},
                               {QStringLiteral("levels"), QCborArray::fromStringList(s.levelLabels)}});
    }
    QCborArray rows;
    for (const Result& r : results.results) {
        QCborArray values;
        for (double v : r.values)
            values.append(v);
        QCborArray levels;
        for (int l : r.levels)
            levels.append(l);
        // Each result is a positional array of id, ISO date, values and levels; decode reads it by
        // these indices, so the order here must match.
        rows.append(QCborArray{r.examineeId, r.testDate.toString(Qt::ISODate), values, levels});
    }
    return QCborMap{
        {QStringLiteral("version"), kWireVersion}, {QStringLiteral("code"), test.code},
        {QStringLiteral("title"), test.title},     {QStringLiteral("demonstration"), test.demonstrationContent},
        {QStringLiteral("scales"), scales},        {QStringLiteral("results"), rows}}
        .toCborValue()
        .toCbor();
}

TestResults decodeTestResults(const QByteArray& bytes)
{
    QCborParserError error;
    // Bytes that do not parse, a root that is not a map, or any version other than kWireVersion (a
    // missing one reads as 0) are refused with one message before any field is read.
    const QCborValue root = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !root.isMap() ||
        root[QStringLiteral("version")].toInteger() != kWireVersion)
        throw DataFormatError(QStringLiteral("Данные теста для исследования повреждены."));
    TestResults out;
    Test& test = out.test;
    // Missing or mistyped fields become empty strings or false here; validate at the end rejects
    // an empty code or title, so no separate presence checks are needed.
    test.code = root[QStringLiteral("code")].toString();
    test.title = root[QStringLiteral("title")].toString();
    test.demonstrationContent = root[QStringLiteral("demonstration")].toBool();
    for (const QCborValue& v : root[QStringLiteral("scales")].toArray()) {
        Scale s;
        s.id = v[QStringLiteral("id")].toString();
        s.label = v[QStringLiteral("label")].toString();
        // -1 stands for a missing or non-integer kind so that it fails the range check, as does
        // any integer past the last enumerator.
        const qint64 kind = v[QStringLiteral("kind")].toInteger(-1);
        if (kind < 0 || kind > static_cast<int>(ScaleKind::ValueWithLevel))
            fail(test, QStringLiteral("неизвестный вид шкалы"));
        s.kind = static_cast<ScaleKind>(kind);
        // A missing bound becomes NaN and missing decimals become -1, and validate refuses both.
        s.minimum = v[QStringLiteral("min")].toDouble(NAN);
        s.maximum = v[QStringLiteral("max")].toDouble(NAN);
        s.decimals = static_cast<int>(v[QStringLiteral("decimals")].toInteger(-1));
        for (const QCborValue& l : v[QStringLiteral("levels")].toArray())
            s.levelLabels << l.toString();
        test.scales.push_back(s);
    }
    const QCborArray rows = root[QStringLiteral("results")].toArray();
    out.results.reserve(rows.size());
    for (const QCborValue& row : rows) {
        Result r;
        r.examineeId = row[0].toInteger();
        r.testDate = QDate::fromString(row[1].toString(), Qt::ISODate);
        const QCborArray values = row[2].toArray();
        r.values.reserve(values.size());
        for (const QCborValue& v : values)
            r.values.push_back(v.isDouble() || v.isInteger() ? v.toDouble() : NAN);
        for (const QCborValue& l : row[3].toArray())
            r.levels.push_back(static_cast<int>(l.toInteger()));
        out.results.push_back(std::move(r));
    }
    // Validation runs on the whole decoded result, so a caller gets either a checked TestResults
    // or a DataFormatError.
    validate(out);
    return out;
}

} // namespace dovrel::research
