// dovrel-content FOLDER DATABASE
// Builds a module's content database from its text tables. An administrator can run it on licensed tables of the
// same structure and put the result in place of the module's DB/<Module>/content.db.
#include "ContentCompiler.h"
#include "RussianTranslation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(DOVREL_VERSION));
    dovrel::installRussianTranslation(app);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Собирает базу содержания модуля тестирования из его текстовых "
                                                    "таблиц (<Таблица>.tsv). Прежняя база заменяется только "
                                                    "целиком, когда собраны все таблицы."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("ПАПКА_ТАБЛИЦ"), QStringLiteral("папка с таблицами модуля"));
    parser.addPositionalArgument(QStringLiteral("ФАЙЛ_БАЗЫ"), QStringLiteral("база содержания, например "
                                                                             "DB/Quindar/content.db"));
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2) {
        // A wrong command line is an error: the help goes to standard error (showHelp would print it on standard
        // output, where a script takes it for the result).
        QTextStream(stderr) << parser.helpText();
        return 2;
    }
    try {
        dovrel::compileContent(args[0], args[1]);
    } catch (const std::exception& e) {
        QTextStream(stderr) << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
