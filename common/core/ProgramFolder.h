#pragma once
#include <QString>

namespace dovrel {

// Dovrel keeps two kinds of files apart:
// - the program folder: the program, the module libraries, help, templates and the read-only content databases
//   (DB/<Module>/content.db);
// - the data folder: what the program writes, that is the DB folder with the shell database (DB/Dovrel.db) and
//   each module's answer database (DB/<Module>/user.db), and the settings file Dovrel.ini.
// A portable copy (a folder holding the program and its DB, such as build/dist) keeps both in one folder. An
// installed program carries the marker file kInstalledMarker beside it; its program folder stays read-only and the
// data folder is the one of the "DataFolder" value of the system settings (a folder several users share), or else
// the user's own: $XDG_DATA_HOME/Dovrel, by default ~/.local/share/Dovrel.

// The file beside an installed program that tells the layout apart from a portable copy.
inline constexpr const char* kInstalledMarker = "Dovrel.installed";

// The folder of the running Dovrel program: every path of the read-only program files is built from it.
// Modules call this too, so they find the shell's folder, not their own.
QString programFolder();

// Points programFolder() elsewhere for the rest of the process (tests); an empty text restores the default.
// Stored on the application object, so a module library loaded later sees the same folder.
void setProgramFolder(const QString& folder);

// A file or folder path below the program folder.
QString programPath(const QString& relative);

// Whether the program folder is an installed one (it holds kInstalledMarker).
bool isInstalled();

// The folder of the user's data: the program folder of a portable copy; for an installed program the system
// settings' "DataFolder" (an absolute path) when set, else the user's data folder + "/Dovrel".
QString dataFolder();

// A file or folder path below the data folder (e.g. "Dovrel.ini").
QString dataPath(const QString& relative);

// dataFolder() + "/DB": the shell database and the module folders with their answer databases.
QString dbFolder();

// A module's answer database, dbFolder() + "/<module>/user.db" (module = its folder name, e.g. "Quindar").
QString userDatabasePath(const QString& module);

// A module's read-only content database, programFolder() + "/DB/<module>/content.db".
QString contentDatabasePath(const QString& module);

// Creates an installed program's data folder on its first start: the DB folder with an empty shell database and,
// for every module folder of the program's DB, a folder with an empty answer database. A folder of the user's own
// is made private to the user. Does nothing for a portable copy, whose DB folder comes with it. Returns false when
// a folder or file cannot be made.
bool prepareDataFolder();

} // namespace dovrel
