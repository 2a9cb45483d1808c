#pragma once
#include <QString>

namespace dovrel {

// The folder of the running Dovrel program: every path of the shell and of the modules is built from it.
// Modules call this too, so they find the shell's folder, not their own.
QString programFolder();

// Points programFolder() elsewhere for the rest of the process (tests); an empty text restores the default.
// Stored on the application object, so a module library loaded later sees the same folder.
void setProgramFolder(const QString& folder);

// programFolder() + "/DB".
QString dbFolder();

// A file or folder path below the program folder.
QString programPath(const QString& relative);

} // namespace dovrel
