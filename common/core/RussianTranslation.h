#pragma once
#include <QCoreApplication>

namespace dovrel {

// Loads Qt's Russian translation, so standard buttons read "Да", "Нет", "Отмена" and the command-line tools' help
// reads "Использование".
void installRussianTranslation(QCoreApplication& app);

} // namespace dovrel
