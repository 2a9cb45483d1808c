// backup_writer DATA_FOLDER
// Another program writing a data folder while a backup is taken: again and again, one examinee into DB/Dovrel.db
// ("USER") and then its answer into DB/Quindar/user.db ("ANSWERS"), each in a transaction of its own, printing the
// examinee's key on a line when both are stored. A lock held past the retries is waited out and the write tried
// again, so an examinee is never left without its answer for longer than one pair. Runs until killed.
#include "Database.h"

#include <QCoreApplication>

#include <cstdio>

using namespace dovrel;

namespace {
template <class F>
void untilStored(F&& write)
{
    for (;;) {
        try {
            write();
            return;
        } catch (const std::exception& e) {
            if (!isLockError(e))
                throw;
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    Connection shell(folder + QStringLiteral("/DB/Dovrel.db"), Connection::Mode::ReadWrite);
    Connection answers(folder + QStringLiteral("/DB/Quindar/user.db"), Connection::Mode::ReadWrite);
    for (int n = 1;; ++n) {
        qint64 id = 0;
        untilStored([&] {
            WriteTransaction t(shell);
            Statement insert = shell.prepare(QStringLiteral("INSERT INTO \"USER\" (FIO) VALUES (?) RETURNING ID_USER"));
            bindText(insert, 1, QStringLiteral("Тестируемый %1").arg(n));
            id = insert.execReturning();
            t.commit();
        });
        untilStored([&] {
            WriteTransaction t(answers);
            Statement insert = answers.prepare(QStringLiteral("INSERT INTO ANSWERS (ID_USER, ANSWER) VALUES (?, ?)"));
            insert.bind(1, id);
            bindText(insert, 2, QStringLiteral("ответы %1").arg(n));
            insert.exec();
            t.commit();
        });
        std::printf("%lld\n", static_cast<long long>(id));
        std::fflush(stdout);
    }
}
