#pragma once
// The question before a server database's older schema is upgraded (SchemaUpgrade.h), asked alike by the shell at
// start and by a module at its call.
class QWidget;

namespace dovrel {

class SchemaUpgradeNeeded;

// Asks whether the schema may be upgraded now (No the default); on Yes the upgrade is approved for the rest of the
// run (approveSchemaUpgrade) and the caller opens the database again.
bool agreeToSchemaUpgrade(QWidget* parent, const SchemaUpgradeNeeded& need);

} // namespace dovrel
