// dovrel-content FOLDER DATABASE
// Builds a module's content database from its text tables. An administrator can run it on licensed tables of the
// same structure and put the result in place of the module's DB/<Module>/content.db.
#include "ContentCompiler.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "Использование: dovrel-content ПАПКА_ТАБЛИЦ ФАЙЛ_БАЗЫ\n";
        return 2;
    }
    try {
        dovrel::compileContent(args[1], args[2]);
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
