// Scoring without any window: decoders, keys, norm lookups, second order, and the data module's storage.
#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "QuindarFixture.h"
#include "ShellFixture.h"

#include "Database.h"
#include "Errors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace quindar;
using quindar::test::ContentTables;
using quindar::test::plainContent;
using quindar::test::writeContent;

namespace {

// Shorthand for EncodeRawScores, so the round-trip check reads as encode, then DecodeRawScores.
QString joined(const RawScores& r)
{
    return EncodeRawScores(r);
}

// Builds a Stens with every factor set to one value: allStens(5) feeds the weighted sums 65, 35,
// 30 and 40, and allStens(7) is what stored raw scores of 20 become under plainContent's bands.
Stens allStens(int value)
{
    Stens s;
    s.fill(value);
    return s;
}

// A temporary program folder with a content database of the given tables.
struct ModuleFolder {
    // Members are constructed before the constructor body runs, so the temporary program folder
    // already exists when writeContent fills its content database.
    explicit ModuleFolder(const ContentTables& tables) { writeContent(tables); }
    // Lives as long as the ModuleFolder, so each test's TQuindar_Data opens the content written
    // for that test.
    dovrel::test::TempProgramFolder folder;
};

} // namespace

// Fields are numbered from 1. A field past the last one, between two adjacent delimiters or before
// a leading delimiter comes back empty. Text with no delimiter is all of field 1.
TEST(ExtractDelimitedField, EveryDelimiterSeparates)
{
    struct Case {
        int n;
        const char* text;
        const char* field;
    };
    // Traced: "12-5-7" has three fields, so field 4 is empty. "12--7" has an empty field 2 and
    // finds "7" at field 3. "1-2-" ends with a delimiter, which gives an empty field 3.
    const Case cases[] = {
        {1, "12-5-7", "12"}, {2, "12-5-7", "5"}, {3, "12-5-7", "7"}, {4, "12-5-7", ""},
        {2, "12--7", ""},    {3, "12--7", "7"},  {1, "-5", ""},      {2, "-5", "5"},
        {1, "", ""},         {1, "abc", "abc"},  {2, "1-2-", "2"},   {3, "1-2-", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractDelimitedField(c.n, QString::fromUtf8(c.text), QStringLiteral("-")),
                  QString::fromUtf8(c.field))
            << c.n << " of " << c.text;
    // The delimiter argument is a set of characters, any one of which separates: ";" and "," split
    // "a;b,c" into a, b and c.
    EXPECT_EQ(ExtractDelimitedField(2, QStringLiteral("a;b,c"), QStringLiteral(";,")), QStringLiteral("b"));
}

// A field's position in the string is its scale index: field 7 lands in r[6], and its neighbours
// keep their own values.
TEST(DecodeRawScores, EighteenFieldsInScaleOrder)
{
    // Eighteen zero fields decode to a value-initialized RawScores, which is all zeros.
    const QString zeros = QStringList(18, QStringLiteral("0")).join(QLatin1Char('-'));
    EXPECT_EQ(DecodeRawScores(zeros), RawScores{});

    QStringList fields(18, QStringLiteral("3"));
    // 26 is accepted here, while the corrupt cases below refuse 27.
    fields[6] = QStringLiteral("26");
    const RawScores r = DecodeRawScores(fields.join(QLatin1Char('-')));
    EXPECT_EQ(r[6], 26);
    EXPECT_EQ(r[5], 3);
    EXPECT_EQ(r[17], 3);

    RawScores ordered;
    for (int i = 0; i < 18; ++i)
        ordered[i] = i + 1;
    // Encoding joins the 18 values with "-" and adds no trailing separator, and decoding gives the
    // same array back.
    EXPECT_EQ(joined(ordered), QStringLiteral("1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17-18"));
    EXPECT_EQ(DecodeRawScores(joined(ordered)), ordered);
}

TEST(DecodeRawScores, CorruptStringsAreReportedNotScored)
{
    const QString good = QStringList(18, QStringLiteral("5")).join(QLatin1Char('-'));
    // Each entry differs from the valid eighteen fives by one edit, so the refusal comes from that
    // edit alone.
    const QString corrupt[] = {
        QString(),                                         // nothing stored
        QStringList(17, QStringLiteral("5")).join('-'),    // a field missing at the end
        QString(good).replace(1, 1, QStringLiteral("--")), // "5--5...": adjacent "-" enclose an empty field
        QString(good).replace(0, 1, QStringLiteral("x")),  // not a number
        QString(good).replace(0, 1, QStringLiteral("27")), // above the largest raw score
        QString(good).replace(0, 1, QStringLiteral("-1")), // "-" separates: an empty first field
    };
    for (const QString& s : corrupt) {
        try {
            DecodeRawScores(s);
            // Returning normally counts as a failure. Only a DataFormatError whose message has the
            // stored-raw-scores prefix passes.
            ADD_FAILURE() << "accepted: " << s.toStdString();
        } catch (const dovrel::DataFormatError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Сохранённые сырые баллы"))) << e.message().toStdString();
        }
    }
}

TEST(DecodeAnswers, ReadsExactlyTheFirst187Characters)
{
    QString s(187, QLatin1Char('2'));
    s[0] = QLatin1Char('1');
    s[186] = QLatin1Char('3');
    // The "x9" after the 187th character is not taken as answers and raises no error. A NUL in
    // that tail is still refused in the next test.
    const Answers a = DecodeAnswers(s + QStringLiteral("x9"));
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a[186], 3);

    // A shorter string (content with fewer statements) leaves the rest unanswered and is not read past its end.
    const Answers shortOne = DecodeAnswers(QStringLiteral("31"));
    EXPECT_EQ(shortOne[0], 3);
    EXPECT_EQ(shortOne[1], 1);
    EXPECT_EQ(shortOne[2], 0);
    EXPECT_EQ(shortOne[186], 0);
}

TEST(DecodeAnswers, AnythingButZeroToThreeIsCorrupt)
{
    // A letter, a digit above 3, a space and a dash are each refused at the third character, and
    // the message names statement 3, counting from 1.
    for (const char* bad : {"12x", "124", "12 ", "12-"}) {
        try {
            DecodeAnswers(QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const dovrel::DataFormatError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("утверждения 3"))) << e.message().toStdString();
        }
    }
}

TEST(DecodeAnswers, ANulOrUnreadableByteAnywhereIsCorrupt)
{
    const QString ones(187, QLatin1Char('1'));
    // The NUL at index 10 is reported as statement 11 and quoted as the replacement character. A
    // NUL right after the 187th answer is refused with its own wording.
    const struct {
        QString stored;
        const char* said;
    } cases[] = {
        {ones.left(10) + QChar(0) + ones.mid(11), "утверждения 11 стоит «�»"}, // once read as ten answers
        {ones.left(10) + QChar(QChar::ReplacementCharacter) + ones.mid(11), "утверждения 11"},
        {ones + QChar(0), "после ответа на утверждение 187"}, // past the items, read no further
    };
    for (const auto& c : cases) {
        try {
            DecodeAnswers(c.stored);
            ADD_FAILURE() << "accepted: " << c.said;
        } catch (const dovrel::DataFormatError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.said))) << e.message().toStdString();
        }
    }
    const QString raw = QStringList(18, QStringLiteral("5")).join(QLatin1Char('-'));
    // The NUL rule holds for raw scores too, whether the NUL is glued onto field 18 or comes after
    // a further separator.
    EXPECT_THROW(DecodeRawScores(raw + QChar(0)), dovrel::DataFormatError);
    EXPECT_THROW(DecodeRawScores(raw + QStringLiteral("-") + QChar(0)), dovrel::DataFormatError) << "past field 18";
    // A huge damaged field is quoted, not copied whole into the message.
    try {
        // 1 << 20 is 1048576 characters in a single field. A message under 300 characters can hold
        // only part of it.
        DecodeRawScores(QString(1 << 20, QLatin1Char('7')));
        ADD_FAILURE() << "accepted";
    } catch (const dovrel::DataFormatError& e) {
        EXPECT_LT(e.message().size(), 300);
    }
}

// Each KeyRow reads as item, factor, then two answer values. An answer equal to the third value
// earns 2, one equal to the fourth earns 1, and one matching neither earns 0. The factor picks
// raw[factor - 1], as the expected totals show.
TEST(ComputeRawScores, KeyRules)
{
    Answers a{};
    a[0] = 1; // item 1
    a[1] = 2; // item 2
    a[2] = 3; // item 3
    // item 4 unanswered
    const std::vector<KeyRow> keys = {
        {1, 1, 1, 2},  // A: answer 1 earns 2
        {2, 1, 3, 2},  // A: answer 2 earns 1
        {3, 1, 1, 2},  // A: answer 3 earns nothing
        {4, 3, 0, 0},  // C: an unanswered item scores nothing even against a key of 0
        {1, 0, 1, 1},  // Factor 0: ignored whatever it holds
        {2, 17, 2, 2}, // MD: Ball_two is tested first, equal numbers give 2
        {3, 18, 3, 1}, // FB: the same item scores a second scale
        {1, 2, 0, 1},  // B: one point for the right alternative
    };
    // Traced: A gets 2 + 1 + 0 = 3 from items 1 to 3, B gets 1 from item 1, and MD and FB get 2
    // each. The C row adds nothing, and the factor-0 row is dropped.
    RawScores expected{};
    expected[0] = 3;
    expected[1] = 1;
    expected[16] = 2;
    expected[17] = 2;
    EXPECT_EQ(ComputeRawScores(a, keys), expected);
}

TEST(ComputeRawScores, KeysOutsideTheItemsAndScalesTouchNothing)
{
    Answers a;
    a.fill(1);
    // Items must lie in 1..187 and factors in 1..18. The first five rows fall outside and change
    // nothing. {187, 18, 1, 1} matches answer 1 on its third value and puts 2 into FB, which is
    // raw[17].
    const std::vector<KeyRow> keys = {{0, 1, 1, 1},  {188, 1, 1, 1}, {-5, 1, 1, 1},
                                      {5, 19, 1, 1}, {5, -1, 1, 1},  {187, 18, 1, 1}};
    RawScores expected{};
    expected[17] = 2;
    EXPECT_EQ(ComputeRawScores(a, keys), expected);
}

TEST(ComputeSecondOrder, TheWeightedSums)
{
    // With every sten at 5 the four sums are 65, 35, 30 and 40. A sum can go negative, as the -14
    // below shows.
    EXPECT_EQ(ComputeSecondOrder(allStens(5)), (SecondSums{65, 35, 30, 40}));
    Stens s{};
    s[0] = 1;   // A
    s[4] = 1;   // F
    s[6] = 1;   // H
    s[13] = 10; // Q2
    EXPECT_EQ(ComputeSecondOrder(s)[0], -14);
    // B, I and N take no part.
    Stens others{};
    others[1] = others[7] = others[10] = 10;
    EXPECT_EQ(ComputeSecondOrder(others), SecondSums{});
}

TEST(FindNormGroup, AgeEdgesAreInclusiveAndExactlyOneGroupCounts)
{
    // Age bounds are inclusive at both ends, and sex must match exactly. Group 3 ends at 40 and
    // group 4 starts there, so a 40-year-old woman falls in two groups.
    ContentTables t = plainContent();
    t.ages = {{1, QStringLiteral("М"), 16, 29},
              {2, QStringLiteral("М"), 30, 120},
              {3, QStringLiteral("Ж"), 16, 40},
              {4, QStringLiteral("Ж"), 40, 120}};
    ModuleFolder folder(t);
    TQuindar_Data data;
    struct Case {
        const char* sex;
        int age;
        int group;
    };
    const Case cases[] = {
        {"М", 16, 1},
        {"М", 29, 1},
        {"М", 30, 2},
        {"М", 120, 2},
        {"М", 15, 0},
        {"М", 121, 0},
        {"Ж", 39, 3},
        {"Ж", 40, 0}, // two groups overlap at 40
        {"", 30, 0},
        {"м", 30, 0},            // no sex, a sex code the norms do not know
        {"М' OR '1'='1", 30, 0}, // the sex code is a value, never part of the statement
    };
    for (const Case& c : cases) {
        // Starts at 0 because a refused lookup throws before the assignment, which leaves 0 to
        // compare with the expected group.
        int group = 0;
        const QString refusal =
            dovrel::test::scoringRefusal([&] { group = FindNormGroup(data, QString::fromUtf8(c.sex), c.age); });
        EXPECT_EQ(group, c.group) << c.sex << " " << c.age;
        // A found group comes with no refusal text. Every 0 case carries the same age-or-sex
        // refusal.
        EXPECT_EQ(refusal, c.group ? QString() : QStringLiteral("Не корректный возраст или пол!"));
    }
}

TEST(ComputeStens, BandEdgesAreInclusive)
{
    ContentTables t = plainContent();
    ModuleFolder folder(t);
    TQuindar_Data data;
    RawScores raw{};
    for (int i = 0; i < 16; ++i)
        raw[i] = (i % 2) ? 3 * (i % 8) + 2 : 3 * (i % 9); // the upper end of a band, or the lower end of another
    raw[16] = raw[17] = 99;                               // MD and FB have no stens
    Stens stens{};
    // Group 1 is the norm group looked up. Only the first 16 entries are given stens.
    ComputeStens(data, raw, 1, stens);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(stens[i], raw[i] / 3 + 1) << "factor " << i + 1;
}

TEST(ComputeStens, AMissingOrDoubledBandStopsAtItsFactor)
{
    ContentTables t = plainContent();
    // Removes group 1's factor-9 band that starts at 9, so a raw score of 10 on that factor has no
    // band.
    std::erase_if(t.norm, [](const auto& r) { return r.first == 1 && r.second.factor == 9 && r.second.markMin == 9; });
    // Adds a factor-12 band spanning 10 to 30 in group 2, so raw 10 matches two bands there.
    t.norm.push_back({2, Band{12, 10, 30, 10}}); // overlaps the bands of factor 12 in group 2
    ModuleFolder folder(t);
    TQuindar_Data data;
    RawScores raw;
    // A raw score of 10 on every factor hits the gap in group 1 and the overlap in group 2.
    raw.fill(10);
    Stens stens{};
    const auto refusal = [&](int group) {
        return dovrel::test::scoringRefusal([&] { ComputeStens(data, raw, group, stens); });
    };
    // Factors are handled in order, and the first one without exactly one band stops the rest:
    // factor 8 got 10 / 3 + 1 = 4, and factor 9 was left at 0.
    EXPECT_EQ(refusal(1), QStringLiteral("Невозможно определить значение стена 9"));
    EXPECT_EQ(stens[7], 4); // factors before 9 were set
    EXPECT_EQ(stens[8], 0);

    // Cleared so the group-2 run starts from zeros.
    stens = {};
    EXPECT_EQ(refusal(2), QStringLiteral("Невозможно определить значение стена 12"));

    // 12 lies in group 1's next band, so group 1 now scores without a refusal. Group 3 has no
    // bands at all, so factor 1 already fails there.
    raw.fill(12); // outside the gap and the overlap
    EXPECT_EQ(refusal(1), QString());
    EXPECT_EQ(refusal(3), QStringLiteral("Невозможно определить значение стена 1")); // a group without bands
}

TEST(ComputeSecondStens, NegativeSumsAndMissingBands)
{
    ContentTables t = plainContent();
    // Rows read as second-order index, lowest sum, highest sum and sten. The first row is a
    // one-value band at -14, and the fourth scale's band stops at 39.
    t.normSecond = {{1, -14, -14, 1}, {1, -13, 200, 6}, {2, -50, 200, 2}, {3, -50, 200, 3}, {4, -50, 39, 4}};
    ModuleFolder folder(t);
    TQuindar_Data data;
    SecondStens stens{};
    // -14 hits the one-value band, 35 and 30 hit their only bands, and 39 is the top of scale 4's
    // band.
    ComputeSecondStens(data, {-14, 35, 30, 39}, stens);
    EXPECT_EQ(stens, (SecondStens{1, 2, 3, 4}));
    // A sum of 40 on scale 4 lies past 39, so the fourth second-order sten is refused.
    EXPECT_EQ(dovrel::test::scoringRefusal([&] {
                  ComputeSecondStens(data, {65, 35, 30, 40}, stens);
              }),
              QStringLiteral("Невозможно определить значение стена 4"));
}

TEST(ScoreExaminee, AnswersWinOverStoredRawScores)
{
    ContentTables t = plainContent();
    // Items 1 and 2, both answered 1, give factor A 2 + 2 = 4. Item 3, answered 3, gives factor C
    // 2.
    t.keys = {{1, 1, 1, 2}, {2, 1, 1, 2}, {3, 3, 3, 2}};
    ModuleFolder folder(t);
    TQuindar_Data data;

    UserRow row;
    // Answers are present, so the stored raw scores of 20 are ignored.
    row.blankData = QStringLiteral("113") + QString(184, QLatin1Char('0'));
    row.ballsData = QStringList(18, QStringLiteral("20")).join('-');
    ExamineeScores scores;
    ScoreExaminee(data, row, QStringLiteral("Ж"), 30, true, scores);
    RawScores expected{};
    expected[0] = 4;
    expected[2] = 2;
    EXPECT_EQ(scores.raw, expected);
    // Stens follow raw / 3 + 1: A's 4 gives 2, and C's 2 gives 1.
    EXPECT_EQ(scores.stens[0], 2);
    EXPECT_EQ(scores.stens[2], 1);

    // Without answers the stored raw scores are decoded instead, giving 20 / 3 + 1 = 7 for each
    // factor.
    row.blankData.clear();
    ScoreExaminee(data, row, QStringLiteral("Ж"), 30, true, scores);
    EXPECT_EQ(scores.raw[0], 20);
    EXPECT_EQ(scores.stens, allStens(7));
    EXPECT_EQ(scores.second, (SecondStens{7, 3, 3, 7})); // sums 91, 49, 42, 56

    // Age 15 falls in no norm group, so the refusal comes from the group lookup.
    EXPECT_EQ(dovrel::test::scoringRefusal([&] { ScoreExaminee(data, row, QStringLiteral("Ж"), 15, true, scores); }),
              QStringLiteral("Не корректный возраст или пол!"));
}

TEST(ScoreExaminee, PrimaryOnlyNeedsNoSecondOrderNorms)
{
    ContentTables t = plainContent();
    // No second-order norms exist, which matters only when second order is asked for.
    t.normSecond.clear();
    ModuleFolder folder(t);
    TQuindar_Data data;
    UserRow row;
    row.ballsData = QStringList(18, QStringLiteral("4")).join('-');
    ExamineeScores scores;
    // false skips second order. A raw score of 4 gives sten 4 / 3 + 1 = 2.
    ScoreExaminee(data, row, QStringLiteral("М"), 40, false, scores);
    EXPECT_EQ(scores.stens, allStens(2));
    // Asking for second order stops at the first second-order sten, which has no band.
    EXPECT_EQ(dovrel::test::scoringRefusal([&] { ScoreExaminee(data, row, QStringLiteral("М"), 40, true, scores); }),
              QStringLiteral("Невозможно определить значение стена 1"));
}

TEST(QuindarData, StoringAnswersAndRawScoresKeepsTheOther)
{
    ModuleFolder folder(plainContent());
    TQuindar_Data data;
    // An id never stored gives an empty optional.
    EXPECT_FALSE(data.findUser(7).has_value());

    // Storing raw scores creates the row with empty answers.
    data.storeRawScores(7, QStringLiteral("raw"));
    auto row = data.findUser(7);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->blankData, QString());
    EXPECT_EQ(row->ballsData, QStringLiteral("raw"));

    // Storing answers also sets the form, and leaves the raw scores as they were.
    data.storeAnswers(7, QStringLiteral("123"), 1);
    row = data.findUser(7);
    EXPECT_EQ(row->blankData, QStringLiteral("123"));
    EXPECT_EQ(row->ballsData, QStringLiteral("raw"));
    EXPECT_EQ(row->typeForm, 1);

    // Each store touches only its own column. Storing answers for a new id 8 leaves that row's raw
    // scores empty.
    data.storeRawScores(7, QStringLiteral("raw2"));
    data.storeAnswers(8, QStringLiteral("321"), 0);
    row = data.findUser(7);
    EXPECT_EQ(row->blankData, QStringLiteral("123"));
    EXPECT_EQ(row->ballsData, QStringLiteral("raw2"));
    EXPECT_EQ(row->typeForm, 1);
    EXPECT_EQ(data.findUser(8)->ballsData, QString());
}

TEST(QuindarData, TheAnswerTableIsVersionedAndContentIsReadOnly)
{
    // Each block ends its objects before the next block opens the same database.
    ModuleFolder folder(plainContent());
    {
        // Constructing the data module creates the answer table when it is absent.
        TQuindar_Data made;
    }
    {
        const auto db = dovrel::test::openAnswers(QStringLiteral("Quindar"));
        // A new answer database carries user version 1.
        EXPECT_EQ(db->userVersion(), 1);
        // Compared without regard to case: a server folds the names declared without quotes to lower case.
        EXPECT_EQ(db->columns(QStringLiteral("User")).join(',').toLower(),
                  QStringLiteral("user_id,blank_data,balls_data,typeform"));
    }
    {
        TQuindar_Data data;
        // Content is read per form: form 1 has three statements in plainContent, and form 0 has
        // its own text.
        EXPECT_EQ(data.questions(1).size(), 3u);
        EXPECT_EQ(data.questions(1)[0].statement, QStringLiteral("Утверждение 1 (B)"));
        EXPECT_EQ(data.questions(0)[2].answers[2], QStringLiteral("3.3 A"));
    }
    {
        // With the user version at 2, the next construction throws DbError.
        dovrel::test::openAnswers(QStringLiteral("Quindar"))->setUserVersion(2);
    }
    EXPECT_THROW(TQuindar_Data{}, dovrel::DbError);
}

TEST(QuindarData, InstalledTheAnswersGoToTheDataFolderAndTheContentComesFromTheProgram)
{
    // Skipped on a server run, where the answers are not kept in a file.
    if (dovrel::test::serverRun())
        GTEST_SKIP() << "on a server the answers are in the module's schema";
    dovrel::test::TempProgramFolder folder;
    const dovrel::test::InstalledProgram installed(folder);
    writeContent(plainContent());
    // Prepared first, so the answer database can be created under the data folder.
    ASSERT_TRUE(dovrel::prepareDataFolder());
    {
        TQuindar_Data data;
        data.storeRawScores(7, QStringLiteral("raw"));
        EXPECT_EQ(data.questions(1).size(), 3u);
    }
    // The answers land in the data folder's DB/Quindar/user.db, and the program folder gets no
    // such file, although the content is still read from it.
    EXPECT_TRUE(QFile::exists(installed.dataFolder() + QStringLiteral("/DB/Quindar/user.db")));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("DB/Quindar/user.db"))));
}

TEST(QuindarData, MissingContentIsAnEngineError)
{
    dovrel::test::TempProgramFolder folder;
    // The module folder exists but holds no content database, so construction refuses with
    // DbError.
    QDir().mkpath(TQuindar_Data::moduleFolder());
    EXPECT_THROW(TQuindar_Data{}, dovrel::DbError);
}
