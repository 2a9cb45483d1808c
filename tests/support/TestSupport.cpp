/*
 * Scoped guards and helpers for the tests. The guards change process-wide state: the program
 * folder, environment variables, the C numeric locale, URL handlers and database locks. Each guard
 * restores that state in its destructor. Some guards depend on order: TempProgramFolder drops its
 * server database before releasing the program folder, and InstalledProgram restores XDG_DATA_HOME
 * before its temporary home is deleted. The remaining helpers inspect results through outside
 * means: pdftotext, a Python interpreter and /proc/self/maps.
 */
#include "TestSupport.h"

#include "Database.h"
#include "TestServer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

namespace dovrel::test {

namespace {
// One list serves both registering and unregistering, so the two stay in step.
constexpr const char* kDesktopSchemes[] = {"file", "http", "https", "mailto"};
} // namespace

bool hasKeyboard(QWidget* window)
{
    // The focus widget may be null when nothing has focus, so it is tested before use.
    const QWidget* focus = QApplication::focusWidget();
    return QApplication::activeWindow() == window && QGuiApplication::focusWindow() == window->windowHandle() &&
           focus && focus->window() == window;
}

DesktopUrls::DesktopUrls()
{
    // QDesktopServices calls the slot by its name "open", passing the URL.
    for (const char* scheme : kDesktopSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
}

DesktopUrls::~DesktopUrls()
{
    for (const char* scheme : kDesktopSchemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

namespace {
bool copyRecursively(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    // A directory is recreated and each entry copied in turn; the first failed copy ends the walk
    // with false.
    if (info.isDir()) {
        QDir().mkpath(to);
        for (const QString& name : QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (!copyRecursively(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
                return false;
        return true;
    }
    QDir().mkpath(QFileInfo(to).path());
    // QFile::copy does not overwrite an existing file, so the target is removed first.
    QFile::remove(to);
    return QFile::copy(from, to);
}
} // namespace

HeldLock::HeldLock(const QString& path, Kind kind)
    : db_(std::make_unique<Connection>(path, Connection::Mode::ReadWrite))
{
    // The transaction is never committed; destroying the connection ends it and frees the lock.
    db_->exec(kind == Kind::Exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"));
}

HeldLock::~HeldLock()
{
    release();
}

void HeldLock::release()
{
    // Resetting an empty pointer does nothing, so calling release before the destructor is
    // harmless.
    db_.reset();
}

QString distFolder()
{
    return QStringLiteral(DOVREL_DIST_DIR);
}

QString sourceFolder()
{
    return QStringLiteral(DOVREL_SOURCE_DIR);
}

TempProgramFolder::TempProgramFolder()
{
    // DB/ exists before programFolder points here.
    QDir(dir_.path()).mkpath(QStringLiteral("DB"));
    setProgramFolder(dir_.path());
    // In the server run, examinee data goes to a fresh database instead of DB/.
    if (serverRun())
        server_ = std::make_unique<ServerDatabase>();
}

TempProgramFolder::~TempProgramFolder()
{
    // The steps run in the reverse order of the constructor: the database is dropped while
    // programFolder still points here.
    server_.reset();
    setProgramFolder({});
}

QString TempProgramFolder::file(const QString& relative) const
{
    return QDir(dir_.path()).filePath(relative);
}

void TempProgramFolder::copyFromDist(const QString& relative)
{
    const QString from = QDir(distFolder()).filePath(relative);
    ASSERT_TRUE(QFileInfo::exists(from)) << "missing in the built program folder: " << from.toStdString();
    // The copy goes to the same relative path here, replacing files already present.
    ASSERT_TRUE(copyRecursively(from, file(relative))) << from.toStdString();
}

void TempProgramFolder::writeFile(const QString& relative, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(file(relative)).path());
    QFile f(file(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const QString& value)
    : name_(name)
    , had_(qEnvironmentVariableIsSet(name))
    , previous_(qgetenv(name))
{
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value.toLocal8Bit());
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (had_)
        qputenv(name_, previous_);
    else
        qunsetenv(name_);
}

InstalledProgram::InstalledProgram(const TempProgramFolder& folder)
    : xdg_("XDG_DATA_HOME", home_.path())
{
    QFile marker(folder.file(QLatin1String(kInstalledMarker)));
    // The marker is an empty file, closed when the QFile goes out of scope; EXPECT lets the test
    // continue if it fails.
    EXPECT_TRUE(marker.open(QIODevice::WriteOnly));
}

RussianNumbers::RussianNumbers()
    : previous_(std::setlocale(LC_NUMERIC, nullptr))
{
    EXPECT_NE(std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"), nullptr)
        << "the locale ru_RU.UTF-8 is missing: ./build.sh test generates it";
    // This confirms the switch took effect, not just that setlocale returned a name.
    EXPECT_EQ(cLibraryHalf(), "0,5");
}

RussianNumbers::~RussianNumbers()
{
    std::setlocale(LC_NUMERIC, previous_.c_str());
}

std::string cLibraryHalf()
{
    char text[16];
    // %g follows the LC_NUMERIC decimal separator; 16 bytes hold either result.
    std::snprintf(text, sizeof text, "%g", 0.5);
    return text;
}

ManParams manParams(int id, const QByteArray& fio, const char* sex, int age, const QByteArray& group,
                    const QByteArray& testDate)
{
    // Value-initialised, so fields not set below are zero.
    ManParams p{};
    p.IdUser = id;
    p.Fio = fio.constData();
    p.Sex = sex;
    p.Age = age;
    p.GroupName = group.constData();
    p.Tested = testDate.isEmpty() ? 'N' : 'Y';
    // With no date, TestDate is null and Tested is 'N'; otherwise both point into the caller's
    // arrays.
    p.TestDate = testDate.isEmpty() ? nullptr : testDate.constData();
    return p;
}

bool libraryMapped(const QString& path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // canonicalFilePath resolves symbolic links to the real path; it is empty for a file that does
    // not exist, and then the path as given is searched.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return maps.readAll().contains((canonical.isEmpty() ? path : canonical).toUtf8());
}

QByteArray runPython(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(DOVREL_PYTHON), QStringList{script} + args);
    // Any of three outcomes counts as failure and returns an empty result: no finish within two
    // minutes, a crash, or a non-zero exit.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "python helper failed: " << script.toStdString() << "\n"
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

int& modalGeneration()
{
    // One counter for the whole process; it is returned by reference so callers can advance it.
    static int generation = 0;
    return generation;
}

void shoot(QWidget& window, const QString& name)
{
    const QString shots = qEnvironmentVariable("DOVREL_SHOTS");
    // With DOVREL_SHOTS unset, nothing is saved.
    if (!shots.isEmpty())
        window.grab().save(QDir(shots).filePath(name));
}

QString pdfText(const QByteArray& pdf, int page)
{
    QTemporaryDir dir;
    // The PDF is written to a temporary file for pdftotext to read; "-" sends its text to standard
    // output.
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    // Closing flushes the bytes before pdftotext opens the file.
    file.close();
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // With page 0 or less, every page is read; page 2 gives -f 2 -l 2, which is that page alone.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // The wait is capped at one minute; the output is read even after a failure.
    EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0)
        << "pdftotext (package poppler-utils) failed: " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool pdfToTextInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

bool hasRow(const QString& text, const QStringList& cells)
{
    QStringList parts;
    // Empty cells are left out of the pattern, so they need not appear in the text.
    for (const QString& c : cells)
        if (!c.isEmpty())
            parts << QRegularExpression::escape(c);
    // For cells {"Total", "", "12"} the pattern is (^|\s)Total\s+12(\s|$); the boundaries keep
    // "12" from matching inside "123". With the multiline option, ^ and $ match at each line.
    const QRegularExpression row(QStringLiteral("(^|\\s)") + parts.join(QStringLiteral("\\s+")) +
                                     QStringLiteral("(\\s|$)"),
                                 QRegularExpression::MultilineOption);
    return row.match(text).hasMatch();
}

} // namespace dovrel::test
