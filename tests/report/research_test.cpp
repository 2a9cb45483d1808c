// The research export: its tables read back by Python's csv and pandas, R and PSPP (which runs SPSS syntax) with
// the right types, values and labels; what is written without names; quoting and formula-injection cases; a cancel
// and a failure that change nothing; the check of what modules hand over and its byte form.
#include "ResearchExport.h"
#include "Samples.h"
#include "TestSupport.h"
#include "WriteError.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace dovrel;
using namespace dovrel::research;

namespace {

// Three examinees with results, whose names and groups need quoting or start like formulas, and one without.
Dataset fixture()
{
    Dataset d;
    d.examinees = {
        {987654321, QStringLiteral("Иванов, \"Ваня\" Петрович"), QStringLiteral("М"), 34,
         QStringLiteral("=HYPERLINK(\"http://example.org\")")},
        {987654322, QStringLiteral("-Сидорова Мария"), QStringLiteral("Ж"), 41,
         QStringLiteral("Отдел, кадров\nвторой этаж")},
        {987654323, QStringLiteral("Пётр @home"), QStringLiteral("М"), 19, QString()},
        {987654324, QStringLiteral("Без Результатов"), QStringLiteral("Ж"), 50, QStringLiteral("Отдел кадров")},
    };
    // Three tests in a fixed order: tests[0] is Quindar, tests[1] Colvane and tests[2] Sarvik, and
    // the tests below index them by that order. Each starts with no results and is filled in
    // below.
    d.tests = {{sample::quindarTest(), {}}, {sample::colvaneTest(), {}}, {sample::sarvikTest(), {}}};
    // Quindar results go to the first three examinees only, so the fourth has none at all. Each
    // gets 18 values in 0..26 and then 20 values in 1..10, 38 in all, which is the 3 × 38 counted
    // in the long table. The dates run 2025-03-03 + k, which is why pandas reads "2025-03-03",
    // "2025-03-04", "2025-03-05".
    for (int k = 0; k < 3; ++k) {
        Result q{d.examinees[k].id, QDate(2025, 3, 3 + k), {}, {}};
        for (int s = 0; s < 18; ++s)
            q.values.push_back((7 * k + s) % 27);
        for (int s = 0; s < 20; ++s)
            q.values.push_back(1 + (k + s) % 10);
        d.tests[0].results.push_back(q);
    }
    // Colvane goes to the first and third examinees, so the second gets empty cells. Values 6.5
    // and 1.25 have levels 2 and 5, and 32 and 0.2 have levels 7 and 1. These give the R check "so
    // 6.5 NA 32" and "level TRUE 2 NA 7".
    d.tests[1].results = {{987654321, QDate(2025, 3, 10), {6.5, 1.25}, {2, 5}},
                          {987654323, QDate(2025, 3, 11), {32, 0.2}, {7, 1}}};
    // Sarvik goes to the first two examinees, with 26 values each: 3i + k for the first 13, then
    // 40 + 3i + k. The third examinee therefore lacks Sarvik, and its Sarvik columns read as
    // missing.
    for (int k : {0, 1}) {
        Result s{d.examinees[k].id, QDate(2025, 4, 1 + k), {}, {}};
        for (int i = 0; i < 13; ++i)
            s.values.push_back(3 * i + k);
        for (int i = 0; i < 13; ++i)
            s.values.push_back(40 + 3 * i + k);
        d.tests[2].results.push_back(s);
    }
    return d;
}

// The export goes to a folder with a Cyrillic name, as under a Russian user's home.
struct Written {
    QTemporaryDir dir;
    // This initializer calls dir, so dir must stay declared before folder; otherwise folder would
    // be built from a temporary directory that does not exist yet.
    QString folder = dir.filePath(QStringLiteral("данные"));
    ExportOptions options;
    QStringList files;
    // The path comes from options, so it is only meaningful after folder and baseName have been
    // set.
    QString path(ExportFile f) const { return exportPath(options, f); }
    QByteArray bytes(ExportFile f) const
    {
        QFile file(path(f));
        // A file that cannot be opened reads as an empty array, not as an error.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Writes the fixture with a fixed base name into the Cyrillic folder. The seeded generator makes
// the row order the same for the same seed and lets two seeds give different orders. The Written
// object is kept on the heap, and its temporary directory is deleted when the pointer goes.
std::unique_ptr<Written> write(const Dataset& data, bool names, quint32 seed = 7)
{
    auto w = std::make_unique<Written>();
    QDir().mkpath(w->folder);
    w->options.folder = w->folder;
    w->options.baseName = QStringLiteral("research-2025.03");
    w->options.includeNames = names;
    QRandomGenerator random(seed);
    // The empty {} is the progress callback argument; the return value is the list of files
    // written.
    w->files = writeResearchExport(data, w->options, {}, &random);
    return w;
}

struct ProcessRun {
    int exitCode = -1;
    QString out;
};

// Runs a program with LC_ALL and LANG forced to the given locale. It merges stderr into out, so
// messages from R or PSPP appear in assertion output. exitCode stays -1 if the program does not
// start within 30 s or does not end normally; the wait for finishing is capped at 120 s.
ProcessRun run(const QString& program, const QStringList& args, const QString& locale)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(30000))
        return {};
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// Runs the helper script with a mode and the paths of the two CSV tables, then parses its stdout
// as JSON. Output that is not JSON gives an empty object, so later lookups yield empty values and
// the checks fail instead of crashing.
QJsonObject python(const QString& mode, const Written& w)
{
    const QByteArray out = test::runPython(test::sourceFolder() + QStringLiteral("/tests/report/research_check.py"),
                                           {mode, w.path(ExportFile::Wide), w.path(ExportFile::Long)});
    return QJsonDocument::fromJson(out).object();
}

// A non-string element becomes an empty QString, as QJsonValue::toString returns for other types.
QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out << x.toString();
    return out;
}

// The wide table's header as the export describes it.
QStringList wideHeader(const Dataset& d, bool names)
{
    // Builds the header: code, then fio only with names, then age, sex and group. Each test
    // follows with its date column and one column per scale, plus a level column right after each
    // ValueWithLevel scale. The test compares whole lists, so this order must match the export's
    // order exactly.
    QStringList h{QStringLiteral("code")};
    if (names)
        h << QStringLiteral("fio");
    h << QStringLiteral("age") << QStringLiteral("sex") << QStringLiteral("group");
    for (const TestResults& t : d.tests) {
        h << t.test.code + QStringLiteral("_date");
        for (const Scale& s : t.test.scales) {
            h << variableName(t.test, s);
            if (s.kind == ScaleKind::ValueWithLevel)
                h << levelVariableName(t.test, s);
        }
    }
    return h;
}

TEST(ResearchExport, PythonCsvReadsEveryValueBack)
{
    const Dataset d = fixture();
    const auto w = write(d, true);
    // With default options all five files are written: wide, long, codebook, SPSS syntax and R
    // script.
    ASSERT_EQ(w->files.size(), 5);
    const QJsonObject out = python(QStringLiteral("csv"), *w);
    const QJsonObject wide = out[QStringLiteral("wide")].toObject();
    EXPECT_EQ(strings(wide[QStringLiteral("header")]), wideHeader(d, true));
    const QJsonArray rows = wide[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 3) << "the examinee without results is left out";

    // Codes follow the examinee order (P0001 for the first). Names are kept verbatim, and the
    // group that starts with '=' gets a leading apostrophe.
    const QStringList first = strings(rows[0]);
    EXPECT_EQ(first.mid(0, 5),
              (QStringList{QStringLiteral("P0001"), QStringLiteral("Иванов, \"Ваня\" Петрович"), QStringLiteral("34"),
                           QStringLiteral("М"), QStringLiteral("'=HYPERLINK(\"http://example.org\")")}));
    const QStringList second = strings(rows[1]);
    EXPECT_EQ(second[1], QStringLiteral("'-Сидорова Мария"));
    EXPECT_EQ(second[4], QStringLiteral("Отдел, кадров второй этаж")) << "one record per line";
    // '@' inside the text, rather than at its start, needs no apostrophe. A null group comes back
    // as an empty field.
    const QStringList third = strings(rows[2]);
    EXPECT_EQ(third[1], QStringLiteral("Пётр @home"));
    EXPECT_EQ(third[4], QString());

    // Every score of every examinee, in the header's order.
    const QStringList header = wideHeader(d, true);
    // Each examinee's result is looked up per test, and a missing result must give empty date,
    // value and level cells. Values with decimals are printed fixed, so 6.5 with two decimals
    // gives "6.50"; integer scales are printed without a point.
    for (int k = 0; k < 3; ++k) {
        const QStringList row = strings(rows[k]);
        ASSERT_EQ(row.size(), header.size());
        for (const TestResults& t : d.tests) {
            const Result* r = nullptr;
            for (const Result& x : t.results)
                if (x.examineeId == d.examinees[k].id)
                    r = &x;
            const auto at = [&](const QString& name) { return row[header.indexOf(name)]; };
            EXPECT_EQ(at(t.test.code + QStringLiteral("_date")), r ? r->testDate.toString(Qt::ISODate) : QString());
            for (std::size_t s = 0; s < t.test.scales.size(); ++s) {
                const Scale& scale = t.test.scales[s];
                const QString expected = !r               ? QString()
                                         : scale.decimals ? QString::number(r->values[s], 'f', scale.decimals)
                                                          : QString::number(static_cast<int>(r->values[s]));
                EXPECT_EQ(at(variableName(t.test, scale)), expected) << k << " " << scale.id.toStdString();
                if (scale.kind == ScaleKind::ValueWithLevel) {
                    // levels is indexed by scale position, like values.
                    EXPECT_EQ(at(levelVariableName(t.test, scale)), r ? QString::number(r->levels[s]) : QString());
                }
            }
        }
    }
    // A level column follows its value column, so the four cells are SO, its level, the second
    // scale and its level.
    EXPECT_EQ(strings(rows[0]).mid(header.indexOf(QStringLiteral("colvane_SO")), 4),
              (QStringList{"6.50", "2", "1.25", "5"}));

    // The long table has one row per examinee, test and scale, with the identifying columns
    // repeated in each.
    const QJsonObject lng = out[QStringLiteral("long")].toObject();
    EXPECT_EQ(strings(lng[QStringLiteral("header")]),
              (QStringList{"code", "fio", "age", "sex", "group", "test", "test_date", "variable", "scale", "kind",
                           "value", "level"}));
    // Quindar 3 × 38, Colvane 2 × 2, Sarvik 2 × 26.
    EXPECT_EQ(lng[QStringLiteral("rows")].toArray().size(), 3 * 38 + 2 * 2 + 2 * 26);
    // Columns from index 5 on are test, test date, variable, scale id, kind, value and level; the
    // value keeps the wide table's "6.50" form.
    bool found = false;
    for (const QJsonValue& v : lng[QStringLiteral("rows")].toArray()) {
        const QStringList row = strings(v);
        if (row[0] == QStringLiteral("P0001") && row[7] == QStringLiteral("colvane_SO")) {
            found = true;
            EXPECT_EQ(row.mid(5), (QStringList{"colvane", "2025-03-10", "colvane_SO", "SO", "value", "6.50", "2"}));
        }
    }
    EXPECT_TRUE(found);
}

TEST(ResearchExport, PandasInfersTheTypes)
{
    const Dataset d = fixture();
    const auto w = write(d, true);
    const QJsonObject out = python(QStringLiteral("pandas"), *w);
    // The helper reports whether pandas could be imported, and the test is skipped when it could
    // not.
    if (!out[QStringLiteral("pandas")].toBool())
        GTEST_SKIP() << "pandas is not installed (Debian package python3-pandas)";
    const QJsonObject wide = out[QStringLiteral("wide")].toObject();
    const QJsonObject types = wide[QStringLiteral("dtypes")].toObject();
    // Colvane and Sarvik columns are float64 because one examinee lacks each test, and pandas
    // turns a numeric column with a missing cell into float. Quindar columns, filled for all three
    // examinees, stay int64. Date columns must be parsed as dates, not text.
    const std::pair<const char*, const char*> expected[] = {{"code", "object"},
                                                            {"fio", "object"},
                                                            {"age", "int64"},
                                                            {"sex", "object"},
                                                            {"group", "object"},
                                                            {"quindar_date", "datetime64[ns]"},
                                                            {"quindar_A_raw", "int64"},
                                                            {"quindar_FS_sten", "int64"},
                                                            {"colvane_SO", "float64"},
                                                            {"colvane_SO_level", "float64"},
                                                            {"sarvik_date", "datetime64[ns]"},
                                                            {"sarvik_Si_t", "float64"}};
    for (const auto& [column, type] : expected)
        EXPECT_EQ(types[QLatin1String(column)].toString(), QLatin1String(type)) << column;
    const QJsonObject values = wide[QStringLiteral("values")].toObject();
    EXPECT_EQ(values[QStringLiteral("age")].toArray(), (QJsonArray{34, 41, 19}));
    // Missing cells come back as JSON null, in the middle for the examinee without Colvane.
    EXPECT_EQ(values[QStringLiteral("colvane_SO")].toArray(), (QJsonArray{6.5, QJsonValue(), 32.0}));
    EXPECT_EQ(values[QStringLiteral("colvane_VK_level")].toArray(), (QJsonArray{5.0, QJsonValue(), 1.0}));
    EXPECT_EQ(values[QStringLiteral("quindar_date")].toArray(), (QJsonArray{"2025-03-03", "2025-03-04", "2025-03-05"}));
    // The third examinee's empty group is read as missing, not as an empty string.
    EXPECT_EQ(values[QStringLiteral("group")].toArray()[2], QJsonValue());
    EXPECT_EQ(values[QStringLiteral("fio")].toArray()[0], QStringLiteral("Иванов, \"Ваня\" Петрович"));
    const QJsonObject lng = out[QStringLiteral("long")].toObject();
    EXPECT_EQ(lng[QStringLiteral("dtypes")].toObject()[QStringLiteral("value")].toString(), QStringLiteral("float64"));
    EXPECT_EQ(lng[QStringLiteral("dtypes")].toObject()[QStringLiteral("test_date")].toString(),
              QStringLiteral("datetime64[ns]"));
}

// R loads both tables with their types and labels, in the C locale as in a Russian one: every text is compared by
// its code points, so what R prints in either locale does not matter.
TEST(ResearchExport, RLoadsTheTablesWithLabels)
{
    // The test is skipped where R is absent.
    if (QStandardPaths::findExecutable(QStringLiteral("Rscript")).isEmpty())
        GTEST_SKIP() << "R is not installed (Debian package r-base-core)";
    const auto w = write(fixture(), true);
    // The script sources the generated R file and prints one tagged line per check. cp turns text
    // into code points, so the comparison does not depend on how R prints text in each locale.
    const QString check =
        QStringLiteral(
            "source(%1)\n"
            "w <- dovrel_wide\n"
            "cp <- function(x) paste(utf8ToInt(enc2utf8(as.character(x))), collapse = ' ')\n"
            "cat('rows', nrow(w), nrow(dovrel_long), '\\n')\n"
            "cat('classes', sapply(w[c('code', 'fio', 'age', 'group', 'quindar_date', 'quindar_A_raw', 'colvane_SO',"
            " 'sarvik_Si_t')], function(x) class(x)[1]), '\\n')\n"
            "cat('sex', class(w$sex), as.integer(w$sex), '\\n')\n"
            "cat('level', is.ordered(w$colvane_SO_level), as.integer(w$colvane_SO_level), '\\n')\n"
            "cat('so', w$colvane_SO, '\\n')\n"
            "cat('date', format(w$colvane_date), '\\n')\n"
            "cat('fio1', cp(w$fio[1]), '\\n')\n"
            "cat('group2', cp(w$group[2]), '\\n')\n"
            "cat('agelabel', cp(attr(w$age, 'label')), '\\n')\n"
            "cat('sexlabel', cp(levels(w$sex)[2]), '\\n')\n"
            "cat('levellabel', cp(levels(w$colvane_SO_level)[7]), '\\n')\n"
            "cat('kind', class(dovrel_long$kind), cp(levels(dovrel_long$kind)[4]), '\\n')\n")
            .arg(QStringLiteral("'") + w->path(ExportFile::R) + QStringLiteral("'"));
    // Builds the same space-separated code-point form in C++ from UCS-4, to match cp.
    auto codes = [](const QString& text) {
        QStringList out;
        for (char32_t c : text.toUcs4())
            out << QString::number(c);
        return out.join(QLatin1Char(' '));
    };
    // rows is 3 wide rows and 170 long rows (3 × 38 + 2 × 2 + 2 × 26). sex is a factor with М as 1
    // and Ж as 2. The Colvane SO level is an ordered factor with codes 2, missing and 7, and its
    // 7th label is checked.
    const QStringList expected{
        QStringLiteral("rows 3 170"),
        QStringLiteral("classes character character integer character Date integer numeric integer"),
        QStringLiteral("sex factor 1 2 1"),
        QStringLiteral("level TRUE 2 NA 7"),
        QStringLiteral("so 6.5 NA 32"),
        QStringLiteral("date 2025-03-10 NA 2025-03-11"),
        QStringLiteral("fio1 ") + codes(QStringLiteral("Иванов, \"Ваня\" Петрович")),
        QStringLiteral("group2 ") + codes(QStringLiteral("Отдел, кадров второй этаж")),
        QStringLiteral("agelabel ") + codes(QStringLiteral("Возраст, лет")),
        QStringLiteral("sexlabel ") + codes(QStringLiteral("женский")),
        QStringLiteral("levellabel ") + codes(QStringLiteral("крайне неблагополучное")),
        QStringLiteral("kind factor ") + codes(QStringLiteral("T-балл")),
    };
    // Both a C and a Russian UTF-8 locale must give the same code points.
    for (const char* locale : {"C", "ru_RU.UTF-8"}) {
        const ProcessRun r = run(QStringLiteral("Rscript"), {QStringLiteral("-e"), check}, QLatin1String(locale));
        ASSERT_EQ(r.exitCode, 0) << locale << "\n" << r.out.toStdString();
        for (const QString& line : expected)
            EXPECT_TRUE(r.out.contains(line)) << locale << ": " << line.toStdString() << "\n" << r.out.toStdString();
    }
    // Run on its own, the script finds its tables beside it.
    EXPECT_EQ(run(QStringLiteral("Rscript"), {w->path(ExportFile::R)}, QStringLiteral("C")).exitCode, 0);
}

// PSPP runs the SPSS syntax: both tables load without a warning, with their values, labels and decimal points, also
// where the locale writes a decimal comma.
TEST(ResearchExport, SpssSyntaxLoadsInPspp)
{
    // The test is skipped where PSPP is absent.
    if (QStandardPaths::findExecutable(QStringLiteral("pspp")).isEmpty())
        GTEST_SKIP() << "PSPP is not installed (Debian package pspp)";
    const auto w = write(fixture(), true);
    // A syntax file in the temporary directory inserts the generated SPSS syntax, lists some wide
    // variables and the dictionary, then switches to the dataset named long and lists its first
    // case.
    const QString check = w->dir.filePath(QStringLiteral("check.sps"));
    QFile file(check);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("INSERT FILE='%1'.\n"
                              "LIST /VARIABLES=code age sex colvane_date colvane_SO colvane_SO_level quindar_Q4_sten.\n"
                              "DISPLAY DICTIONARY /VARIABLES=sex colvane_SO_level.\n"
                              "DATASET ACTIVATE long.\n"
                              "LIST /VARIABLES=code test variable value level /CASES=FROM 1 TO 1.\n")
                   .arg(w->path(ExportFile::Spss))
                   .toUtf8());
    file.close();
    // -o writes the listing as CSV to result.csv; it is rewritten for each locale.
    for (const char* locale : {"C.UTF-8", "ru_RU.UTF-8"}) {
        const QString result = w->dir.filePath(QStringLiteral("result.csv"));
        const ProcessRun r = run(QStringLiteral("pspp"), {QStringLiteral("-o"), result, check}, QLatin1String(locale));
        EXPECT_EQ(r.exitCode, 0) << locale << "\n" << r.out.toStdString();
        QFile out(result);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        // The listing and the console output are searched together for English or Russian error
        // and warning words, ignoring case.
        const QString text = QString::fromUtf8(out.readAll()) + r.out;
        for (const char* bad : {"error", "warning", "ошибка", "предупреждение"})
            EXPECT_FALSE(text.contains(QLatin1String(bad), Qt::CaseInsensitive)) << locale << "\n"
                                                                                 << text.toStdString();
        // PSPP lists in the locale's decimal form; a comma makes the field quoted.
        const bool comma = QLatin1String(locale) == QLatin1String("ru_RU.UTF-8");
        // Turns "6.50" into "\"6,50\"" under ru_RU, where the decimal comma forces quoting, and
        // leaves it as is under C.UTF-8.
        const auto number = [comma](const char* point) {
            return comma ? QStringLiteral("\"%1\"").arg(QString::fromLatin1(point).replace('.', ','))
                         : QString::fromLatin1(point);
        };
        // P0002 has no Colvane result, so its date, value and level list as PSPP's missing mark.
        // The dictionary lines check the label of sex value Ж and level 7's label.
        for (const QString& line :
             {QStringLiteral("P0001,34,М,2025/03/10,%1,2,6").arg(number("6.50")),
              QStringLiteral("P0002,41,Ж,.,.  ,.,7"),
              QStringLiteral("P0003,19,М,2025/03/11,%1,7,8").arg(number("32.00")), QStringLiteral("Пол,Ж,женский"),
              QStringLiteral(",7,крайне неблагополучное"), QStringLiteral("P0001,quindar,quindar_A_raw,")})
            EXPECT_TRUE(text.contains(line)) << locale << ": " << line.toStdString() << "\n" << text.toStdString();
    }
}

// Without names nothing written names anybody: no name, database ID or group name in any file; codes in file
// order; the rows in a random order, another one next time; each group under one number.
TEST(ResearchExport, WithoutNamesNothingIdentifiesAnybody)
{
    // Two exports of the same 40 examinees with seeds 1 and 2 must differ only in row order.
    const Dataset d = sample::dataset(40);
    const auto a = write(d, false, 1);
    const auto b = write(d, false, 2);
    ASSERT_EQ(a->files.size(), 5);
    // Every file is searched for the sample's name and group-name text, for a long digit run that
    // would be part of a database ID, and for the fio column.
    for (ExportFile f : {ExportFile::Wide, ExportFile::Long, ExportFile::Codebook, ExportFile::Spss, ExportFile::R}) {
        const QString text = QString::fromUtf8(a->bytes(f));
        EXPECT_FALSE(text.contains(QStringLiteral("Тестируемый"))) << exportPath(a->options, f).toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Группа 1"))) << exportPath(a->options, f).toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("100000"))) << "an ID_USER";
        EXPECT_FALSE(text.contains(QStringLiteral("fio")));
    }
    // In the sample, age is 18 + the examinee's place in the list, and groups are ten in a row.
    auto rows = [](const Written& w) {
        const QStringList lines =
            QString::fromUtf8(w.bytes(ExportFile::Wide)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        std::vector<QStringList> out;
        for (qsizetype i = 1; i < lines.size(); ++i)
            out.push_back(lines[i].split(QLatin1Char(',')));
        return out;
    };
    const auto ra = rows(*a);
    const auto rb = rows(*b);
    ASSERT_EQ(ra.size(), 40u);
    QStringList orderA, orderB;
    QHash<QString, QSet<int>> groups;
    for (std::size_t i = 0; i < ra.size(); ++i) {
        // Codes are P0001 to P0040 in file order even though the rows themselves are shuffled.
        EXPECT_EQ(ra[i][0], QStringLiteral("P%1").arg(i + 1, 4, 10, QLatin1Char('0')));
        orderA << ra[i][1];
        orderB << rb[i][1];
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^G[1-4]$")).match(ra[i][3]).hasMatch())
            << ra[i][3].toStdString();
        // The place in the list is age − 18, and ten in a row share a group, so (age − 18) / 10 is
        // the sample's group index. For example, ages 18..27 give 0. Each G label must map to a
        // single index.
        groups[ra[i][3]].insert((ra[i][1].toInt() - 18) / 10);
    }
    // If the rows had kept the list's order, sorting by age would change nothing.
    QStringList sorted = orderA;
    std::sort(sorted.begin(), sorted.end(), [](const QString& x, const QString& y) { return x.toInt() < y.toInt(); });
    EXPECT_NE(orderA, sorted) << "rows keep the list's order";
    EXPECT_NE(orderA, orderB) << "two exports share their order";
    EXPECT_EQ(groups.size(), 4);
    for (const auto& members : groups)
        EXPECT_EQ(members.size(), 1) << "one number for one group";
}

TEST(ResearchExport, GroupNamesCanBeAskedForWithoutNames)
{
    const Dataset d = fixture();
    // Only includeGroupNames is set; names stay off and no generator is passed.
    Written w;
    w.options.folder = w.dir.path();
    w.options.includeGroupNames = true;
    w.options.files = {ExportFile::Wide};
    // Only the wide table is asked for, so exactly one file is written.
    ASSERT_EQ(writeResearchExport(d, w.options).size(), 1);
    const QString text = QString::fromUtf8(w.bytes(ExportFile::Wide));
    // The group keeps its comma and is therefore quoted, with its newline flattened to a space.
    EXPECT_TRUE(text.contains(QStringLiteral("\"Отдел, кадров второй этаж\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("Иванов")));
    EXPECT_FALSE(text.contains(QStringLiteral(",fio,")));
}

TEST(ResearchExport, CsvTextQuotingAndFormulas)
{
    // Each pair is an input text and the CSV field expected for it. A field is quoted when it
    // contains a comma or quote, and quotes are doubled. Line breaks become spaces, so CR LF gives
    // two. Text starting with =, +, -, @ or a tab gets a leading apostrophe. "\n=1" becomes " =1",
    // so it no longer starts with '=' and gets none. NUL and BEL become U+FFFD.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Иванов"), QStringLiteral("Иванов")},
        {QString(), QString()},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("two lines")},
        {QStringLiteral("cr\r\nhere, too"), QStringLiteral("\"cr  here, too\"")},
        {QStringLiteral("=1+2"), QStringLiteral("'=1+2")},
        {QStringLiteral("+7 999 123-45-67"), QStringLiteral("'+7 999 123-45-67")},
        {QStringLiteral("-Б"), QStringLiteral("'-Б")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("\t=1"), QStringLiteral("'\t=1")},
        {QStringLiteral("\n=1"), QStringLiteral(" =1")},
        {QStringLiteral("=HYPERLINK(\"x\",\"y\")"), QStringLiteral("\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"")},
        {QStringLiteral("a=b-c"), QStringLiteral("a=b-c")},
        {QStringLiteral(" =1"), QStringLiteral(" =1")},
        {QStringLiteral("nul\u0000here\u0007"), QStringLiteral("nul\uFFFDhere\uFFFD")},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(csvText(text), field) << text.toStdString();
}

// A cancel from the progress callback, or a failure, leaves the folder as it was.
TEST(ResearchExport, CancelOrFailureChangesNothing)
{
    // 2000 examinees with default files give a total of 4000 in the callback. The fifth call
    // returns false and cancels the export.
    const Dataset d = sample::dataset(2000);
    QTemporaryDir dir;
    ExportOptions options;
    options.folder = dir.path();
    // A file is placed where the wide table would go, to check that a cancelled export leaves it
    // as it was.
    QFile old(exportPath(options, ExportFile::Wide));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    qint64 last = -1;
    qint64 calls = 0;
    // Progress must rise strictly between calls, and the total must stay the same.
    const QStringList written = writeResearchExport(d, options, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, 4000);
        EXPECT_GT(done, last);
        last = done;
        return ++calls < 5;
    });
    // A cancel returns no files and leaves only the old file, with its old bytes.
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(old).fileName()});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));

    // A folder that does not exist makes the export throw WriteError.
    options.folder = dir.filePath(QStringLiteral("нет такой папки"));
    EXPECT_THROW(writeResearchExport(d, options), WriteError);
    options.folder = dir.path();
    // Base names with Cyrillic letters, a slash, nothing, a leading dot or a space are each
    // refused with WriteError.
    for (const char* name : {"выгрузка", "a/b", "", ".hidden", "a b"}) {
        options.baseName = QString::fromUtf8(name);
        EXPECT_THROW(writeResearchExport(d, options), WriteError) << name;
    }
    // None of the refused exports leaves a file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(ResearchExport, ProgressReachesTheEnd)
{
    QTemporaryDir dir;
    ExportOptions options;
    options.folder = dir.path();
    // With only the long table and the R script, the total equals the examinee count, 600.
    options.files = {ExportFile::Long, ExportFile::R};
    std::vector<std::pair<qint64, qint64>> calls;
    const QStringList written = writeResearchExport(sample::dataset(600), options, [&](qint64 done, qint64 total) {
        calls.emplace_back(done, total);
        return true;
    });
    EXPECT_EQ(written.size(), 2);
    // Progress must start at (0, total), end at (total, total), and report at least once in
    // between.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), std::make_pair(qint64(0), qint64(600)));
    EXPECT_EQ(calls.back(), std::make_pair(qint64(600), qint64(600)));
}

TEST(ResearchData, MalformedDescriptionsAreRefused)
{
    // Each case names a defect and a function that puts it into otherwise valid data.
    struct Case {
        const char* what;
        std::function<void(TestResults&)> spoil;
    };
    const Case cases[] = {
        {"code", [](TestResults& t) { t.test.code = QStringLiteral("Quindar"); }},
        {"scale id", [](TestResults& t) { t.test.scales[0].id = QStringLiteral("1A"); }},
        {"same name in another case",
         [](TestResults& t) {
             // A copy of the first scale with its id as "a" clashes with a name only by case. Each
             // result gets one more value, so the clash is the only defect.
             t.test.scales.push_back(t.test.scales[0]);
             t.test.scales.back().id = QStringLiteral("a");
             for (Result& r : t.results)
                 r.values.push_back(1);
         }},
        {"date name",
         [](TestResults& t) {
             // The id "date" on a level scale is given level labels, so only the name is at fault.
             t.test.scales[0].id = QStringLiteral("date");
             t.test.scales[0].kind = ScaleKind::ValueWithLevel;
             t.test.scales[0].levelLabels = {QStringLiteral("x")};
         }},
        {"range", [](TestResults& t) { t.test.scales[0].minimum = 30; }},
        {"no level labels", [](TestResults& t) { t.test.scales[0].kind = ScaleKind::ValueWithLevel; }},
        {"label on two lines", [](TestResults& t) { t.test.scales[0].label = QStringLiteral("a\nb"); }},
        {"missing value", [](TestResults& t) { t.results[0].values.pop_back(); }},
        {"levels not per scale", [](TestResults& t) { t.results[0].levels = {1}; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh valid copy, and validate must pass before the spoil, so
        // the throw comes from the spoil alone.
        TestResults t{sample::quindarTest(), fixture().tests[0].results};
        EXPECT_NO_THROW(validate(t));
        c.spoil(t);
        EXPECT_THROW(validate(t), DataFormatError) << c.what;
    }
}

TEST(ResearchData, CrossesTheModuleBoundaryAsBytes)
{
    const Dataset d = fixture();
    for (const TestResults& t : d.tests) {
        // Encoding and then decoding must give back every field of the test description and of
        // each result.
        const TestResults back = decodeTestResults(encodeTestResults(t));
        EXPECT_EQ(back.test.code, t.test.code);
        EXPECT_EQ(back.test.title, t.test.title);
        EXPECT_EQ(back.test.demonstrationContent, t.test.demonstrationContent);
        ASSERT_EQ(back.test.scales.size(), t.test.scales.size());
        for (std::size_t i = 0; i < t.test.scales.size(); ++i) {
            EXPECT_EQ(back.test.scales[i].id, t.test.scales[i].id);
            EXPECT_EQ(back.test.scales[i].label, t.test.scales[i].label);
            EXPECT_EQ(back.test.scales[i].kind, t.test.scales[i].kind);
            EXPECT_EQ(back.test.scales[i].minimum, t.test.scales[i].minimum);
            EXPECT_EQ(back.test.scales[i].decimals, t.test.scales[i].decimals);
            EXPECT_EQ(back.test.scales[i].levelLabels, t.test.scales[i].levelLabels);
        }
        ASSERT_EQ(back.results.size(), t.results.size());
        for (std::size_t i = 0; i < t.results.size(); ++i) {
            EXPECT_EQ(back.results[i].examineeId, t.results[i].examineeId);
            EXPECT_EQ(back.results[i].testDate, t.results[i].testDate);
            EXPECT_EQ(back.results[i].values, t.results[i].values);
            EXPECT_EQ(back.results[i].levels, t.results[i].levels);
        }
    }
    TestResults withGap = d.tests[0];
    // A NaN value, which marks a gap, must survive the round trip as NaN.
    withGap.results[0].values[3] = NAN;
    EXPECT_TRUE(std::isnan(decodeTestResults(encodeTestResults(withGap)).results[0].values[3]));

    QByteArray bytes = encodeTestResults(d.tests[1]);
    // Bytes cut in half, and text that is not CBOR, must each throw DataFormatError.
    EXPECT_THROW(decodeTestResults(bytes.left(bytes.size() / 2)), DataFormatError);
    EXPECT_THROW(decodeTestResults(QByteArray("not cbor")), DataFormatError);
}

} // namespace
