#pragma once
// Two examinee databases with results of the three module libraries of the program folder, one of them protected,
// and what a user sees of each: for the backups of the data folder and of a server.
#include "GuiFixture.h"

namespace dovrel::test {

class BackupData : public ShellGui {
protected:
    static inline const QString kPassword = QStringLiteral("пароль");

    BackupData();

    // Two examinees of the open database tested in all three modules.
    static void seed(TDovrel_DataModule& dm, const QString& man, const QString& woman);
    // "Клиника" in the clear and "Закрытая" with kPassword, two tested examinees each: clearId, lockedId.
    void seedTwoDatabases();
    // The list of a database and every module's results of it, as the research export collects them.
    QString contentsOf(int id, const QString& password = {});

    int clearId = 0;
    int lockedId = 0;
};

} // namespace dovrel::test
