/*
 * Asks the user about the upgrade and approves it for `need.database()` only on Yes; No approves
 * nothing.
 */
#include "SchemaUpgradeQuestion.h"

#include "Dialogs.h"
#include "SchemaUpgrade.h"

namespace dovrel {

bool agreeToSchemaUpgrade(QWidget* parent, const SchemaUpgradeNeeded& need)
{
    if (!Dialogs::ask(parent, need.message() + QStringLiteral("\n\nОбновить базу данных сейчас?"),
                      QStringLiteral("Обновление базы данных"), true))
        return false;
    approveSchemaUpgrade(need.database());
    return true;
}

} // namespace dovrel
