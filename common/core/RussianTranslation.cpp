/*
 * Installs Qt's Russian base translation, owned by the application. If the catalogue does not
 * load, the translator is deleted and nothing changes.
 */
#include "RussianTranslation.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace dovrel {

void installRussianTranslation(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace dovrel
