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

// The engine failed a statement (a constraint, a corrupt file, a statement it refused); the text is the engine's own.
// failure() tells apart what callers treat on their own.
// The server asks for a password that was not given and that libpq found neither in ~/.pgpass nor in a service
// file: the shell asks the user for it.
class DbPasswordNeeded : public DbError {
public:
    using DbError::DbError;
};

class DbEngineError : public DbError {
public:
    enum class Failure {
        Other,
        Busy,         // another program held a lock past the retries
        DuplicateKey, // a second row with the same primary or unique key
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
