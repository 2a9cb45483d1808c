// Scoring, the answer table and the answer-sheet logic, without any window.
#include "AnswerSheet.h"
#include "Calc_Unit.h"
#include "Data_Frm.h"
#include "Export_Unit.h"
#include "SarvikTestSupport.h"
#include "ShellFixture.h"
#include "ToExcel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sarvik;
using sarvik::test::SarvikFolder;

namespace {

// Tests use this both to store uniform raw scores and to compare against them.
Scores all(int v)
{
    Scores s;
    s.fill(v);
    return s;
}

// The fixture's norms: T = 100 * scale + Num for men, + 50 more for women (scale counted from 1).
Scores fixtureT(const Scores& values, bool women)
{
    Scores t{};
    for (int j = 0; j < ScaleCount; ++j)
        t[j] = 100 * (j + 1) + (women ? 50 : 0) + std::min(values[j], 40);
    return t;
}

} // namespace

TEST(SarvikRoundHalfUp, RoundsHalvesUpAndTruncatesTheRest)
{
    // Each pair is an input and its expected integer. 6.4999 checks that only a half or more
    // rounds up, and 0.0 and 7.0 check that whole numbers stay as they are.
    const std::pair<double, int> cases[] = {{3.5, 4}, {5.2, 5},    {2.6, 3}, {0.0, 0}, {0.5, 1},
                                            {7.0, 7}, {6.4999, 6}, {1.4, 1}, {2.8, 3}, {7.5, 8}};
    for (const auto& [x, expected] : cases)
        EXPECT_EQ(RoundHalfUp(x), expected) << x;
}

TEST(SarvikKCorrection, AddsTheShareOfKToFiveScales)
{
    // K, then the gains of Hs, Pd, Pt, Sc, Ma.
    const std::array<int, 6> cases[] = {
        {15, 8, 6, 15, 15, 3}, {7, 4, 3, 7, 7, 1}, {0, 0, 0, 0, 0, 0}, {13, 7, 5, 13, 13, 3}, {1, 1, 0, 1, 1, 0}};
    // Every other scale is held at 10, so each corrected scale's gain reads as its value minus 10.
    // For example, K = 15 gives Hs 18, Pd 16, Pt 25, Sc 25 and Ma 13.
    for (const auto& c : cases) {
        Scores raw = all(10);
        // Index 2 is K in the scale order L, F, K, Hs, D, Hy, Pd, Mf, Pa, Pt, Sc, Ma, Si, which
        // the indices checked below follow.
        raw[2] = c[0];
        const Scores v = KCorrected(raw);
        EXPECT_EQ(v[3] - 10, c[1]) << "Hs, K = " << c[0];
        EXPECT_EQ(v[6] - 10, c[2]) << "Pd, K = " << c[0];
        EXPECT_EQ(v[9] - 10, c[3]) << "Pt, K = " << c[0];
        EXPECT_EQ(v[10] - 10, c[4]) << "Sc, K = " << c[0];
        EXPECT_EQ(v[11] - 10, c[5]) << "Ma, K = " << c[0];
        // These indices are L, F, D, Hy, Mf, Pa and Si.
        for (int j : {0, 1, 4, 5, 7, 8, 12})
            EXPECT_EQ(v[j], 10) << ScaleNames[j] << " is never corrected";
        // K itself comes through exactly as stored.
        EXPECT_EQ(v[2], c[0]);
    }
}

TEST(SarvikAnswerTable, CreatedOnFirstUseWithItsSixteenColumns)
{
    // Constructing the data module alone creates the table. The inner block ends the module's life
    // before the database is reopened read-only.
    SarvikFolder folder;
    {
        TSarvik_Data data;
    }
    const auto db = dovrel::test::openAnswers(QStringLiteral("Sarvik"), dovrel::Connection::Mode::ReadOnly);
    // Compared without regard to case: a server folds the names declared without quotes to lower case.
    EXPECT_EQ(db->columns(QStringLiteral("user")).join(',').toLower(),
              QStringLiteral("manid,answer,notend,l,f,k,hs,d,hy,pd,mf,pa,pt,sc,ma,si"));
    // Schema version 1 is the mark the data module leaves on a database it creates.
    EXPECT_EQ(db->userVersion(), 1);
}

TEST(SarvikAnswerTable, ADatabaseOfANewerVersionIsRefusedUntouched)
{
    SarvikFolder folder;
    // The answer database is marked with schema version 2 before the data module ever opens it.
    dovrel::test::openAnswers(QStringLiteral("Sarvik"), dovrel::Connection::Mode::Create)->setUserVersion(2);
    try {
        TSarvik_Data data;
        FAIL() << "the data module opened a database of a newer program";
    } catch (const dovrel::DbError& e) {
        // The shell's words for the same refusal.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\" создана более новой версией программы (версия схемы 2).")))
            << e.what();
    }
    // After the refusal the database has no user table and still carries version 2, so the module
    // neither created nor re-marked anything.
    const auto db = dovrel::test::openAnswers(QStringLiteral("Sarvik"), dovrel::Connection::Mode::ReadOnly);
    EXPECT_FALSE(db->tableExists(QStringLiteral("user")));
    EXPECT_EQ(db->userVersion(), 2);
}

TEST(SarvikAnswerTable, MissingModuleFolderStopsTheModule)
{
    dovrel::test::TempProgramFolder folder; // DB/ without Sarvik/
    try {
        TSarvik_Data data;
        FAIL() << "the data module opened without its folder";
    } catch (const dovrel::FolderMissing& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не могу открыть базу данных! Не существует папки \\DB\\Sarvik\\!"));
    }
    // The refused module must not create the missing folder either.
    EXPECT_FALSE(QDir(folder.file(QStringLiteral("DB/Sarvik"))).exists());
}

TEST(SarvikAnswerTable, InstalledTheAnswersGoToTheDataFolderAndTheContentComesFromTheProgram)
{
    if (dovrel::test::serverRun())
        GTEST_SKIP() << "on a server the answers are in the module's schema";
    SarvikFolder folder;
    // With the program marked installed, the answers go to a separate data folder, while itemCount
    // of 6 shows the content still comes from the program folder's content.db.
    const dovrel::test::InstalledProgram installed(folder.folder);
    ASSERT_TRUE(dovrel::prepareDataFolder());
    {
        TSarvik_Data data;
        data.storeTypedScores(7, all(3));
        EXPECT_TRUE(data.findUser(7));
        EXPECT_EQ(data.itemCount(), 6);
    }
    EXPECT_TRUE(QFile::exists(installed.dataFolder() + QStringLiteral("/DB/Sarvik/user.db")));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("DB/Sarvik/user.db"))));
}

TEST(SarvikAnswerTable, WritesKeepWhatTheyDoNotSet)
{
    SarvikFolder folder;
    TSarvik_Data data;
    // No row exists before the first write.
    EXPECT_FALSE(data.findUser(7));

    // storeTypedScores on a missing row creates it, with an empty answer and notEnd true.
    data.storeTypedScores(7, all(3));
    auto row = data.findUser(7);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->answer, QString()); // a new row gets an empty answer string
    EXPECT_TRUE(row->notEnd);
    EXPECT_EQ(row->raw, all(3));

    // storeAnswers replaces the answer and notEnd, and leaves the raw-score columns as they were.
    data.storeAnswers(7, QStringLiteral("+-"), false);
    row = data.findUser(7);
    EXPECT_EQ(row->answer, QStringLiteral("+-"));
    EXPECT_FALSE(row->notEnd);
    EXPECT_EQ(row->raw, all(3)) << "an interrupted administration leaves the raw scores";

    // A row first created by storeAnswers has no raw scores written, and these read back as zeros.
    data.storeAnswers(8, QString(), false);
    EXPECT_EQ(data.findUser(8)->raw, all(0)) << "empty raw-score columns read as 0";
}

TEST(SarvikAnswerTable, DamagedStoredValuesAreToldAndNeverScored)
{
    // Values of the wrong type or with a NUL inside, as another program can leave them in a file; a server's typed
    // columns refuse them.
    if (dovrel::test::serverRun())
        GTEST_SKIP() << "a server stores no such damage";
    SarvikFolder folder;
    TSarvik_Data data;
    const struct {
        const char* column;
        const char* value;
        const char* fault;
    } cases[] = {
        {"K", "'abc'", "по шкале K — «abc»"},      // once read as 0
        {"K", "3.9", "«3.9»"},                     // once 3
        {"K", "1099511627776", "«1099511627776»"}, // 2^40: once 0, the low half of it
        {"K", "2147483600", "«2147483600»"},       // once an overflow in the K-correction
        {"Hs", "-1", "по шкале Hs — «-1»"},
        {"NotEnd", "'x'", "завершении тестирования"},
        {"Answer", "CAST(x'2B002D' AS TEXT)", "утверждения 2 стоит «�»"}, // "+", a NUL, "-"
        {"Answer", "'+-x'", "утверждения 3 стоит «x»"},                   // once counted as neither
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh row for examinee 1 (answers reset with notEnd true, every
        // raw score 5). Then exactly one column is overwritten with the case's SQL value.
        data.storeAnswers(1, QString(), true);
        data.storeTypedScores(1, all(5));
        dovrel::test::damageStoredValue(folder.file(QStringLiteral("DB/Sarvik/user.db")), QStringLiteral("user"),
                                        QString::fromLatin1(c.column), QStringLiteral("ManID"), 1,
                                        QString::fromLatin1(c.value));
        // The damage is recorded on the row rather than thrown. Answer damage goes in
        // answerDamage, damage to any other column in scoreDamage, and the other field stays
        // empty.
        const std::optional<UserRow> row = data.findUser(1);
        ASSERT_TRUE(row) << "the entry windows still get the row, to replace it";
        const bool answers = QByteArray(c.column) == "Answer";
        const QString& damage = answers ? row->answerDamage : row->scoreDamage;
        EXPECT_TRUE(damage.contains(QString::fromUtf8(c.fault))) << damage.toStdString();
        EXPECT_TRUE((answers ? row->scoreDamage : row->answerDamage).isEmpty());
        // Scoring the answers, or converting the scores, must then throw DataFormatError whose
        // text equals the row's damage field.
        try {
            if (answers)
                ScoreAnswers(data, 1);
            else
                ConvertToTScores(data, 1, QStringLiteral("М"));
            ADD_FAILURE() << c.column << " = " << c.value << ": used";
        } catch (const dovrel::DataFormatError& e) {
            EXPECT_EQ(e.message(), damage);
        }
    }
}

TEST(SarvikAllExaminees, DamagedStoredValuesStopTheListNamingTheExaminee)
{
    // Values of the wrong type or with a NUL inside, as another program can leave them in a file; a server's typed
    // columns refuse them.
    if (dovrel::test::serverRun())
        GTEST_SKIP() << "a server stores no such damage";
    SarvikFolder folder;
    dovrel::test::createShellDatabase();
    const int db = dovrel::test::addExamineeDatabase(QStringLiteral("Клиника"));
    const struct {
        const char* column;
        const char* value;
        const char* fault;
    } cases[] = {
        {"AGE", "'abc'", "Возраст тестируемого «Орлова Мария» в базе данных повреждён: «abc»"}, // once 0
        {"AGE", "30.7", "«30.7»"},                                                              // once 30
        {"SEX", "CAST(x'D09C00D096' AS TEXT)", "Пол тестируемого «Орлова Мария»"},              // once "М"
        {"K", "'abc'", "Тестируемый «Орлова Мария»: Сохранённые сырые баллы"},
    };
    for (const auto& c : cases) {
        // A new examinee is added for each case, so each case meets only its own damage.
        const int id = dovrel::test::addExaminee({db, QStringLiteral("Орлова Мария"), 29, QStringLiteral("Ж"), {}, {}});
        TSarvik_Data data;
        data.storeTypedScores(id, all(5));
        // Damage to K goes into the module's answer file; the other columns are damaged in the
        // shell's examinee table.
        if (QByteArray(c.column) == "K")
            dovrel::test::damageStoredValue(folder.file(QStringLiteral("DB/Sarvik/user.db")), QStringLiteral("user"),
                                            QStringLiteral("K"), QStringLiteral("ManID"), id,
                                            QString::fromLatin1(c.value));
        else
            dovrel::test::damageExaminee(id, QString::fromLatin1(c.column), QString::fromLatin1(c.value));
        dovrel::ToExcel excel;
        excel.connect();
        try {
            BuildAllExaminees(excel, data, db, QStringLiteral("Клиника"));
            ADD_FAILURE() << c.column << " = " << c.value << ": listed";
        } catch (const dovrel::DataFormatError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fault))) << e.what();
        }
        // Setting ID_DBUSER to 0 takes this examinee out of database db, so the next case's list
        // does not stop on this one's damage.
        dovrel::test::damageExaminee(id, QStringLiteral("ID_DBUSER"), QStringLiteral("0")); // out of the way
    }
}

TEST(SarvikItems, KeysAreTheColumnsFromTheFourthOn)
{
    SarvikFolder folder;
    TSarvik_Data data;
    // The fixture has six statements, and items() is zero-based, so index 2 is the third
    // statement.
    ASSERT_EQ(data.itemCount(), 6);
    EXPECT_EQ(data.items()[2].questionM, QStringLiteral("Я часто бываю усталым без всякой причины."));
    EXPECT_EQ(data.items()[2].questionF, QStringLiteral("Я часто бываю усталой без всякой причины."));
    QStringList names;
    for (const KeyColumn& k : data.keys())
        names << k.name;
    // Mf has a separate men's and women's key column, which gives 14 key names for 13 scales.
    EXPECT_EQ(names, (QStringList{"L", "F", "K", "Hs", "D", "Hy", "Pd", "mMf", "fMf", "Pa", "Pt", "Sc", "Ma", "Si"}));
}

TEST(SarvikItems, KeyColumnNamingNoScaleIsReported)
{
    QTemporaryDir dir;
    // Xy names no scale. Compiling and constructing still succeed; the error appears only when
    // keys() is asked for.
    const QString content = test::writeContent(
        dir.path(), "NumQuestion:INTEGER:PK\tQuestionM:TEXT\tQuestionF:TEXT\tHs:TEXT\tXy:TEXT\n1\tа\tа\t+\t-\n");
    SarvikFolder folder(content);
    TSarvik_Data data;
    try {
        data.keys();
        FAIL() << "an unknown key column was accepted";
    } catch (const dovrel::DataFormatError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"Xy\""))) << e.what();
    }
}

TEST(SarvikItems, GapInTheNumberingIsReported)
{
    QTemporaryDir dir;
    // The statements are numbered 1 and 3, with no 2.
    const QString content = test::writeContent(
        dir.path(), "NumQuestion:INTEGER:PK\tQuestionM:TEXT\tQuestionF:TEXT\tHs:TEXT\n1\tа\tа\t+\n3\tб\tб\t+\n");
    SarvikFolder folder(content);
    TSarvik_Data data;
    EXPECT_THROW(data.items(), dovrel::DataFormatError);
}

TEST(SarvikScoring, EveryMatchingKeyAddsOnePoint)
{
    SarvikFolder folder;
    TSarvik_Data data;
    // Answers + - - + - + to the six fixture statements, for a man.
    const Scores expected = {1, 1, 1, 0, 1, 0, 1, 2, 1, 1, 2, 1, 1};
    // Each answer matching an item's key on a scale adds one point. Mf (index 7) is 2 here because
    // a man is scored on mMf only.
    EXPECT_EQ(CountRawScores(QStringLiteral("+--+-+"), data.keys(), QStringLiteral("М")), expected);
}

TEST(SarvikScoring, MasculinityKeysCountOnlyForTheirSex)
{
    SarvikFolder folder;
    TSarvik_Data data;
    struct Case {
        const char* answers;
        const char* sex;
        int mf;
    } cases[] = {
        {"+--+-+", "М", 2}, {"+--+-+", "Ж", 0}, {"-+++++", "Ж", 2}, {"-+++++", "М", 0},
        {"-+++++", "", 0},  {"+--+-+", "", 0},  {"+--+-+", "m", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountRawScores(QString::fromUtf8(c.answers), data.keys(), QString::fromUtf8(c.sex))[7], c.mf)
            << c.answers << " sex \"" << c.sex << "\"";
}

TEST(SarvikScoring, StoredAnswersAreCountedAndRecountedAlike)
{
    SarvikFolder folder;
    TSarvik_Data data;
    // ScoreAndStoreAnswers takes the sex from the data module's ExamineeSex.
    data.ExamineeSex = QStringLiteral("М");
    ScoreAndStoreAnswers(data, 5, QStringLiteral("+--+-+"));
    auto row = data.findUser(5);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->notEnd);
    EXPECT_EQ(row->answer, QStringLiteral("+--+-+"));
    const Scores first = row->raw;
    EXPECT_EQ(first, (Scores{1, 1, 1, 0, 1, 0, 1, 2, 1, 1, 2, 1, 1}));

    // Rescoring recomputes from the stored answer string, so the raw scores come out equal to the
    // first count.
    ScoreAnswers(data, 5);
    EXPECT_EQ(data.findUser(5)->raw, first) << "scoring again must not add to the old scores";
}

TEST(SarvikScoring, RefusedWithoutAnswersOrWithTheWrongCount)
{
    SarvikFolder folder;
    TSarvik_Data data;
    using dovrel::test::scoringRefusal;
    const QString noAnswers = ScoreRefusalText(ScoreRefusal::NoAnswers);
    const QString wrongCount = ScoreRefusalText(ScoreRefusal::WrongCount);
    // Examinee 1 has no row at all.
    EXPECT_EQ(scoringRefusal([&] { ScoreAnswers(data, 1); }), noAnswers);

    data.storeTypedScores(2, all(9)); // a row with an empty answer string
    EXPECT_EQ(scoringRefusal([&] { ScoreAnswers(data, 2); }), noAnswers);

    // Three answers against six statements gives the wrong-count refusal.
    data.storeAnswers(2, QStringLiteral("+-+"), false); // interrupted after three of six
    EXPECT_EQ(scoringRefusal([&] { ScoreAnswers(data, 2); }), wrongCount);
    EXPECT_EQ(data.findUser(2)->raw, all(9)) << "a refused scoring keeps the stored raw scores";

    // The length is checked before anything is written, so examinee 3 gets no row.
    EXPECT_EQ(scoringRefusal([&] { ScoreAndStoreAnswers(data, 3, QStringLiteral("+-+")); }), wrongCount);
    EXPECT_FALSE(data.findUser(3)) << "nothing is stored for a string of the wrong length";

    EXPECT_EQ(wrongCount, QStringLiteral("Количество ответов не совпадает с количеством утверждений. Завершите процесс "
                                         "тестирования."));
    EXPECT_EQ(noAnswers,
              QStringLiteral("Данные по тестируемому не получены. Проведите процесс тестирования или введите данные "
                             "тестирования."));
}

TEST(SarvikTScores, NormTableOfTheSexWithKCorrection)
{
    SarvikFolder folder;
    TSarvik_Data data;
    Scores raw = {2, 5, 15, 4, 20, 11, 9, 30, 3, 6, 1, 8, 12};
    data.storeTypedScores(1, raw);
    // K = 15 adds 8 to Hs, 6 to Pd, 15 to Pt and Sc, and 3 to Ma. For example, Hs 4 becomes 12,
    // which gives T 412 for a man and 462 for a woman.
    const Scores corrected = {2, 5, 15, 4 + 8, 20, 11, 9 + 6, 30, 3, 6 + 15, 1 + 15, 8 + 3, 12};

    EXPECT_EQ(ConvertToTScores(data, 1, QStringLiteral("М")), fixtureT(corrected, false));
    EXPECT_EQ(ConvertToTScores(data, 1, QStringLiteral("Ж")), fixtureT(corrected, true));
    EXPECT_EQ(ConvertToTScores(data, 1, QString()), fixtureT(corrected, true)) << "no sex: the women's norms";
    // An examinee with no row converts to an empty optional.
    EXPECT_FALSE(ConvertToTScores(data, 99, QStringLiteral("М")));
}

TEST(SarvikTScores, ScoreAboveTheLastRowTakesTheLastRow)
{
    SarvikFolder folder;
    TSarvik_Data data;
    Scores raw = all(40);
    raw[0] = 41; // one above the last Num
    raw[1] = 99;
    raw[2] = 0;   // K = 0: nothing corrected
    raw[10] = 39; // Sc stays inside the table
    data.storeTypedScores(1, raw);
    const Scores t = *ConvertToTScores(data, 1, QStringLiteral("М"));
    // L at 41 and F at 99 both read the Num 40 row (100 + 40 and 200 + 40). Sc at 39 reads its own
    // row, 1100 + 39. With K = 0 nothing is corrected.
    EXPECT_EQ(t[0], 140);
    EXPECT_EQ(t[1], 240);
    EXPECT_EQ(t[10], 1139);
}

TEST(SarvikAnswerSheetKeys, MapToAnswersAndMoveOn)
{
    const std::pair<char, char> cases[] = {{'+', '+'}, {'1', '+'}, {'=', '+'}, {'-', '-'}, {'2', '-'}};
    for (const auto& [key, answer] : cases) {
        AnswerSheet sheet;
        // Column 30 is the last of a row, so moving on wraps to row 4, column 1.
        sheet.moveTo(3, 30);
        // type returns true only when it beeps.
        EXPECT_FALSE(sheet.type(QLatin1Char(key)));
        EXPECT_EQ(sheet.cell(3, 30), QLatin1Char(answer)) << key;
        EXPECT_EQ(sheet.row(), 4) << "from the last column to the first of the next row";
        EXPECT_EQ(sheet.column(), 1);
    }
}

TEST(SarvikAnswerSheetKeys, AnyOtherKeyEmptiesTheCellAndStays)
{
    // '3' and '0' are refused, although '1' and '2' are answers.
    for (char key : {'a', ' ', '\b', '3', '0', '*'}) {
        AnswerSheet sheet;
        sheet.fill(QStringLiteral("+-+"));
        sheet.moveTo(1, 2);
        EXPECT_FALSE(sheet.type(QLatin1Char(key)));
        // A null character is an empty cell. The cursor stays on it, and its neighbours are
        // untouched.
        EXPECT_TRUE(sheet.cell(1, 2).isNull()) << int(key);
        EXPECT_EQ(sheet.cell(1, 1), QLatin1Char('+'));
        EXPECT_EQ(sheet.cell(1, 3), QLatin1Char('+'));
        EXPECT_EQ(sheet.column(), 2);
    }
}

TEST(SarvikAnswerSheetKeys, DeadCellsTakeNothingButTheCursorMovesAndBeepsAtTheEnd)
{
    AnswerSheet sheet;
    // Row 19 takes input only up to column 26. Its last four cells, 27 to 30, are dead.
    EXPECT_TRUE(AnswerSheet::acceptsInput(19, 26));
    EXPECT_FALSE(AnswerSheet::acceptsInput(19, 27));
    sheet.moveTo(19, 26);
    EXPECT_FALSE(sheet.type(QLatin1Char('+')));
    EXPECT_EQ(sheet.cell(19, 26), QLatin1Char('+'));
    // Typing on a dead cell stores nothing but still advances the cursor.
    for (int c = 27; c <= 29; ++c) {
        EXPECT_FALSE(sheet.type(QLatin1Char('+'))) << c;
        EXPECT_TRUE(sheet.cell(19, c).isNull()) << c;
        EXPECT_EQ(sheet.column(), c + 1);
    }
    // At (19, 30) the cursor cannot advance, so type beeps and stays put.
    EXPECT_TRUE(sheet.type(QLatin1Char('-'))) << "the last cell beeps";
    EXPECT_TRUE(sheet.cell(19, 30).isNull());
    EXPECT_EQ(sheet.row(), 19);
    EXPECT_EQ(sheet.column(), 30);
}

TEST(SarvikAnswerSheetKeys, FullInventoryNeedsEveryCellButTheLastFour)
{
    AnswerSheet sheet;
    // Every third key, starting with the first, is '2' (minus) and the rest are '1' (plus), so the
    // answers begin "-++-".
    for (int i = 0; i < AnswerSheet::Capacity; ++i)
        sheet.type(i % 3 ? QLatin1Char('1') : QLatin1Char('2'));
    // 19 rows of 30 cells make 570, and without the four dead cells 566 items fit.
    const auto answers = sheet.answers(566);
    ASSERT_TRUE(answers);
    EXPECT_EQ(answers->size(), 566);
    EXPECT_EQ(answers->left(4), QStringLiteral("-++-"));

    // Blanking cell (12, 7) fails the full count. A count ending just before that cell's item
    // number never looks at it.
    sheet.moveTo(12, 7);
    sheet.type(QLatin1Char(' '));
    EXPECT_FALSE(sheet.answers(566)) << "an empty cell among the items";
    EXPECT_TRUE(sheet.answers(AnswerSheet::itemAt(12, 7) - 1)) << "cells after the last item are not looked at";

    AnswerSheet full;
    full.fill(QString(570, QLatin1Char('+')));
    // Even with all 570 cells filled, 567 items cannot be read, because the dead cells are never
    // counted.
    EXPECT_FALSE(full.answers(567)) << "a 567th item can never be entered";
}
