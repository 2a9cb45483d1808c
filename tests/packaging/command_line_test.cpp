// The programs on PATH as an administrator meets them in a terminal: -h/--help and -v/--version answer in Russian
// and exit, also where there is no display, and a wrong command line is refused on standard error.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Result of one run. exitCode stays -1 when the program did not finish within 30 seconds or did
// not end normally, so a hang or crash can be told apart from a refusal.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program as from a terminal without a desktop: no display, no platform chosen for Qt.
Outcome run(const char* program, const QStringList& args)
{
    // Starts from the caller's environment so PATH and library paths still resolve. It then drops
    // the display variables and QT_QPA_PLATFORM, so a program that needs a GUI platform fails here
    // instead of opening a window.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(program), args);
    Outcome result;
    // On timeout or crash the streams are not read, and the default Outcome is returned: exitCode
    // -1 and empty texts.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    // Both streams are decoded as UTF-8, which the Russian texts in the cases need in order to
    // compare equal.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    // QStringLiteral takes only a string literal, so DOVREL_VERSION must expand to one.
    const QString version = QStringLiteral(DOVREL_VERSION);
    const struct {
        const char* program;
        const char* arg;
        QString says; // a part of what the program prints
    } cases[] = {
        {DOVREL_PROGRAM, "--help", QStringLiteral("Использование: dovrel [-h | --help | -v | --version]")},
        {DOVREL_PROGRAM, "-h", QStringLiteral("показать версию и выйти")},
        {DOVREL_PROGRAM, "--version", QStringLiteral("dovrel (Veltara Shell), версия %1\n").arg(version)},
        {DOVREL_PROGRAM, "-v", QStringLiteral("версия %1").arg(version)},
        {DOVREL_CONTENT_TOOL, "--help", QStringLiteral("Использование: ")},
        {DOVREL_CONTENT_TOOL, "--help", QStringLiteral("ПАПКА_ТАБЛИЦ")},
        {DOVREL_CONTENT_TOOL, "--version", QStringLiteral("dovrel-content %1\n").arg(version)},
        {DOVREL_MIGRATE_TOOL, "--help", QStringLiteral("Использование: ")},
        {DOVREL_MIGRATE_TOOL, "--help", QStringLiteral("--sslmode")},
        {DOVREL_MIGRATE_TOOL, "-v", QStringLiteral("dovrel-migrate %1\n").arg(version)},
        {DOVREL_RESTORE_TOOL, "--help", QStringLiteral("Использование: ")},
        {DOVREL_RESTORE_TOOL, "-h", QStringLiteral("--yes")},
        {DOVREL_RESTORE_TOOL, "--version", QStringLiteral("dovrel-restore %1\n").arg(version)},
    };
    // Each case starts the program afresh. A program appears several times so that separate parts
    // of its help text are checked one by one.
    for (const auto& c : cases) {
        const Outcome r = run(c.program, {QString::fromLatin1(c.arg)});
        const std::string what = std::string(c.program) + " " + c.arg;
        EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.says)) << what << " printed:\n" << r.out.toStdString();
        // Help and version must leave standard error empty, so any warning printed on a headless
        // start also fails the case.
        EXPECT_EQ(r.err, QString()) << what;
    }
}

TEST(CommandLine, AWrongCommandLineIsRefusedOnStandardErrorInRussian)
{
    const struct {
        const char* program;
        QStringList args;
        QString says;
    } cases[] = {
        {DOVREL_CONTENT_TOOL, {}, QStringLiteral("Использование: ")},
        {DOVREL_CONTENT_TOOL, {QStringLiteral("only-one")}, QStringLiteral("Использование: ")},
        {DOVREL_MIGRATE_TOOL, {}, QStringLiteral("Использование: ")},
        {DOVREL_MIGRATE_TOOL,
         {QStringLiteral("DB"), QStringLiteral("--sslmode"), QStringLiteral("sometimes")},
         QStringLiteral("Неизвестный режим шифрования: sometimes")},
        {DOVREL_MIGRATE_TOOL, {QStringLiteral("--colour")}, QStringLiteral("Неизвестный параметр «colour»")},
        {DOVREL_RESTORE_TOOL, {}, QStringLiteral("Использование: ")},
        {DOVREL_RESTORE_TOOL, {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("Использование: ")},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.program, c.args);
        const std::string what = std::string(c.program) + " " + c.args.join(u' ').toStdString();
        // Any non-zero code counts as a refusal. The next check rejects -1, which run() returns
        // for a hang or crash.
        EXPECT_NE(r.exitCode, 0) << what;
        EXPECT_NE(r.exitCode, -1) << what << ": did not end by itself";
        // A refusal prints nothing on standard output; the usage text must come on standard error
        // only.
        EXPECT_EQ(r.out, QString()) << what;
        EXPECT_TRUE(r.err.contains(c.says)) << what << " said:\n" << r.err.toStdString();
    }
}
