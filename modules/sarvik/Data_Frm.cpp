/*
 * Reads the test content (statements, scoring keys and norm tables) and reads and writes the
 * per-examinee answer table "user". Content is loaded on first use and cached: items() and keys()
 * share one load, and norms() keeps one table per sex. Answers and raw scores pass through
 * protection_ in both directions, set to the examinee before each open or seal, so a stored value
 * is either text sealed for that examinee or a plain integer. findUser reports damage inside the
 * row it returns instead of throwing, and every write goes through writeRow as one upsert inside a
 * write transaction.
 */
#include "Data_Frm.h"

#include "ContentInfo.h"

#include "Clock.h"
#include "DataServer.h"
#include "ProgramFolder.h"
#include "RuDate.h"
#include "StoredValue.h"

#include <algorithm>
#include <climits>

using namespace dovrel;

namespace sarvik {

// These are the raw-score column names of the user table, in the order of the Scale indexes.
const std::array<const char*, ScaleCount> ScaleNames = {"L",  "F",  "K",  "Hs", "D",  "Hy", "Pd",
                                                        "Mf", "Pa", "Pt", "Sc", "Ma", "Si"};

namespace {

// The answer table's schema version. 1: the table "user" with ManID, Answer, NotEnd and the 13 raw scores.
constexpr int kSchemaVersion = 1;
const QString kContent = QStringLiteral("content");
// The protected values: the answers and the raw scores (NotEnd, whether the result is complete, is not a result).
const QString kTable = QStringLiteral("user");
const QString kAnswer = QStringLiteral("Answer");

// The list reads "L, F, K, Hs" and so on, and findUser selects it after three other columns, so
// column 3 + j holds scale j.
QString rawColumns()
{
    QStringList names;
    for (const char* n : ScaleNames)
        names << QString::fromLatin1(n);
    return names.join(QStringLiteral(", "));
}

// Matching ignores case, so "hs" gives 3; a name that matches no scale gives -1.
int scaleIndex(const QString& name)
{
    for (int j = 0; j < ScaleCount; ++j)
        if (name.compare(QLatin1String(ScaleNames[j]), Qt::CaseInsensitive) == 0)
            return j;
    return -1;
}

QString text(Statement& q, int column)
{
    return columnText(q.getColumn(column));
}

// A number of a content table: a whole number, NULL read as 0.
int contentNumber(Statement& q, int column, const QString& table)
{
    try {
        // NULL becomes 0; a value that is not a whole number in int range throws, and the error is
        // thrown again naming the table and the column.
        return static_cast<int>(storedInteger(q.getColumn(column), INT_MIN, INT_MAX).value_or(0));
    } catch (const DataFormatError& e) {
        throw DataFormatError(QStringLiteral("Таблица %1 базы содержания теста повреждена: в столбце %2 %3.")
                                  .arg(table, QString::fromUtf8(q.getColumnName(column)), e.message()));
    }
}

// Why a stored answer string is damaged: the administration and the answer sheet write only "+" and "-".
QString answerDamage(const QString& answer)
{
    // Only the first bad character is reported, counted from 1, so "+-x+" names statement 3; an
    // empty string passes.
    for (qsizetype i = 0; i < answer.size(); ++i)
        if (answer[i] != QLatin1Char('+') && answer[i] != QLatin1Char('-'))
            return QStringLiteral("Сохранённые ответы тестируемого повреждены: на месте утверждения %1 стоит «%2» "
                                  "вместо «+» или «-».")
                .arg(i + 1)
                .arg(excerpt(QString(answer[i])));
    return {};
}

} // namespace

QSet<int> TSarvik_Data::examineesWithResult()
{
    // Returns the examinees whose row has NotEnd set, which marks a complete result.
    return dovrel::examineesWithResult(QStringLiteral("Sarvik"), QStringLiteral("user"),
                                       QStringLiteral("SELECT ManID FROM \"user\" WHERE NotEnd <> 0"));
}

TSarvik_Data::TSarvik_Data()
    : db_(QStringLiteral("Sarvik"), kSchemaVersion, [](Connection& db, int) {
        // A protected score is ciphertext: a server's integer column would refuse it, a file's takes any value.
        const QString scoreType = db.onServer() ? QStringLiteral("TEXT") : QStringLiteral("INTEGER");
        // Thirteen score columns of the chosen type follow NotEnd, one per scale, in ScaleNames
        // order.
        QString columns;
        for (const char* n : ScaleNames)
            columns += QStringLiteral(", %1 %2").arg(QLatin1String(n), scoreType);
        // IF NOT EXISTS leaves an existing table untouched, and the callback ignores the version
        // it is given.
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"user\" (ManID INTEGER PRIMARY KEY, "
                               "Answer TEXT NOT NULL DEFAULT '', NotEnd INTEGER NOT NULL DEFAULT 0%1)")
                    .arg(columns));
    })
{
    // A schema moved from files has the file's integer scores: on a server they become text, as made above.
    Connection& db = db_.connection();
    // File databases keep integer columns, which accept any value, as the comment above notes.
    if (!db.onServer())
        return;
    // Only column L is tested. When its type is not text, all thirteen columns are altered in one
    // statement, after which the test no longer matches.
    for (const TableColumn& c : db.tableColumns(QStringLiteral("user")))
        if (c.name.compare(QLatin1String(ScaleNames[0]), Qt::CaseInsensitive) == 0 &&
            !c.type.contains(QStringLiteral("text"), Qt::CaseInsensitive)) {
            QStringList changes;
            for (const char* n : ScaleNames)
                changes << QStringLiteral("ALTER COLUMN %1 TYPE TEXT").arg(QLatin1String(n));
            db.exec(QStringLiteral("ALTER TABLE \"user\" ") + changes.join(QStringLiteral(", ")));
        }
}

TSarvik_Data::~TSarvik_Data() = default;

void TSarvik_Data::markResultStored()
{
    ResultStored = true;
    // "Y" marks the examinee as tested, and TestDate takes today's date in long form.
    ExamineeTested = QLatin1Char('Y');
    TestDate = longDate(today());
}

void TSarvik_Data::markInterrupted()
{
    // Only the tested flag changes; ResultStored keeps its value.
    ExamineeTested = QLatin1Char('N');
}

bool TSarvik_Data::demonstrationContent()
{
    return dovrel::isDemonstrationContent(db_.content(), kContent);
}

const std::vector<Item>& TSarvik_Data::items()
{
    // An unset items_ means the content has not been loaded yet; keys_ is filled by the same load,
    // so both getters trigger it.
    if (!items_)
        loadItems();
    return *items_;
}

const std::vector<KeyColumn>& TSarvik_Data::keys()
{
    if (!items_)
        loadItems();
    return keys_;
}

void TSarvik_Data::loadItems()
{
    const QStringList columns = db_.content().columns(QStringLiteral("Questions"), kContent);
    // An empty column list is taken to mean there is no Questions table.
    if (columns.isEmpty())
        throw DataFormatError(QStringLiteral("В базе содержания теста нет таблицы утверждений Questions."));
    // The first three columns hold the number and the two forms of the statement, in any order; every further
    // column is a scoring key named after the scale it counts on.
    int numberAt = -1, maleAt = -1, femaleAt = -1;
    // With fewer than three columns the loop stops early and the check below throws.
    for (int i = 0; i < std::min<int>(3, columns.size()); ++i) {
        if (columns[i].compare(QLatin1String("NumQuestion"), Qt::CaseInsensitive) == 0)
            numberAt = i;
        else if (columns[i].compare(QLatin1String("QuestionM"), Qt::CaseInsensitive) == 0)
            maleAt = i;
        else if (columns[i].compare(QLatin1String("QuestionF"), Qt::CaseInsensitive) == 0)
            femaleAt = i;
    }
    if (numberAt < 0 || maleAt < 0 || femaleAt < 0)
        throw DataFormatError(QStringLiteral("Первые три столбца таблицы утверждений Questions должны быть "
                                             "NumQuestion, QuestionM и QuestionF."));
    std::vector<KeyColumn> keys;
    for (int i = 3; i < columns.size(); ++i) {
        KeyColumn key;
        key.name = columns[i];
        // mMf and fMf count only for one sex, which CountRawScores decides; every other key column
        // must name a scale.
        if (key.name.compare(QLatin1String("mMf"), Qt::CaseInsensitive) == 0)
            key.target = KeyColumn::MfForMen;
        else if (key.name.compare(QLatin1String("fMf"), Qt::CaseInsensitive) == 0)
            key.target = KeyColumn::MfForWomen;
        else
            key.target = scaleIndex(key.name);
        if (key.target == -1)
            throw DataFormatError(QStringLiteral("Столбец ключа \"%1\" таблицы утверждений Questions не "
                                                 "соответствует ни одной шкале.")
                                      .arg(key.name));
        keys.push_back(std::move(key));
    }

    QStringList quoted;
    for (const QString& c : columns)
        quoted << quoteIdentifier(c);
    // The rows are read in order of the number column, so the items should arrive as 1, 2, 3 and
    // so on.
    auto& q = db_.contentStatement(QStringLiteral("SELECT %1 FROM content.\"Questions\" ORDER BY %2")
                                       .arg(quoted.join(QStringLiteral(", ")), quoted[numberAt]));
    std::vector<Item> items;
    while (q.executeStep()) {
        Item item;
        item.number = contentNumber(q, numberAt, QStringLiteral("Questions"));
        item.questionM = text(q, maleAt);
        item.questionF = text(q, femaleAt);
        // Numbers must run from 1 with no gaps or repeats: 1, 2, 4 throws with the message that 4
        // follows 2.
        if (item.number != static_cast<int>(items.size()) + 1)
            throw DataFormatError(QStringLiteral("Утверждения таблицы Questions должны быть пронумерованы от 1 "
                                                 "подряд; после %1 идёт %2.")
                                      .arg(items.size())
                                      .arg(item.number));
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const QString value = text(q, static_cast<int>(k) + 3);
            // A key cell of exactly one character is the answer it scores; an empty or longer cell
            // becomes a null character, which matches no answer.
            keys[k].perItem.push_back(value.size() == 1 ? value[0] : QChar());
        }
        items.push_back(std::move(item));
    }
    keys_ = std::move(keys);
    // items_ is set only after every row has been read, so a failed load leaves it unset and the
    // next call loads again.
    items_ = std::move(items);
}

const NormTable& TSarvik_Data::norms(const QString& sex)
{
    // Any sex other than "М" gets the women's norms.
    const bool men = sex == QStringLiteral("М");
    std::optional<NormTable>& cached = men ? menNorms_ : womenNorms_;
    if (cached)
        return *cached;
    const QString table = men ? QStringLiteral("Cor_man") : QStringLiteral("Cor_woman");
    const int width = static_cast<int>(db_.content().columns(table, kContent).size());
    // The table needs Num plus 13 T-score columns; only columns 0 to 13 are read, and any further
    // ones are passed over.
    if (width < ScaleCount + 1)
        throw DataFormatError(QStringLiteral("В таблице норм %1 должно быть %2 столбцов: Num и T-баллы 13 шкал.")
                                  .arg(table)
                                  .arg(ScaleCount + 1));
    NormTable rows;
    // SELECT * relies on Num and the scale columns coming first, in the table's own column order.
    auto& q = db_.contentStatement(QStringLiteral("SELECT * FROM content.%1").arg(quoteIdentifier(table)));
    while (q.executeStep()) {
        NormRow row{};
        for (int c = 0; c <= ScaleCount; ++c)
            row[c] = contentNumber(q, c, table);
        rows.push_back(row);
    }
    if (rows.empty())
        throw DataFormatError(QStringLiteral("Таблица норм %1 пуста.").arg(table));
    // Sorting by Num serves the binary search in LookUpTScores; because the sort is stable, among
    // rows with equal Num the first in table order is the one found.
    std::stable_sort(rows.begin(), rows.end(), [](const NormRow& a, const NormRow& b) { return a[0] < b[0]; });
    cached = std::move(rows);
    return *cached;
}

std::optional<UserRow> TSarvik_Data::findUser(int manId)
{
    auto& q = db_.statement(
        QStringLiteral("SELECT ManID, Answer, NotEnd, %1 FROM \"user\" WHERE ManID = ?").arg(rawColumns()));
    q.bind(1, manId);
    if (!q.executeStep())
        return std::nullopt;
    UserRow row;
    row.manId = q.getColumn(0).getInt();
    // The examinee is set before open(), so the answer is opened for this examinee.
    protection_.setExaminee(manId);
    row.answer = protection_.open(kTable, kAnswer, text(q, 1));
    // Answer damage is kept apart from score damage; ScoreAnswers checks it before counting.
    row.answerDamage = answerDamage(row.answer);
    // Only the first score damage is kept, so a bad NotEnd and a bad L report just the NotEnd one;
    // the damaged field is skipped and reading goes on.
    const auto damaged = [&](const QString& what, const DataFormatError& e) {
        if (row.scoreDamage.isEmpty())
            row.scoreDamage = what + e.message() + QLatin1Char('.');
    };
    try {
        // The stored value must be 0 or 1, and NULL counts as 0.
        row.notEnd = storedInteger(q.getColumn(2), 0, 1).value_or(0) != 0;
    } catch (const DataFormatError& e) {
        damaged(QStringLiteral("Сохранённая отметка о завершении тестирования повреждена: "), e);
    }
    for (int j = 0; j < ScaleCount; ++j) {
        try {
            // With protection active, the stored text is opened and then parsed; otherwise the
            // column is read as an integer. Either way the value must lie in 0..RawScoreMax, and
            // NULL gives 0.
            const auto score = protection_.active()
                                   ? storedInteger(protection_.open(kTable, QLatin1String(ScaleNames[j]),
                                                                    columnText(q.getColumn(3 + j))),
                                                   0, RawScoreMax)
                                   : storedInteger(q.getColumn(3 + j), 0, RawScoreMax);
            row.raw[j] = static_cast<int>(score.value_or(0));
        } catch (const DataFormatError& e) {
            damaged(QStringLiteral("Сохранённые сырые баллы тестируемого повреждены: балл по шкале %1 — ")
                        .arg(QLatin1String(ScaleNames[j])),
                    e);
        }
    }
    q.reset(); // a statement left on a row would keep the database's read lock
    return row;
}

void TSarvik_Data::writeRow(int manId, const RowChange& change)
{
    QStringList columns;
    // Only the fields the change carries are written: on update the other columns keep their
    // values, and on insert they take their defaults.
    if (change.answer)
        columns << QStringLiteral("Answer");
    if (change.complete)
        columns << QStringLiteral("NotEnd");
    if (change.raw)
        for (const char* n : ScaleNames)
            columns << QString::fromLatin1(n);
    protection_.setExaminee(manId);
    // Values are bound from position first onward in the same order the columns were listed:
    // answer, NotEnd, then the scales.
    const auto bindValues = [&](Statement& q, int first) {
        int i = first;
        if (change.answer)
            q.bind(i++, protection_.seal(kTable, kAnswer, *change.answer).toStdString());
        if (change.complete)
            q.bind(i++, *change.complete ? 1 : 0);
        if (change.raw)
            for (int j = 0; j < ScaleCount; ++j) {
                if (protection_.active())
                    bindText(q, i++,
                             protection_.seal(kTable, QLatin1String(ScaleNames[j]), QString::number((*change.raw)[j])));
                else
                    q.bind(i++, (*change.raw)[j]);
            }
        return i;
    };

    // One statement, so two workstations storing for the same examinee at once never both insert.
    WriteTransaction tx(db_.connection());
    QStringList assignments;
    for (const QString& c : columns)
        assignments << c + QStringLiteral(" = excluded.") + c;
    auto& upsert = db_.statement(
        QStringLiteral("INSERT INTO \"user\" (ManID, %1) VALUES (?%2) ON CONFLICT (ManID) DO UPDATE SET %3")
            .arg(columns.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(columns.size()),
                 assignments.join(QStringLiteral(", "))));
    upsert.bind(1, manId);
    bindValues(upsert, 2);
    upsert.exec();
    tx.commit();
}

void TSarvik_Data::storeAnswers(int manId, const QString& answer, bool complete)
{
    // Writes the answer and NotEnd only; the raw scores are left untouched.
    writeRow(manId, {answer, complete, std::nullopt});
}

void TSarvik_Data::storeScoredAnswers(int manId, const QString& answer, const Scores& raw)
{
    // The complete answer, NotEnd set to 1 and the raw scores are written in one upsert.
    writeRow(manId, {answer, true, raw});
}

void TSarvik_Data::storeCountedScores(int manId, const Scores& raw)
{
    // Only the raw scores are written; the answer and NotEnd keep their stored values.
    writeRow(manId, {std::nullopt, std::nullopt, raw});
}

void TSarvik_Data::storeTypedScores(int manId, const Scores& raw)
{
    // The raw scores are written with NotEnd set to 1, and the stored answer is kept.
    writeRow(manId, {std::nullopt, true, raw});
}

void TSarvik_Data::useExaminee(const ShellExaminee& examinee)
{
    protection_.setExaminee(examinee.id, examinee.wrappedKey);
}

void TSarvik_Data::protectResults(const dovrel::KeyRing& keys, bool protect)
{
    // A module never called has no database, and so nothing to convert.
    if (!moduleDatabaseMayExist(QStringLiteral("Sarvik")))
        return;
    // A fresh instance opens the module's database, running the schema setup above, just for the
    // conversion.
    TSarvik_Data data;
    // Converts Answer and the thirteen score columns, the same values findUser opens.
    QStringList columns{kAnswer};
    for (const char* n : ScaleNames)
        columns << QString::fromLatin1(n);
    dovrel::convertResultColumns(data.db_.connection(), QStringLiteral("Sarvik"), kTable, QStringLiteral("ManID"),
                                 columns, keys, protect);
}

std::vector<ShellExaminee> TSarvik_Data::examineesOf(int idDb)
{
    return readShellExaminees(idDb, {QString(), false});
}

} // namespace sarvik
