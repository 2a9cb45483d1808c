// Built against a core library by the layer tests: must not compile, the dialogs service is a widget part.
#include "Dialogs.h"

bool probeDialogs = dovrel::Dialogs::ask(nullptr, QString(), QString());
