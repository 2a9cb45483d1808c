#pragma once
#include "Clock.h"
#include "ManParams.h"
#include "Dialogs.h"
#include "ProgramFolder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class QWidget;

namespace dovrel::test {

// The built program folder (Dovrel, the modules, DB/<Module>/content.db, Templates/, help files).
QString distFolder();
// The source tree (fixtures).
QString sourceFolder();

// A private program folder for one test: an empty DB/ folder, and programFolder() pointing at it while it lives.
// Parts of the built program folder can be copied in (a module library, its content database, templates).
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const;
    // Copies a file or folder of the built program folder to the same place here (e.g. "Quindar.so",
    // "DB/Quindar/content.db", "Templates"). Fails the test when it is missing.
    void copyFromDist(const QString& relative);
    void writeFile(const QString& relative, const QByteArray& content);

private:
    QTemporaryDir dir_;
};

// Fixes the suite's clock while it lives.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& moment) { setClock(moment); }
    ~FixedClock() { setClock({}); }
};

// The record the shell hands to ShowWind, pointing into the caller's texts (which must outlive it). Tested is 'Y'
// exactly when a test date is given; sex may be null to stand for a record without one.
ManParams manParams(int id, const QByteArray& fio, const char* sex, int age, const QByteArray& group,
                    const QByteArray& testDate);

// Catches what would reach the desktop's URL handlers (file, http, https, mailto) while it lives: help must open
// nothing there, and no test may start a browser.
class DesktopUrls : public QObject {
    Q_OBJECT
public:
    DesktopUrls();
    ~DesktopUrls() override;
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

// Whether a window has the keyboard: it is the active window, the platform's focus window is its own, and the
// focus widget is inside it (where a key the user types goes).
bool hasKeyboard(QWidget* window);

// Whether a library file is mapped into this process (after unloading, a module must be gone).
bool libraryMapped(const QString& path);

// Runs a Python helper (with /usr/bin/python3, which has openpyxl) and returns its standard output; fails the test
// when it exits non-zero.
QByteArray runPython(const QString& script, const QStringList& args);

} // namespace dovrel::test
