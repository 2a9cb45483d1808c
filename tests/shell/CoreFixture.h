#pragma once
// A private program folder with the shell database for one test, the system-scope settings redirected into a
// temporary folder, and the usual module list (QUINDAR, COLVANE, SARVIK, whose libraries are absent).
#include "DataMod.h"
#include "TestSupport.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace dovrel::test {

extern const QByteArray kModuleList;

// What the probe module recorded in the file at `path` ("key=value" lines; a key seen twice keeps its last value),
// the file removed for its next call.
QMap<QString, QString> takeProbeRecord(const QString& path);

class ShellCore : public ::testing::Test {
protected:
    ShellCore();
    ~ShellCore() override;

    // A data module on the folder (the module list written first unless writeModuleList(false) was called).
    std::unique_ptr<TDovrel_DataModule> openDataModule();
    void writeModuleList(const QByteArray& ini) { folder.writeFile(QStringLiteral("Dovrel_Mod.ini"), ini); }

    // A fresh data module with an open examinee database named `name`; the list is loaded.
    std::unique_ptr<TDovrel_DataModule> openWithDatabase(const QString& name = QStringLiteral("Клиника"));

    // Adds an examinee to the open database of `dm` and returns its ID_USER.
    static qint64 add(TDovrel_DataModule& dm, const QString& fio, int age = 30,
                      const QString& sex = QStringLiteral("М"), const QString& group = {});

    // The FIO column of the list, in list order.
    static QStringList names(TDovrel_DataModule& dm);

    TempProgramFolder folder;
    QTemporaryDir systemSettings;
};

} // namespace dovrel::test
