#pragma once
#include <QString>

#include <stdexcept>

namespace dovrel {

// Failures of the suite's data and file layers. The layers throw; the windows decide what the user sees
// (for these: the unforeseen-error box at the boundary of the user's command).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString())
    {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The database engine failed (a missing or corrupt file, a lock held too long, a failed statement).
class DbError : public Error {
public:
    using Error::Error;
};

// A server database could not be used. message() is one Russian sentence that names the cause, then, on a line of
// its own, libpq's or the server's own text (detail()).
class DbServerError : public DbError {
public:
    enum class Cause {
        Unreachable,     // nothing answers at the address and port
        LoginRefused,    // the server answered and refused the user or the password
        PasswordNeeded,  // a password is asked for and none was given or found
        RootCertificate, // verify-ca/verify-full without the root certificate to check the server against
        NameMismatch,    // the server's certificate is for another name
        Tls,             // another failure of the encrypted connection or of the certificate check
        DatabaseMissing, // the server has no database of that name
        NoRights,        // the user may not connect to the database or make the schema
        Settings,        // the connection settings themselves are wrong
        ConnectionLost,  // a connection that worked broke off
    };
    DbServerError(Cause cause, const QString& sentence, const QString& detail)
        : DbError(detail.isEmpty() ? sentence : sentence + QLatin1Char('\n') + detail)
        , cause_(cause)
        , detail_(detail)
    {}
    Cause cause() const { return cause_; }
    QString detail() const { return detail_; }

private:
    Cause cause_;
    QString detail_;
};

// The server asks for a password that was not given and that libpq found neither in ~/.pgpass nor in a service
// file: the shell asks the user for it.
class DbPasswordNeeded : public DbServerError {
public:
    DbPasswordNeeded(const QString& sentence, const QString& detail)
        : DbServerError(Cause::PasswordNeeded, sentence, detail)
    {}
};

// The connection to the server broke off (the server stopped or restarted, the network went): nothing more was done
// on it. The next statement on the connection reconnects first. mayHaveCommitted() tells whether the server may have
// committed what was sent last (a COMMIT, or a change outside a transaction, whose answer was lost); otherwise the
// interrupted work can safely be done again on the new connection.
class DbConnectionLost : public DbServerError {
public:
    DbConnectionLost(const QString& sentence, const QString& detail, bool mayHaveCommitted)
        : DbServerError(Cause::ConnectionLost, sentence, detail)
        , mayHaveCommitted_(mayHaveCommitted)
    {}
    bool mayHaveCommitted() const { return mayHaveCommitted_; }

private:
    bool mayHaveCommitted_;
};

// The engine failed a statement (a constraint, a corrupt file, a statement it refused); the text is the engine's own.
// failure() tells apart what callers treat on their own.

class DbEngineError : public DbError {
public:
    enum class Failure {
        Other,
        Busy,         // another program held a lock past the retries
        DuplicateKey, // a second row with the same primary or unique key
        NoRights,     // the user lacks a right the statement needs (on a server)
    };
    DbEngineError(const QString& message, Failure failure)
        : DbError(message)
        , failure_(failure)
    {}
    Failure failure() const { return failure_; }

private:
    Failure failure_;
};

// Another program held the database locked for longer than the retries wait (15 times, 100 ms apart). The text
// is the one the user sees: nothing is lost, and the same command can be tried again once the other program is done.
class DbLocked : public DbError {
public:
    DbLocked()
        : DbError(QStringLiteral("База данных занята другой программой. Подождите немного и повторите попытку."))
    {}
};

// Writing or showing a workbook failed.
class SpreadsheetError : public Error {
public:
    using Error::Error;
};

// A stored value is not in the form the suite writes (a corrupt answer string, a malformed ranking).
class DataFormatError : public Error {
public:
    using Error::Error;
};

// The examinee's answers cannot be counted as the test's norms and rules stand: no norm group fits the sex and age, a
// score falls into no norm band, the answers are missing or not one per item. The text is the one the user sees;
// the window or export that asked for the scores shows it in the test's own box.
class ScoringError : public Error {
public:
    using Error::Error;
};

} // namespace dovrel
