// What the suite shows on the desktop by itself: the help window, addresses handed to the desktop with their
// fallback, the real message and input boxes, and windows whose opening step has something to say.
#include "Application.h"
#include "Dialogs.h"
#include "Errors.h"
#include "Gui.h"
#include "Help_Frm.h"
#include "Modal.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace dovrel;

namespace {

// Builds a UTF-8 help page whose title becomes the window title. It has a heading with id "1" for
// context number 1, a link to "#far" inside the file, a link out of the file, and 200 filler
// paragraphs that push the "far" heading far enough down for the scroll check of more than 1000
// pixels to mean something.
QByteArray helpFile()
{
    QByteArray html =
        "<html><head><meta charset=\"utf-8\"><title>Справка теста</title></head><body>"
        "<h1 id=\"1\">Начало</h1><p><a href=\"#far\">Дальше</a> <a href=\"https://example.org/\">Сайт</a></p>";
    for (int i = 0; i < 200; ++i)
        html += "<p>Абзац, чтобы раздел ушёл далеко вниз.</p>";
    return html + "<h2 id=\"far\">Далеко</h2><p>Конец.</p></body></html>";
}

using dovrel::test::child;

} // namespace

// showHelp makes the form as a child of the owner, findable by the object name Help_Form, yet a
// separate non-modal window. Its source is the help file's local URL, with the context number as
// the fragment. Back, Forward and Contents move through the browser's history, and Contents
// returns to the context topic at the same scroll position it first had.
TEST(HelpWindow, OpensAtTheTopicOfTheContextNumberAndFollowsItsLinksWithoutABrowser)
{
    // The temporary program folder is where showHelp looks the file up by name; ScriptedDialogs
    // records boxes and handed-out addresses instead of showing them.
    test::TempProgramFolder folder;
    folder.writeFile(QStringLiteral("Test.html"), helpFile());
    ScriptedDialogs dialogs;
    test::DesktopUrls desktop;
    QWidget owner;
    owner.setObjectName(QStringLiteral("Owner"));
    owner.show();

    showHelp(&owner, QStringLiteral("Test.html"), 1);
    auto* help = owner.findChild<THelp_Form*>(QStringLiteral("Help_Form"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->windowModality(), Qt::NonModal);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Справка теста"));
    QUrl topic = QUrl::fromLocalFile(folder.file(QStringLiteral("Test.html")));
    topic.setFragment(QStringLiteral("1"));
    EXPECT_EQ(help->source(), topic);

    auto* browser = child<QTextBrowser>(help, "Help_Browser");
    auto* back = child<QToolButton>(help, "Back_Button");
    auto* forward = child<QToolButton>(help, "Forward_Button");
    // Nothing has been visited yet, so there is no history to go back to.
    EXPECT_FALSE(back->isEnabled());
    const int atTopic = browser->verticalScrollBar()->value();
    // Emitting anchorClicked takes the same path as a click on the link, without a mouse position.
    emit browser->anchorClicked(QUrl(QStringLiteral("#far")));
    EXPECT_EQ(help->source().fragment(), QStringLiteral("far"));
    // The margin of 1000 only holds because the filler paragraphs put "far" well below the first
    // heading.
    EXPECT_GT(browser->verticalScrollBar()->value(), atTopic + 1000) << "scrolled to the anchor";
    ASSERT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(help->source(), topic);
    ASSERT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(help->source().fragment(), QStringLiteral("far"));
    // Contents goes straight back to the context topic rather than one step back, and its scroll
    // value must equal the one recorded on opening.
    child<QToolButton>(help, "Contents_Button")->click();
    EXPECT_EQ(help->source(), topic);
    EXPECT_EQ(browser->verticalScrollBar()->value(), atTopic);

    // A link out of the file goes to the desktop, with the address shown when nothing opens it.
    emit browser->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
    // The address is recorded by ScriptedDialogs, the browser's source stays on the topic, and
    // nothing reaches the recorded desktop opener.
    ASSERT_EQ(dialogs.addresses.size(), 1u);
    EXPECT_EQ(dialogs.addresses[0], QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(help->source(), topic);
    EXPECT_TRUE(desktop.opened.isEmpty());

    // The next call brings the same window back.
    help->close();
    showHelp(&owner, QStringLiteral("Test.html"), 1);
    EXPECT_EQ(owner.findChildren<THelp_Form*>().size(), 1);
    EXPECT_TRUE(help->isVisible());
}

// A help file that is not in the program folder gives one error box naming the file, owned by the
// calling window, and no help form is made.
TEST(HelpWindow, AMissingHelpFileIsToldOverTheWindow)
{
    test::TempProgramFolder folder;
    ScriptedDialogs dialogs;
    QWidget owner;
    owner.setObjectName(QStringLiteral("Owner"));
    owner.show();
    showHelp(&owner, QStringLiteral("Нет.html"), 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().icon, BoxIcon::Error);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Нет.html")));
    EXPECT_EQ(dialogs.owners.back().window, &owner);
    EXPECT_TRUE(owner.findChildren<THelp_Form*>().isEmpty());
}

// For each address, openAddress records it and, when the desktop does not open it, shows one
// selectable box holding the text to copy. For mailto that text is the bare address without its
// scheme. Once desktopOpens is set, no box is shown.
TEST(DesktopAddresses, WhenNothingOpensAnAddressItIsShownToCopy)
{
    ScriptedDialogs dialogs;
    QWidget window;
    window.setObjectName(QStringLiteral("Window"));
    window.show();
    const struct {
        QUrl address;
        QString shown;
    } cases[] = {
        {QUrl(QStringLiteral("https://www.veltara.ru/")), QStringLiteral("https://www.veltara.ru/")},
        {QUrl(QStringLiteral("mailto:support@veltara.ru")), QStringLiteral("support@veltara.ru")},
    };
    for (const auto& c : cases) {
        // Boxes and owners are cleared per case so that the size check counts only this case's
        // box; addresses are not cleared, hence back().
        dialogs.shown.clear();
        dialogs.owners.clear();
        Dialogs::openAddress(&window, c.address);
        EXPECT_EQ(dialogs.addresses.back(), c.address);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_TRUE(dialogs.last().selectable);
        EXPECT_TRUE(dialogs.last().text.contains(c.shown)) << dialogs.last().text.toStdString();
        EXPECT_EQ(dialogs.owners.back().window, &window);
    }
    dialogs.shown.clear();
    dialogs.desktopOpens = true;
    Dialogs::openAddress(&window, cases[0].address);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The desktop's opener is xdg-open: its exit says whether anything opened the address (Qt only knows that it
// started). A stand-in on PATH exits as a desktop with or without a browser would.
TEST(DesktopAddresses, TheOpenersVerdictDecides)
{
    // The temporary folder goes first on PATH so that its xdg-open is found before any other.
    QTemporaryDir bin;
    const QString script = bin.filePath(QStringLiteral("xdg-open"));
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + savedPath);
    RealDialogs real;
    // A nonzero exit (3 here) must call the not-opened callback, and a zero exit must not.
    for (const int code : {3, 0}) {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script writes its first argument, unchanged, to a file named asked next to itself,
        // then exits with the chosen code.
        file.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/asked\"\nexit " + QByteArray::number(code) +
                   "\n");
        file.close();
        // Without the owner's execute bit the shell could not run the script.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QObject owner;
        bool notOpened = false;
        // The space in the address shows that the opener receives the encoded form, %20, as read
        // back from asked.
        real.openOnDesktop(QUrl(QStringLiteral("https://example.org/a b")), &owner, [&] { notOpened = true; });
        // The process runs as a child of owner; the test takes its disappearance as the sign that
        // the exit was handled, so the callback must already have run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return owner.findChildren<QProcess*>().isEmpty(); }));
        EXPECT_EQ(notOpened, code != 0) << code;
        QFile asked(bin.filePath(QStringLiteral("asked")));
        ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
        EXPECT_EQ(asked.readAll(), QByteArray("https://example.org/a%20b"));
    }
    qputenv("PATH", savedPath);
}

// The test kit's modal-window driver: a window that never comes fails the test, and the windows still open are
// closed so that the call waiting in them returns instead of hanging the run.
TEST(ModalDriver, AWindowThatNeverComesFailsAndTheOpenWindowsClose)
{
    // exec on this unrelated dialog blocks until something closes it; the script, still waiting
    // for Expected_Form, must report the miss and close the dialog, or the test never returns.
    QDialog open;
    open.setObjectName(QStringLiteral("Other_Form"));
    dovrel::test::ModalScript script;
    bool acted = false;
    script.on(QStringLiteral("Expected_Form"), [&](QWidget*) { acted = true; });
    // The failure must be non-fatal and carry this text, and the block must finish.
    EXPECT_NONFATAL_FAILURE(
        {
            script.start();
            open.exec();
        },
        "Expected_Form never came up");
    EXPECT_FALSE(acted);
    // done() is true although the step never ran, because the missed window drops the steps after
    // it.
    EXPECT_TRUE(script.done()) << "the steps after a missed window are dropped";
}

// The real boxes, looked at while they are up.
TEST(RealBoxes, AnInputBoxShowsItsWholeTitleAndAnAddressCanBeSelected)
{
    // whenModal runs its callback on the box of the given type once it is up, and each box is
    // closed there so that the waiting call returns.
    RealDialogs real;
    QWidget window;
    window.show();
    int width = 0;
    int titleWidth = 0;
    dovrel::test::whenModal<QInputDialog>([&](QInputDialog& box) {
        QFont bold = box.font();
        bold.setBold(true);
        // The title is measured in a bold copy of the box's font, and the box must be at least 150
        // pixels wider than that.
        titleWidth = QFontMetrics(bold).horizontalAdvance(box.windowTitle());
        width = box.width();
        box.reject();
    });
    // The rejected box makes input return a false result; the third part of the request is left
    // empty.
    EXPECT_FALSE(real.input(&window, {QStringLiteral("Изменить название группы"), QStringLiteral("Группа"), {}}));
    EXPECT_GE(width, titleWidth + 150);

    Qt::TextInteractionFlags flags;
    dovrel::test::whenModal<QMessageBox>([&](QMessageBox& box) {
        flags = box.textInteractionFlags();
        box.accept();
    });
    // With selectable set, the real message box must allow both mouse and keyboard selection, so
    // that an address can be copied.
    Box address{QStringLiteral("Информация"), QStringLiteral("https://www.veltara.ru/"), BoxIcon::Information};
    address.selectable = true;
    real.show(&window, address);
    EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByKeyboard));
}

// A window whose opening step has something to say is on screen before its box shows.
TEST(OpeningStep, ItsBoxShowsOverTheWindowOnScreen)
{
    // execShown must show the dialog modally before running the step, so the step's box is owned
    // by a visible window, recorded here as "Opening".
    ScriptedDialogs dialogs;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("Opening"));
    bool shownFirst = false;
    // The zero-delay timer fires from within the dialog's loop and ends it with Accepted.
    QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
    EXPECT_EQ(execShown(dialog,
                        [&] {
                            shownFirst = dialog.isVisible() && dialog.isModal();
                            Dialogs::refusal(&dialog, QStringLiteral("Неверное количество ответов!"));
                        }),
              QDialog::Accepted);
    EXPECT_TRUE(shownFirst);
    ASSERT_EQ(dialogs.owners.size(), 1u);
    EXPECT_TRUE(dialogs.owners[0].visible);
    EXPECT_EQ(dialogs.owners[0].name, QStringLiteral("Opening"));

    // A step that closes the window leaves no loop behind; its error is told over the window.
    QDialog closing;
    // A step that rejects the dialog and then throws must still return Rejected, leave the dialog
    // hidden, and turn the Error into a box marked unforeseen.
    EXPECT_EQ(execShown(closing,
                        [&] {
                            closing.reject();
                            throw Error(QStringLiteral("Сбой"));
                        }),
              QDialog::Rejected);
    EXPECT_TRUE(dialogs.last().unforeseen);
    EXPECT_FALSE(closing.isVisible());
}
