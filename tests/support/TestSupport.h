#pragma once
#include "Clock.h"
#include "ManParams.h"
#include "Dialogs.h"
#include "Errors.h"
#include "ProgramFolder.h"
#include "TestServer.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class QWidget;

#include <memory>
#include <string>

namespace dovrel {
class Connection;
}

namespace dovrel::test {

// The user's text of the dovrel::ScoringError that `count` throws; empty when it counts without one.
template <typename F>
QString scoringRefusal(F&& count)
{
    try {
        count();
    } catch (const ScoringError& error) {
        return error.message();
    }
    return {};
}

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
    std::unique_ptr<ServerDatabase> server_; // the examinee data in the server run of the test program
};

// An environment variable set or unset while it lives; its earlier state comes back afterwards.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const char* name, const QString& value = {}); // an empty value unsets it
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};

// Makes a test's program folder an installed one (the marker beside the program) whose user's data folder
// ($XDG_DATA_HOME/Dovrel) is in a temporary folder of its own while it lives.
class InstalledProgram {
public:
    explicit InstalledProgram(const TempProgramFolder& folder);
    QString dataFolder() const { return home_.path() + QStringLiteral("/Dovrel"); } // $XDG_DATA_HOME/Dovrel

private:
    QTemporaryDir home_;
    ScopedEnvironment xdg_;
};

// Fixes the suite's clock while it lives.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& moment) { setClock(moment); }
    ~FixedClock() { setClock({}); }
};

// While it lives, the C library of the whole process formats numbers as on a Russian desktop ("0,5"), whatever
// locale the suite runs under; fails the test when the machine lacks ru_RU.UTF-8 (./build.sh test makes it).
class RussianNumbers {
public:
    RussianNumbers();
    ~RussianNumbers();
    RussianNumbers(const RussianNumbers&) = delete;
    RussianNumbers& operator=(const RussianNumbers&) = delete;

private:
    std::string previous_;
};

// How the C library of this thread prints 0.5 now ("0.5" or "0,5").
std::string cLibraryHalf();

// The record the shell hands to ShowWind, pointing into the caller's texts (which must outlive it). Tested is 'Y'
// exactly when a test date is given; sex may be null to stand for a record without one.
ManParams manParams(int id, const QByteArray& fio, const char* sex, int age, const QByteArray& group,
                    const QByteArray& testDate);

// An examinee record as the shell fills it, holding its texts: params() points into them, so the record must
// outlive the call. Each module's tests give their own examinee by default.
struct ExamineeRecord {
    int id = 1;
    QByteArray fio;
    QByteArray sex;
    int age = 0;
    QByteArray group;
    QByteArray testDate;  // empty: not tested
    bool nullSex = false; // a record without a sex

    ManParams params() const { return manParams(id, fio, nullSex ? nullptr : sex.constData(), age, group, testDate); }
};

// Another program's lock on a database file while it lives (or until release()): a connection of its own in a
// transaction. Write: others may still read but not write. Exclusive: others can do neither.
class HeldLock {
public:
    enum class Kind { Write, Exclusive };
    explicit HeldLock(const QString& path, Kind kind = Kind::Write);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void release();

private:
    std::unique_ptr<Connection> db_;
};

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

// With DOVREL_SHOTS set to a folder, a window's picture goes there as `name`, to look at it.
void shoot(QWidget& window, const QString& name);

// The text of a PDF as pdftotext lays it out (-layout), one page or all; fails the test when pdftotext fails.
QString pdfText(const QByteArray& pdf, int page = 0);
// Whether pdftotext (Debian package poppler-utils) is installed.
bool pdfToTextInstalled();
// Whether the cells stand on one line of a text in this order, apart from blanks (a table row as a PDF shows it).
bool hasRow(const QString& text, const QStringList& cells);

} // namespace dovrel::test
