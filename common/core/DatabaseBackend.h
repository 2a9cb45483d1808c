#pragma once
// What a database back end implements behind Connection and Statement (Database.h). Only the database layer's own
// files include this: the façade in Database.cpp and the back ends (SqliteBackend.cpp; a server back end in files
// of its own beside it).
//
// A back end reports the engine's failures as DbEngineError with the engine's text, a lock held past its retries
// as Failure::Busy and a second row with the same key as Failure::DuplicateKey. Indexes: parameters from 1,
// result columns from 0.
#include "Database.h"

#include <memory>
#include <string>
#include <vector>

namespace dovrel::backend {

class StatementBackend {
public:
    virtual ~StatementBackend() = default;

    virtual void bindNull(int index) = 0;
    virtual void bindInt(int index, int value) = 0;
    virtual void bindInt64(int index, qint64 value) = 0;
    virtual void bindDouble(int index, double value) = 0;
    virtual void bindText(int index, const std::string& utf8) = 0;
    virtual void bindBlob(int index, const void* data, int bytes) = 0;

    virtual bool executeStep() = 0;
    virtual int exec() = 0;
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    virtual const char* columnName(int index) const = 0;
    virtual int columnIndex(const char* name) const = 0;

    // The current row's values; a read without a row or beyond the last column throws.
    virtual ColumnType type(int index) const = 0;
    virtual int intValue(int index) const = 0;
    virtual qint64 int64Value(int index) const = 0;
    virtual double doubleValue(int index) const = 0;
    virtual const char* text(int index) const = 0; // "" for NULL
    virtual std::string bytes(int index) const = 0;
    virtual const void* blob(int index) const = 0;
    virtual int size(int index) const = 0;
};

class ConnectionBackend {
public:
    virtual ~ConnectionBackend() = default;

    virtual std::unique_ptr<StatementBackend> prepare(const std::string& sql) = 0;
    virtual void exec(const std::string& sql) = 0;

    // A write transaction that holds the write lock from its start.
    virtual void beginWrite() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    virtual void attachReadOnly(const QString& path, const QString& schema) = 0;
    virtual int userVersion() = 0;
    virtual void setUserVersion(int version) = 0;
    virtual bool tableExists(const QString& table, const QString& schema) = 0;
    virtual std::vector<TableColumn> tableColumns(const QString& table, const QString& schema) = 0;
    // The tables of the database with the statements that made them (a file's own record of them).
    virtual std::vector<std::pair<QString, QString>> tableDefinitions()
    {
        throw DbError(QStringLiteral("Описания таблиц читаются только из файла базы данных."));
    }
    virtual QString autoIncrementKey() const = 0;
    virtual int maxParameters() = 0;
    virtual QString noCase(const QString& expression) const = 0;

    // Notifications between connections (a server's LISTEN/NOTIFY); a file has none, and these do nothing there.
    virtual void listen(const QString&) {}
    virtual void notify(const QString&, const QString&) {}
    virtual int notificationSocket() const { return -1; }
    // After rows were copied with their own keys: the next key numbered is past the highest (SQLite's AUTOINCREMENT
    // keeps track of given keys itself).
    virtual void continueKeys(const QString&, const QString&) {}
    virtual QStringList takeNotifications() { return {}; }
};

} // namespace dovrel::backend
