#include "Application.h"

#include "Dialogs.h"
#include "ProgramFolder.h"

#include <QDesktopServices>
#include <QLibraryInfo>
#include <QTranslator>
#include <QUrl>

namespace dovrel {

void installRussianTranslation(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    guarded(activeWindow(), [&] { result = QApplication::notify(receiver, event); });
    return result;
}

void showHelp(const QString& fileName, int context)
{
    QUrl url = QUrl::fromLocalFile(programPath(fileName));
    url.setFragment(QString::number(context));
    QDesktopServices::openUrl(url);
}

} // namespace dovrel
