#pragma once
// What the platform keeps for the local user alone: a private folder for run-time files (the single-copy socket and
// its lock), and the user behind the other end of a local socket. Other users can neither create, remove nor reach
// anything in that folder.
#include <QString>
#include <QtGlobal>

namespace dovrel {

// $XDG_RUNTIME_DIR when it is a folder of this user's that nobody else may enter; else the folder "Dovrel" in the
// user's own cache folder ($XDG_CACHE_HOME or ~/.cache), created so. Empty when neither can be had.
QString privateRuntimeFolder();

// Whether the process at the other end of a connected local socket runs as this user. True where the platform
// keeps local sockets per user anyway.
bool peerIsThisUser(qintptr socketDescriptor);

} // namespace dovrel
