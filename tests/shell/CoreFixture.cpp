/*
 * Prepares the shell core's test environment. The module list goes into the private folder, the
 * system-scope settings into a temporary folder, and helpers open data modules and add or list
 * examinees. Each data module is created fresh on the same folder, so state passes between them
 * only through files.
 */
#include "CoreFixture.h"

#include <QFile>
#include <QSettings>

namespace dovrel::test {

// One INI section per module, each naming its library; the constructor writes it as
// Dovrel_Mod.ini.
const QByteArray kModuleList = "[QUINDAR]\nMenu=QUINDAR\nShortCaption=16 PF\nCaption=Опросник Кеттелла (16 PF)\n"
                               "Module=Quindar.so\n\n[COLVANE]\nMenu=COLVANE\nShortCaption=Тест Люшера\n"
                               "Caption=Тест М.Люшера\nModule=Colvane.so\n\n[SARVIK]\nMenu=SARVIK\n"
                               "ShortCaption=Sarvik\nCaption=Личностный опросник Sarvik\nModule=Sarvik.so\n";

QMap<QString, QString> takeProbeRecord(const QString& path)
{
    QMap<QString, QString> out;
    QFile file(path);
    // Lines with no '=' or with '=' first are skipped. An unreadable file gives an empty map and
    // is removed all the same.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (const qsizetype eq = line.indexOf('='); eq > 0)
                out.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    QFile::remove(path);
    return out;
}

ShellCore::ShellCore()
{
    // The data module writes the program folder into the system-scope settings: keep that out of /etc.
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, systemSettings.path());
    writeModuleList(kModuleList);
}

ShellCore::~ShellCore() = default;

std::unique_ptr<TDovrel_DataModule> ShellCore::openDataModule()
{
    return std::make_unique<TDovrel_DataModule>();
}

std::unique_ptr<TDovrel_DataModule> ShellCore::openWithDatabase(const QString& name)
{
    auto dm = openDataModule();
    // The added database becomes the open one, which ReopenUserQuery then loads.
    dm->addDatabase(name, {});
    dm->ReopenUserQuery();
    return dm;
}

qint64 ShellCore::add(TDovrel_DataModule& dm, const QString& fio, int age, const QString& sex, const QString& group)
{
    return dm.addExaminee({fio, age, sex, group});
}

QStringList ShellCore::names(TDovrel_DataModule& dm)
{
    QStringList out;
    const ExamineeModel& list = dm.userQuery();
    for (int row = 0; row < list.rowCount(); ++row)
        out << list.examinee(row).fio;
    return out;
}

} // namespace dovrel::test
