#pragma once
#include <QString>

namespace dovrel {

// Puts a finished file in the place of another in one step. The finished file's data is flushed to the disk, the
// file is renamed over the target (which is never missing meanwhile: a crash or a kill leaves either the old file
// or the new one, whole), and the folder's new entry is flushed too. False, with the system's reason in `why`, when
// the rename fails; the finished file is then left where it was.
bool replaceFile(const QString& finished, const QString& target, QString* why = nullptr);

} // namespace dovrel
