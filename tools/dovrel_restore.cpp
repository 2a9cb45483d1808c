// dovrel-restore BACKUP [--to DATA_FOLDER] [--yes]
// Puts a backup that Dovrel wrote ("Сервис" → "Резервная копия...") back into a data folder: the shell database,
// the modules' answer databases and Dovrel.ini. Databases that hold something are replaced only after the user said
// yes on the terminal, or with --yes; without a terminal to ask on, nothing is replaced.
#include "DataBackup.h"
#include "RussianTranslation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <unistd.h>

#include <iostream>
#include <string>

using namespace dovrel;

namespace {

// The user's answer to a yes/no question on the terminal: yes only when said.
bool askYes(const QString& question)
{
    std::cerr << question.toStdString() << " (да/нет): " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line))
        return false;
    const QString answer = QString::fromStdString(line).trimmed().toLower();
    return answer == QStringLiteral("да") || answer == QStringLiteral("д") || answer == QStringLiteral("yes") ||
           answer == QStringLiteral("y");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(DOVREL_VERSION));
    installRussianTranslation(app);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Восстанавливает базы данных тестируемых Dovrel из резервной копии, записанной командой "
                       "«Сервис» → «Резервная копия...»."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("КОПИЯ"), QStringLiteral("папка резервной копии (Dovrel-backup-...)"));
    const QCommandLineOption to(QStringLiteral("to"),
                                QStringLiteral("папка данных, в которую восстановить (без параметра: %1)")
                                    .arg(QDir::toNativeSeparators(installedDataFolder())),
                                QStringLiteral("ПАПКА"));
    const QCommandLineOption yes({QStringLiteral("y"), QStringLiteral("yes")},
                                 QStringLiteral("заменить имеющиеся базы данных без вопроса"));
    parser.addOptions({to, yes});
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        // A wrong command line is an error: the help goes to standard error, not where a script takes the result.
        QTextStream(stderr) << parser.helpText();
        return 2;
    }

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString backupFolder = parser.positionalArguments().first();
    const DataBackup data(parser.isSet(to) ? parser.value(to) : installedDataFolder());
    try {
        const BackupContents contents = DataBackup::read(backupFolder);
        out << "Резервная копия от " << contents.taken.toString(QStringLiteral("dd.MM.yyyy HH:mm"))
            << (contents.version.isEmpty() ? QString() : QStringLiteral(" (Dovrel %1)").arg(contents.version))
            << ", папка данных " << QDir::toNativeSeparators(data.dataFolder()) << ".\n";
        out.flush();
        const QStringList replaced = data.replaced(contents);
        if (!replaced.isEmpty() && !parser.isSet(yes)) {
            const QString what = QStringLiteral("В папке данных будут заменены: %1. Всё, что записано в них после "
                                                "создания копии, будет потеряно.")
                                     .arg(replaced.join(QStringLiteral(", ")));
            if (!isatty(STDIN_FILENO)) {
                err << what << "\nНичего не заменено: подтвердите замену в терминале или добавьте параметр --yes.\n";
                return 1;
            }
            err << what << '\n';
            err.flush();
            if (!askYes(QStringLiteral("Заменить?"))) {
                err << "Ничего не заменено.\n";
                return 1;
            }
        }
        data.restore(backupFolder);
        out << "Восстановлено: " << contents.files.join(QStringLiteral(", ")) << ".\n";
        return 0;
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}
