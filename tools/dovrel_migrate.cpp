// dovrel-migrate DB_FOLDER [--host H] [--port N] [--dbname D] [--user U] [--sslmode M] [--service S]
// Moves a portable copy's examinee data (the DB folder beside its program: Dovrel.db and the modules' user.db) to
// an empty PostgreSQL database, where the workstations of a practice then share it. The password comes from libpq's
// password file (~/.pgpass) or service file, or is asked for on the terminal.
#include "DataServer.h"
#include "MoveToServer.h"
#include "RussianTranslation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

using namespace dovrel;

namespace {
QString askPassword(const ServerSettings& s)
{
    std::cerr << "Пароль пользователя " << s.user.toStdString() << ": " << std::flush;
    termios before{};
    const bool terminal = tcgetattr(STDIN_FILENO, &before) == 0;
    if (terminal) {
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &before);
    std::cerr << '\n';
    return QString::fromStdString(line);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(DOVREL_VERSION));
    installRussianTranslation(app);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Переносит базы данных испытуемых переносной копии Dovrel "
                                                    "(папка DB) в пустую базу данных на сервере PostgreSQL."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("DB"), QStringLiteral("папка DB переносной копии"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("адрес сервера"), QStringLiteral("H"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("порт сервера"), QStringLiteral("N"));
    const QCommandLineOption dbname(QStringLiteral("dbname"), QStringLiteral("база данных"), QStringLiteral("D"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("пользователь"), QStringLiteral("U"));
    const QCommandLineOption sslmode(QStringLiteral("sslmode"), QStringLiteral("шифрование (sslmode libpq)"),
                                     QStringLiteral("M"), QStringLiteral("prefer"));
    const QCommandLineOption service(QStringLiteral("service"), QStringLiteral("служба из pg_service.conf"),
                                     QStringLiteral("S"));
    parser.addOptions({host, port, dbname, user, sslmode, service});
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        // A wrong command line is an error: the help goes to standard error (showHelp would print it on standard
        // output, where a script takes it for the result).
        QTextStream(stderr) << parser.helpText();
        return 2;
    }

    ServerSettings s;
    s.host = parser.value(host);
    s.port = parser.value(port).toInt();
    s.database = parser.value(dbname);
    s.user = parser.value(user);
    s.sslmode = parser.value(sslmode);
    s.service = parser.value(service);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!sslModes().contains(s.sslmode)) {
        err << "Неизвестный режим шифрования: " << s.sslmode << '\n';
        return 2;
    }
    QString password;
    for (;;) {
        try {
            Connection server(inSchema(s, QString::fromLatin1(ShellSchema)), Connection::Mode::Create, password);
            const MoveSummary moved = moveToServer(parser.positionalArguments().first(), server, s, password);
            out << "Перенесено: баз данных " << moved.databases << ", испытуемых " << moved.examinees << ", групп "
                << moved.groups << "; результаты модулей: " << moved.modules.join(QStringLiteral(", ")) << '\n';
            return 0;
        } catch (const DbPasswordNeeded&) {
            if (!password.isEmpty()) {
                err << "Неверный пароль.\n";
                return 1;
            }
            password = askPassword(s);
        } catch (const std::exception& e) {
            err << QString::fromUtf8(e.what()) << '\n';
            return 1;
        }
    }
}
