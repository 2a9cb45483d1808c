#pragma once
// Why a server connection failed, told from what libpq knows: its own text (in the user's language when libpq has a
// translation), whether the server answered a ping, whether it asked for a password, and the TLS settings. The
// result is one Russian sentence per cause with libpq's text below it (DbServerError, Errors.h).
#include "Errors.h"

namespace dovrel {

struct ConnectFailure {
    enum class Ping { Answered, Rejecting, NoResponse, NoAttempt };

    QString detail; // libpq's text
    QString server; // "host:port", for the sentence
    QString user;
    QString database;
    QString sslmode;
    QString rootCertificate;            // the file the server's certificate is checked against
    bool rootCertificateExists = false; // …and whether it is there
    Ping ping = Ping::Answered;
    bool needsPassword = false;
};

DbServerError::Cause connectFailureCause(const ConnectFailure& failure);
// The error to throw: DbPasswordNeeded for a password asked for, else DbServerError with the cause's sentence.
[[noreturn]] void throwConnectFailure(const ConnectFailure& failure);

// A connection that worked broke off, with libpq's text.
DbConnectionLost connectionLost(const QString& server, const QString& detail, bool mayHaveCommitted);

// Whether libpq's or the server's text is one of `messages` (their untranslated forms, as in libpq's and the
// server's sources), in English or in the translation the text came in.
bool textSays(const QString& detail, std::initializer_list<const char*> messages);

} // namespace dovrel
