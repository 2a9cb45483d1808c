// A workstation that stores one examinee's raw scores through Quindar's data module on a server, for the test of a
// workstation killed while it stores: store_workstation SOCKET_FOLDER DATABASE PROGRAM_FOLDER ID_USER SCORES
#include "DataServer.h"
#include "ProgramFolder.h"

#include "../../modules/quindar/Data_Frm.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6)
        return 2;
    dovrel::ServerSettings server;
    server.host = args[1];
    server.database = args[2];
    server.user = QStringLiteral("dovrel");
    dovrel::setDataServer(server);
    dovrel::setProgramFolder(args[3]);
    try {
        quindar::TQuindar_Data().storeRawScores(args[4].toInt(), args[5]);
    } catch (const std::exception&) {
        return 1;
    }
    return 0;
}
