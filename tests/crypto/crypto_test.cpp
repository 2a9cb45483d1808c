/*
 * Tests the data-protection layer, in which each stored field value is encrypted under an
 * examinee's data key and bound to its place: store, table, column and row. The data key is kept
 * wrapped by a database key for that examinee's row. The database key sits in a key record that
 * opens with a password and, optionally, a recovery code. Fixed vectors pin the stored formats,
 * tampered inputs must be refused as damage, and a key loan hands a copy of a key to a module
 * through an application property.
 */
#include "DataProtection.h"

#include <QCoreApplication>

#include <sodium.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <type_traits>

using namespace dovrel;

namespace {
// The cheapest Argon2id: these tests are about the envelope, not the cost (bench/crypto measures that).
const KdfLimits Fast{1, 8};

// Fills a key with consecutive bytes starting at first, wrapping past 255, so that the stored
// vectors can be checked against a known key; 0x80 gives 0x80, 0x81 and so on.
SecureKey keyOfBytes(unsigned char first)
{
    unsigned char bytes[SecureKey::Size];
    for (unsigned i = 0; i < SecureKey::Size; ++i)
        bytes[i] = static_cast<unsigned char>(first + i);
    return SecureKey::copyOf(bytes);
}

// Every part of this place enters the encryption, so reading the value with any one part changed
// must fail.
const FieldPlace Fio{QStringLiteral("Dovrel"), QStringLiteral("USER"), QStringLiteral("FIO"), 17};
const QString Name = QStringLiteral("Иванова Анна Петровна");

// Works on a copy, so Fio itself stays unchanged while each test makes a variant of it.
FieldPlace with(FieldPlace p, const std::function<void(FieldPlace&)>& change)
{
    change(p);
    return p;
}

// Drops a prefix of the given length (5 for "$dv1$", 7 for "$dvkr1$") and decodes the rest as
// URL-safe base64.
QByteArray base64(QStringView text, qsizetype prefix)
{
    return QByteArray::fromBase64(text.mid(prefix).toLatin1(), QByteArray::Base64UrlEncoding);
}
// Encodes bytes as URL-safe base64 without padding and puts the prefix back, turning altered bytes
// into a stored value again.
QString unbase64(const QByteArray& bytes, const char* prefix)
{
    return QLatin1String(prefix) +
           QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

// A key can be neither copied nor silently turned into bytes or text; the only copy is an explicit
// copyOf.
static_assert(!std::is_copy_constructible_v<SecureKey> && !std::is_copy_assignable_v<SecureKey>);
static_assert(!std::is_convertible_v<SecureKey, QByteArray> && !std::is_convertible_v<SecureKey, QString>);

// Random keys differ, equality compares contents, and a moved-from key is null.
TEST(SecureKey, RandomMovesAndComparesByValue)
{
    SecureKey a = SecureKey::random();
    SecureKey b = SecureKey::random();
    EXPECT_FALSE(a == b);
    const SecureKey copy = SecureKey::copyOf(a.data());
    EXPECT_TRUE(copy == a);
    SecureKey moved = std::move(a);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(moved == copy);
    b = std::move(moved);
    EXPECT_TRUE(b == copy);
    EXPECT_FALSE(b == SecureKey());
    // randomize must refill the key's own memory rather than move it elsewhere.
    const unsigned char* memory = b.data();
    b.randomize();
    EXPECT_EQ(b.data(), memory);
    EXPECT_FALSE(b == copy);
}

// Values written by this format's first version must stay readable: these were computed outside this code, from the
// layout in FieldCipher.h and KeyRecord.h, with fixed keys, nonces and salts.
TEST(StoredFormat, FixedVectorsStayReadable)
{
    // Keys built from fixed bytes must still decrypt the stored text and number, and unwrap row
    // 17's examinee key.
    const SecureKey dataKey = keyOfBytes(0x00);
    EXPECT_EQ(decryptText(dataKey, Fio,
                          u"$dv1$QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZXBKHVwgBQqatfSlcMfyxFQgJqEBSuieO6uq4t8NiG8hDGR9LchS9Uo"
                          u"H-y9EwK2trxO0-h3MeurJ_PI9B-uHPvrw"),
              Name);
    EXPECT_EQ(decryptNumber(dataKey, with(Fio, [](FieldPlace& p) { p.column = QStringLiteral("AGE"); }),
                            u"$dv1$QEFCQ0RFRkdISUpLTE1OT1BRUlNUVVZX5w6FcNDgeRaP9Ie-r5xlkulXZaAF4tL4UfGwxdnsSfs"),
              37);
    const SecureKey databaseKey = keyOfBytes(0x80);
    EXPECT_TRUE(unwrapExamineeKey(databaseKey, 17,
                                  u"$dv1$YGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ30QEQN7R4Sv3lk-mgWVNP_RojAMzj_96wsKtaCb_jbvEW"
                                  u"CsgtgJ1X1Q5C6jXSbORt") == dataKey);

    // A record for database 5 must keep its Fast limits and recovery slot, and open with both the
    // password and the code.
    const KeyRecord record = KeyRecord::parse(
        u"$dvkr1$AQUAAAAAAAAAAgEBAAAACAAAAKChoqOkpaanqKmqq6ytrq_AwcLDxMXGx8jJysvMzc7P0NHS09TV1teFReZcNvdNjzcMwwc7zoI6G"
        u"C315gXeugpau03xNwQhEK864uRf_SsvLmKlC8LbLiUCAQAAAAgAAACwsbKztLW2t7i5uru8vb6_2Nna29zd3t_g4eLj5OXm5-jp6uvs7e7vE"
        u"AVwasazoLpSguCjjNcZfRwxcx2eVzQuHfVDc2q_jhyJrGN3ThVr0XQHYsSYVjAXL2QmcSuhdWff3X6s6Z0dpQ",
        5);
    EXPECT_EQ(record.passwordLimits(), Fast);
    EXPECT_TRUE(record.hasRecoveryCode());
    EXPECT_TRUE(record.open(QStringLiteral("Пароль-1")) == databaseKey);
    // Typed sloppily: lower case, spaces for hyphens, Cyrillic а, В, с and м for their Latin look-alikes.
    EXPECT_TRUE(record.openWithRecoveryCode(u"7k3m qx9h аВсd efgh jkмn pqrs tvs8") == databaseKey);
}

// Values round-trip, including empty and long ones. Encrypting the same value twice gives
// different output, and a non-empty value's UTF-8 bytes never appear among the decoded bytes.
TEST(FieldCipher, ValuesRoundTripAndHideWhatTheyHold)
{
    const SecureKey key = SecureKey::random();
    for (const QString& value : {Name, QString(), QStringLiteral("Ё"), QString(300, QChar(u'ж'))}) {
        const QString stored = encryptText(key, Fio, value);
        EXPECT_TRUE(isEncryptedValue(stored));
        EXPECT_EQ(decryptText(key, Fio, stored), value);
        EXPECT_NE(encryptText(key, Fio, value), stored) << "a fresh nonce for every value";
        if (!value.isEmpty()) {
            EXPECT_FALSE(base64(stored, 5).contains(value.toUtf8()));
        }
    }
    // Lengths show only in steps of 16 bytes.
    EXPECT_EQ(encryptText(key, Fio, QStringLiteral("Ан")).size(), encryptText(key, Fio, QStringLiteral("Анна")).size());
    // Numbers round-trip across the range, including zero, negatives and the largest qint64.
    for (const qint64 n : {qint64(0), qint64(-5), qint64(120), std::numeric_limits<qint64>::max()})
        EXPECT_EQ(decryptNumber(key, Fio, encryptNumber(key, Fio, n)), n);
    // A plain value is not taken for an encrypted one.
    EXPECT_FALSE(isEncryptedValue(Name));
}

// A value read anywhere but where it was written, with another key, or changed in any part, is damage; so is a
// clear text in a protected database. The message names the place and never the value.
TEST(FieldCipher, MovedOrChangedValueIsDamage)
{
    const SecureKey key = SecureKey::random();
    const QString stored = encryptText(key, Fio, Name);
    const QByteArray bytes = base64(stored, 5);
    // Flips the lowest bit of one decoded byte and re-encodes it, so a single change lands in the
    // part named by each case below.
    auto flipped = [&](qsizetype at) {
        QByteArray b = bytes;
        b[at] = static_cast<char>(b[at] ^ 1);
        return unbase64(b, "$dv1$");
    };
    struct Case {
        const char* what;
        FieldPlace place;
        QString stored;
    };
    const Case cases[] = {
        {"another row", with(Fio, [](FieldPlace& p) { p.rowId = 18; }), stored},
        {"another column", with(Fio, [](FieldPlace& p) { p.column = QStringLiteral("GROUP"); }), stored},
        {"another table", with(Fio, [](FieldPlace& p) { p.table = QStringLiteral("User"); }), stored},
        {"another store", with(Fio, [](FieldPlace& p) { p.store = QStringLiteral("Quindar"); }), stored},
        {"nonce changed", Fio, flipped(3)},
        {"ciphertext changed", Fio, flipped(30)},
        {"tag changed", Fio, flipped(bytes.size() - 1)},
        {"cut short", Fio, stored.chopped(4)},
        {"clear text", Fio, Name},
        {"foreign character", Fio, stored + QStringLiteral("ж")},
        {"empty", Fio, QString()},
    };
    // Each case must throw DamagedValue whose message starts with the fixed phrase and names the
    // row, while never containing the surname.
    for (const Case& c : cases) {
        try {
            decryptText(key, c.place, c.stored);
            ADD_FAILURE() << c.what;
        } catch (const DamagedValue& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Зашифрованное значение повреждено"))) << c.what;
            EXPECT_TRUE(e.message().contains(QStringLiteral("запись %1").arg(c.place.rowId))) << c.what;
            EXPECT_FALSE(e.message().contains(QStringLiteral("Иванова"))) << c.what;
        }
    }
    // A wrong key, a text read as a number, and a text that merely looks like a number ("037") are
    // all damage.
    EXPECT_THROW(decryptText(SecureKey::random(), Fio, stored), DamagedValue);
    EXPECT_THROW(decryptNumber(key, Fio, stored), DamagedValue) << "a text is not a number";
    EXPECT_THROW(decryptNumber(key, Fio, encryptText(key, Fio, QStringLiteral("037"))), DamagedValue);
    static_assert(std::is_base_of_v<DataFormatError, DamagedValue>);
}

TEST(KeyRecord, PasswordAndRecoveryCodeOpenTheSameKey)
{
    const SecureKey databaseKey = SecureKey::random();
    QString code;
    // Given a string pointer, make also returns a recovery code of 34 characters; the record is
    // parsed back for database 3 before use.
    const KeyRecord made = KeyRecord::make(3, databaseKey, QStringLiteral("тайна"), &code, Fast);
    ASSERT_EQ(code.size(), 34);
    EXPECT_TRUE(recoveryCodeWellFormed(code));
    const QString text = made.toText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("$dvkr1$")));
    const KeyRecord record = KeyRecord::parse(text, 3);

    EXPECT_TRUE(record.open(QStringLiteral("тайна")) == databaseKey);
    // Wrong passwords, including a change of letter case and the empty password, give an empty
    // result rather than an exception.
    EXPECT_FALSE(record.open(QStringLiteral("Тайна")).has_value());
    EXPECT_FALSE(record.open(QString()).has_value());
    EXPECT_TRUE(record.openWithRecoveryCode(code) == databaseKey);
    QString otherCode;
    KeyRecord::make(3, databaseKey, QStringLiteral("тайна"), &otherCode, Fast);
    // A code made for another record does not open this one.
    EXPECT_FALSE(record.openWithRecoveryCode(otherCode).has_value());
    // Declined: no second wrapping.
    const KeyRecord without = KeyRecord::make(3, databaseKey, QStringLiteral("тайна"), nullptr, Fast);
    EXPECT_FALSE(KeyRecord::parse(without.toText(), 3).hasRecoveryCode());
    EXPECT_FALSE(without.openWithRecoveryCode(code).has_value());
}

TEST(KeyRecord, MistypedRecoveryCodeIsCaught)
{
    QString code;
    const KeyRecord record = KeyRecord::make(3, SecureKey::random(), QStringLiteral("тайна"), &code, Fast);
    // Maps a symbol's index to its place in the shown code, skipping one hyphen after every four
    // symbols; symbol 9 sits at 9 + 2 = 11.
    const auto at = [&](int symbol) { return symbol + symbol / 4; }; // position in the shown code, past hyphens
    QString wrongSymbol = code;
    // Changes symbol 9 to Z, or to Y when it already is Z.
    wrongSymbol[at(9)] = wrongSymbol[at(9)] == QLatin1Char('Z') ? QLatin1Char('Y') : QLatin1Char('Z');
    QString swapped = code;
    int i = 0;
    // Finds the first pair of neighbouring symbols that differ and lie in the same group, so that
    // the swap crosses no hyphen.
    while (code[at(i)] == code[at(i + 1)] || (i + 1) % 4 == 0)
        ++i;
    std::swap(swapped[at(i)], swapped[at(i + 1)]);
    // A wrong symbol, a swap, a missing or extra character, or a changed first symbol must each be
    // caught as mistyped, with an exception rather than an empty result.
    for (const QString& typed : {wrongSymbol, swapped, code.chopped(1), code + QLatin1Char('0'),
                                 QString(code).replace(at(0), 1, QLatin1Char('U'))}) {
        EXPECT_FALSE(recoveryCodeWellFormed(typed)) << typed.toStdString();
        EXPECT_THROW(record.openWithRecoveryCode(typed), RecoveryCodeMistyped) << typed.toStdString();
    }
}

TEST(KeyRecord, DefaultLimitsAreTheInteractiveOnes)
{
    // The default limits must equal libsodium's interactive Argon2id limits, memory being kept in
    // KiB (times 1024 gives bytes), and make without limits records them.
    EXPECT_EQ(KdfLimits::interactive().opsLimit, crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE);
    EXPECT_EQ(std::size_t{KdfLimits::interactive().memLimitKiB} * 1024, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE);
    const KeyRecord record = KeyRecord::make(1, SecureKey::random(), QStringLiteral("тайна"));
    EXPECT_EQ(KeyRecord::parse(record.toText(), 1).passwordLimits(), KdfLimits::interactive());
}

TEST(KeyRecord, PasswordIsReadInOneUnicodeForm)
{
    const SecureKey databaseKey = SecureKey::random();
    const KeyRecord record = KeyRecord::make(1, databaseKey, QStringLiteral("Йод"), nullptr, Fast);
    // The precomposed Й and И followed by a combining breve must both open the record.
    EXPECT_TRUE(record.open(QStringLiteral("И\u0306од")) == databaseKey);
}

// A record that is not as written (changed bytes, a forged record whose own check was recomputed, the record of
// another database) is damage, never a wrong password, and asks the machine for no more than the strongest limits.
TEST(KeyRecord, DamagedOrForeignRecordIsRefused)
{
    QString code;
    const QString text = KeyRecord::make(3, SecureKey::random(), QStringLiteral("тайна"), &code, Fast).toText();
    // forged replaces the record's last 16 bytes with a fresh BLAKE2b hash of the rest, so each
    // change below has to be caught by checks other than that outer hash.
    const QByteArray bytes = base64(text, 7);
    auto forged = [&](const std::function<void(QByteArray&)>& change) {
        QByteArray body = bytes.chopped(16);
        change(body);
        unsigned char check[16];
        crypto_generichash(check, 16, reinterpret_cast<const unsigned char*>(body.constData()),
                           static_cast<unsigned long long>(body.size()), nullptr, 0);
        return unbase64(body + QByteArray(reinterpret_cast<const char*>(check), 16), "$dvkr1$");
    };
    QByteArray flipped = bytes;
    // A flipped byte without a recomputed check must fail on the check alone.
    flipped[40] = static_cast<char>(flipped[40] ^ 1);
    const QString cases[] = {
        unbase64(flipped, "$dvkr1$"),
        text.chopped(3),
        QString(text).replace(QStringLiteral("$dvkr1$"), QStringLiteral("$dvkr2$")),
        forged([](QByteArray& b) { b[0] = 2; }),     // a version not known here
        forged([](QByteArray& b) { b[1] = 4; }),     // names database 4
        forged([](QByteArray& b) { b[9] = 3; }),     // three slots
        forged([](QByteArray& b) { b[10] = 2; }),    // password slot marked as code
        forged([](QByteArray& b) { b[18] = 0x10; }), // 256 GiB of memory
        forged([](QByteArray& b) {
            b.remove(10, 97);
            b[9] = 1;
        }), // the code's slot alone
        QString(),
    };
    // Every altered or empty text must be refused as damage, and an intact record must be refused
    // under another database's id.
    for (const QString& c : cases)
        EXPECT_THROW(KeyRecord::parse(c, 3), KeyRecordDamaged) << c.toStdString();
    EXPECT_THROW(KeyRecord::parse(text, 4), KeyRecordDamaged) << "another database's record";
    // An unchanged body with a recomputed check parses, showing that forged itself builds valid
    // records.
    EXPECT_NO_THROW(KeyRecord::parse(forged([](QByteArray&) {}), 3));
    static_assert(std::is_base_of_v<DataFormatError, KeyRecordDamaged>);
}

// The envelope at work: an examinee's values under its data key, wrapped by the database key, wrapped by the
// password. Each operation re-wraps one key and leaves the stored values as they are.
class Envelope : public ::testing::Test {
protected:
    // Members are initialised in declaration order: the record and the wrapped key need
    // databaseKey, and the encrypted values need dataKey, all declared above them.
    SecureKey databaseKey = SecureKey::random();
    QString code;
    KeyRecord record = KeyRecord::make(1, databaseKey, QStringLiteral("старый"), &code, Fast);
    SecureKey dataKey = SecureKey::random();
    QString wrapped = wrapExamineeKey(databaseKey, 17, dataKey);
    QString fio = encryptText(dataKey, Fio, Name);
    FieldPlace result{QStringLiteral("Quindar"), QStringLiteral("User"), QStringLiteral("Blank_Data"), 17};
    QString answers = encryptText(dataKey, result, QStringLiteral("abcabc"));

    // Reads the examinee back as a later session would: password, record, database key, data key, values.
    void expectReadable(const QString& recordText, qint64 databaseId, const QString& password,
                        const QString& wrappedKey)
    {
        // ASSERT inside a helper only leaves the helper, so the calling test goes on after a
        // failure.
        const std::optional<SecureKey> opened = KeyRecord::parse(recordText, databaseId).open(password);
        ASSERT_TRUE(opened.has_value());
        const SecureKey key = unwrapExamineeKey(*opened, 17, wrappedKey);
        EXPECT_EQ(decryptText(key, Fio, fio), Name);
        EXPECT_EQ(decryptText(key, result, answers), QStringLiteral("abcabc"));
    }
};

TEST_F(Envelope, ChangingThePasswordRewrapsOnlyTheDatabaseKey)
{
    // withPassword re-wraps the database key under a new password. The old password stops opening
    // the record, while the recovery code and the stored values are untouched.
    const QString changed = record.withPassword(databaseKey, QStringLiteral("новый"), Fast).toText();
    expectReadable(changed, 1, QStringLiteral("новый"), wrapped);
    const KeyRecord again = KeyRecord::parse(changed, 1);
    EXPECT_FALSE(again.open(QStringLiteral("старый")).has_value());
    EXPECT_TRUE(again.openWithRecoveryCode(code) == databaseKey) << "the recovery code stays valid";
    // Stronger limits later: the same password wrapped anew.
    const KdfLimits stronger{2, 16};
    // Re-wrapping with stronger limits must record the new limits and still open with the same
    // password.
    const KeyRecord raised =
        KeyRecord::parse(again.withPassword(databaseKey, QStringLiteral("новый"), stronger).toText(), 1);
    EXPECT_EQ(raised.passwordLimits(), stronger);
    EXPECT_TRUE(raised.open(QStringLiteral("новый")) == databaseKey);
}

TEST_F(Envelope, RecoveryCodeLetsTheUserSetANewPassword)
{
    // The key recovered through the code goes into a fresh record with a new password and a new
    // code, and the old code no longer opens it.
    const std::optional<SecureKey> recovered = record.openWithRecoveryCode(code);
    ASSERT_TRUE(recovered.has_value());
    QString newCode;
    const QString text = KeyRecord::make(1, *recovered, QStringLiteral("новый"), &newCode, Fast).toText();
    expectReadable(text, 1, QStringLiteral("новый"), wrapped);
    EXPECT_TRUE(KeyRecord::parse(text, 1).openWithRecoveryCode(newCode) == databaseKey);
    EXPECT_FALSE(KeyRecord::parse(text, 1).openWithRecoveryCode(code).has_value()) << "the used code is spent";
}

TEST_F(Envelope, MovingRewrapsOnlyTheExamineeKey)
{
    const SecureKey otherDatabaseKey = SecureKey::random();
    const QString otherRecord = KeyRecord::make(2, otherDatabaseKey, QStringLiteral("другой"), nullptr, Fast).toText();
    // rewrapExamineeKey moves row 17's key from one database key to another. The old database key,
    // another row and a wrong source key are each refused as damage.
    const QString moved = rewrapExamineeKey(wrapped, 17, databaseKey, otherDatabaseKey);
    expectReadable(otherRecord, 2, QStringLiteral("другой"), moved);
    EXPECT_THROW(unwrapExamineeKey(databaseKey, 17, moved), DamagedValue);
    EXPECT_THROW(unwrapExamineeKey(otherDatabaseKey, 18, moved), DamagedValue) << "another examinee's row";
    EXPECT_THROW(rewrapExamineeKey(wrapped, 17, otherDatabaseKey, databaseKey), DamagedValue);
}

TEST_F(Envelope, CopyGetsItsOwnKey)
{
    const SecureKey copyKey = SecureKey::random();
    const FieldPlace copyPlace = with(Fio, [](FieldPlace& p) { p.rowId = 18; });
    // reencryptValue decrypts under the old key and place and encrypts under the new ones, so the
    // copy no longer opens with the original key, and a wrong source key is damage.
    const QString copied = reencryptValue(fio, dataKey, Fio, copyKey, copyPlace);
    const SecureKey unwrapped = unwrapExamineeKey(databaseKey, 18, wrapExamineeKey(databaseKey, 18, copyKey));
    EXPECT_EQ(decryptText(unwrapped, copyPlace, copied), Name);
    EXPECT_THROW(decryptText(dataKey, copyPlace, copied), DamagedValue);
    EXPECT_THROW(reencryptValue(fio, copyKey, Fio, copyKey, copyPlace), DamagedValue);
}

TEST_F(Envelope, ManyExamineesReuseOneGuardedKey)
{
    const SecureKey otherKey = SecureKey::random();
    SecureKey scratch;
    // Unwrapping into an existing key overwrites it in place; its memory stays the same across
    // examinees.
    unwrapExamineeKey(databaseKey, 17, wrapped, scratch);
    EXPECT_TRUE(scratch == dataKey);
    const unsigned char* memory = scratch.data();
    unwrapExamineeKey(databaseKey, 18, wrapExamineeKey(databaseKey, 18, otherKey), scratch);
    EXPECT_TRUE(scratch == otherKey);
    EXPECT_EQ(scratch.data(), memory);
}

TEST(KeyHandOver, ModuleBorrowsTheKeyOnlyDuringTheLoan)
{
    const SecureKey key = SecureKey::random();
    EXPECT_FALSE(borrowKey(ExamineeKeyProperty).has_value());
    {
        // The loan puts the key under the named application property for its scope only. borrowKey
        // gives a separate copy, other properties stay empty, and nothing is left after the loan
        // ends.
        const KeyLoan loan(ExamineeKeyProperty, key);
        const std::optional<SecureKey> borrowed = borrowKey(ExamineeKeyProperty);
        ASSERT_TRUE(borrowed.has_value());
        EXPECT_TRUE(*borrowed == key);
        EXPECT_NE(borrowed->data(), key.data()) << "the module holds a copy of its own";
        EXPECT_FALSE(borrowKey(DatabaseKeyProperty).has_value());
    }
    EXPECT_FALSE(borrowKey(ExamineeKeyProperty).has_value());
}
