#pragma once
#include "Errors.h"

#include <QString>

#include <functional>

namespace dovrel {

// Turns a folder of text tables (<Table>.tsv) into a content database: one table per file.
// The format: UTF-8, tab-separated; line 1 holds the columns as Name:TYPE (INTEGER, TEXT, REAL; Name:INTEGER:PK for
// the primary key); each further line is a row with as many fields; an empty field is NULL; \t, \n and \\ are
// escapes; blank lines and lines beginning with '#' are skipped.
// The database is written to a temporary file beside the target and renamed over it when complete, so the target
// is always either the old content database or the new one, whole: a failed or killed run never leaves a missing
// or half-built one. A missing folder or one without tables is refused, since it would replace the content with
// nothing. Throws DataFormatError naming the file and line of a fault. `beforeReplace` runs when the new database
// is complete and about to replace the old one (tests stop the run there).
void compileContent(const QString& folder, const QString& databasePath,
                    const std::function<void()>& beforeReplace = {});

} // namespace dovrel
