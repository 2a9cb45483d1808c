#pragma once
#include "Errors.h"

#include <QString>

namespace dovrel {

// Turns a folder of text tables (<Table>.tsv) into a content database: one table per file.
// The format: UTF-8, tab-separated; line 1 holds the columns as Name:TYPE (INTEGER, TEXT, REAL; Name:INTEGER:PK for
// the primary key); each further line is a row with as many fields; an empty field is NULL; \t, \n and \\ are
// escapes; blank lines and lines beginning with '#' are skipped.
// The database is written to a temporary file beside the target and renamed over it when complete, so a failed
// run never leaves a half-built content database. Throws DataFormatError naming the file and line of a fault.
void compileContent(const QString& folder, const QString& databasePath);

} // namespace dovrel
