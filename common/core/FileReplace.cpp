#include "FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace dovrel {

#if defined(Q_OS_WIN)

bool replaceFile(const QString& finished, const QString& target, QString* why)
{
    // Write-through: the call returns once the move is on the disk.
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(finished).utf16()),
                    reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(target).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (why)
        *why = QStringLiteral("ошибка %1").arg(GetLastError());
    return false;
}

#else

namespace {

void syncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool replaceFile(const QString& finished, const QString& target, QString* why)
{
    const QByteArray from = QFile::encodeName(finished);
    const QByteArray to = QFile::encodeName(target);
    // Without this the rename could reach the disk before the data it names.
    syncPath(from, O_RDONLY);
    if (::rename(from.constData(), to.constData()) != 0) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The rename itself lives in the folder. A file system that cannot sync a folder has nothing to undo: the new
    // file is in place either way.
    syncPath(QFile::encodeName(QFileInfo(target).absolutePath()), O_RDONLY | O_DIRECTORY);
    return true;
}

#endif

} // namespace dovrel
