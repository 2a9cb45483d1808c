// A stand-in test module for the shell's tests. It writes what it receives to the file named by the application
// property "dovrel.probe.file", one "key=value" line each, and returns the number in "dovrel.probe.result".
// With "dovrel.probe.throw" set, ShowWind fails with an exception after recording. It also leaves an object for
// deferred deletion, whose destructor (code of this library) must run before the shell unloads the library.
// StoredResults records the ids it is asked about and answers from "dovrel.probe.stored", the ids holding a result
// as "5,7"; without that property it cannot tell and returns 0.
// The keys the shell lends are recorded in hexadecimal (a test module only: a real module never writes a key);
// ProtectResults records its direction and the examinees of the lent keys, and fails while "dovrel.probe.protectFails"
// is set, as a module killed before its commit would have done nothing.
#include "KeyHandOver.h"
#include "ManParams.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QVariant>

#include <stdexcept>

namespace {

QVariant property(const char* name)
{
    return QCoreApplication::instance() ? QCoreApplication::instance()->property(name) : QVariant();
}

void record(const QByteArray& line)
{
    QFile file(property("dovrel.probe.file").toString());
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(line + '\n');
}

QByteArray text(const char* value)
{
    return value ? QByteArray(value) : QByteArray("<null>");
}

class LeftOver : public QObject {
public:
    ~LeftOver() override { record("deferred=deleted"); }
};

} // namespace

extern "C" {

DOVREL_EXPORT uint8_t DOVREL_CALL ShowWind(ManParams params)
{
    record("IdUser=" + QByteArray::number(params.IdUser));
    record("Fio=" + text(params.Fio));
    record("Sex=" + text(params.Sex));
    record("Age=" + QByteArray::number(params.Age));
    record("GroupName=" + text(params.GroupName));
    record("Tested=" + QByteArray(1, params.Tested));
    record("TestDate=" + text(params.TestDate));
    if (const auto key = dovrel::borrowKey(dovrel::ExamineeKeyProperty))
        record("ExamineeKey=" + QByteArray(reinterpret_cast<const char*>(key->data()), 32).toHex());
    (new LeftOver)->deleteLater();
    if (property("dovrel.probe.throw").toBool())
        throw std::runtime_error("probe failure");
    return static_cast<uint8_t>(property("dovrel.probe.result").toInt());
}

#if !defined(PROBE_SHOW_WIND_ONLY)
DOVREL_EXPORT uint8_t DOVREL_CALL ExportToExcel(int32_t IdDb, const char* DbName)
{
    record("ExportIdDb=" + QByteArray::number(IdDb));
    record("ExportDbName=" + text(DbName));
    if (const auto key = dovrel::borrowKey(dovrel::DatabaseKeyProperty))
        record("DatabaseKey=" + QByteArray(reinterpret_cast<const char*>(key->data()), 32).toHex());
    return 1;
}

DOVREL_EXPORT uint8_t DOVREL_CALL ProtectResults(uint8_t Protect)
{
    const dovrel::KeyRing keys = dovrel::borrowKeyRing(dovrel::ExamineeKeysProperty);
    QByteArrayList ids;
    for (std::size_t i = 0; i < keys.size(); ++i)
        ids << QByteArray::number(keys.userIdAt(i));
    record("Protect" + QByteArray::number(Protect) + "=" + ids.join(','));
    return property("dovrel.probe.protectFails").toBool() ? 0 : 1;
}

DOVREL_EXPORT uint8_t DOVREL_CALL StoredResults(const int32_t* Ids, int32_t Count, uint8_t* Stored)
{
    QByteArrayList asked;
    for (int32_t i = 0; i < Count; ++i)
        asked << QByteArray::number(Ids[i]);
    record("StoredResultsAsked=" + asked.join(','));
    const QVariant answer = property("dovrel.probe.stored");
    if (!answer.isValid())
        return 0;
    const QByteArrayList withResult = answer.toByteArray().split(',');
    for (int32_t i = 0; i < Count; ++i)
        Stored[i] = withResult.contains(QByteArray::number(Ids[i])) ? 1 : 0;
    return 1;
}
#endif
}
