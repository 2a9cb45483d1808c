#pragma once
#include <QString>
#include <QStringList>

#include <QPointer>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QObject;
class QWidget;

namespace dovrel {

enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Cancel, Yes, No };

// One message box as the user sees it.
struct Box {
    QString title;
    QString text;
    BoxIcon icon = BoxIcon::None;
    BoxButtons buttons = BoxButtons::Ok;
    BoxAnswer defaultAnswer = BoxAnswer::Ok;
    bool unforeseen = false; // the general error box of an unforeseen error
    bool selectable = false; // the text can be selected and copied (an address to take elsewhere)
};

// One input box (a line of text, OK and Cancel).
struct InputBox {
    QString title;
    QString label;
    QString initial;
};

// The message boxes of the suite. Every window asks through this service, never through QMessageBox directly,
// so that tests can answer the boxes (ScriptedDialogs) and the texts stay in one style.
// The installed service is kept on the application object, so the module libraries use the same one as the shell.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual BoxAnswer show(QWidget* parent, const Box& box) = 0;
    // The text typed, or nothing when the user cancelled.
    virtual std::optional<QString> input(QWidget* parent, const InputBox& box) = 0;
    // Asks the desktop to open a web or mail address. notOpened runs when it turns out that nothing opened it: at
    // once, or when the desktop's opener gives up a moment later. The asking ends with `owner` at the latest.
    virtual void openOnDesktop(const QUrl& address, QObject* owner, const std::function<void()>& notOpened) = 0;

    // The service in use: the installed one, else real boxes.
    static Dialogs& current();
    // Installs a service for the whole process; nullptr returns to real boxes.
    static void install(Dialogs* service);

    // The kinds of box the suite uses.
    static void error(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Ошибка"));
    static void refusal(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Предупреждение"));
    static void notice(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Информация"));
    // A Yes/No question with a question icon; true for Yes.
    static bool ask(QWidget* parent, const QString& text, const QString& title, bool noIsDefault = false);
    // Deletions are confirmed in a Yes/No box titled "Подтверждение удаления", No the default.
    static bool confirmDeletion(QWidget* parent, const QString& text);
    // The box for an error nobody foresaw (database engine, spreadsheet, file access); the program goes on.
    static void unforeseenError(QWidget* parent, const QString& text);
    static BoxAnswer box(QWidget* parent, const Box& box);
    static std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                          const QString& initial = {});
    // Opens a web site or a new mail message (a mailto: address) on the desktop. When nothing opens it, a notice
    // over `parent` shows the address as text the user can select and copy.
    static void openAddress(QWidget* parent, const QUrl& address);
};

// Real boxes: QMessageBox and QInputDialog; addresses go to the desktop.
class RealDialogs final : public Dialogs {
public:
    BoxAnswer show(QWidget* parent, const Box& box) override;
    std::optional<QString> input(QWidget* parent, const InputBox& box) override;
    void openOnDesktop(const QUrl& address, QObject* owner, const std::function<void()>& notOpened) override;
};

// The tests' stand-in: records every box with the window it was shown over, and gives the answers a test queued,
// else each box's default answer (and a cancelled input box). Addresses are recorded and, unless desktopOpens,
// nothing opens them. Installs itself while it lives.
class ScriptedDialogs final : public Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    BoxAnswer show(QWidget* parent, const Box& box) override;
    std::optional<QString> input(QWidget* parent, const InputBox& box) override;
    void openOnDesktop(const QUrl& address, QObject* owner, const std::function<void()>& notOpened) override;

    void answer(BoxAnswer a) { answers.push_back(a); }
    void type(const std::optional<QString>& text) { inputs.push_back(text); }
    QStringList texts() const; // the texts of the boxes shown, in order
    const Box& last() const { return shown.back(); }

    // Where a box was shown: its parent's window, whether that window was on screen, and its objectName.
    struct Owner {
        QPointer<QWidget> window;
        bool visible = false;
        QString name;
    };

    std::vector<Box> shown;
    std::vector<Owner> owners; // one per box shown, in the same order
    std::vector<InputBox> inputsShown;
    std::vector<Owner> inputOwners; // one per input box shown
    std::vector<QUrl> addresses;    // the addresses given to the desktop
    bool desktopOpens = false;
    std::deque<BoxAnswer> answers;
    std::deque<std::optional<QString>> inputs;

private:
    Dialogs* previous_;
};

// Runs a user's command and shows any exception that escapes it in the unforeseen-error box; false then.
template <class F>
bool guarded(QWidget* parent, F&& command);

void reportUnforeseen(QWidget* parent, const std::exception* error);

// The window a module's call came from, for what the module shows before it has a window of its own (or without
// one, as an export): the active window; none while the shell's window is hidden for the call.
QWidget* callerWindow();

// Runs a modal dialog whose opening step may have something to say (stored data that does not fit, a question
// about it): the dialog comes on screen first, then the step runs, with its boxes and any error over the dialog,
// then the dialog's loop, which the step may already have ended. Returns what exec() returns.
int execShown(QDialog& dialog, const std::function<void()>& opening);

template <class F>
bool guarded(QWidget* parent, F&& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        reportUnforeseen(parent, &e);
    } catch (...) {
        reportUnforeseen(parent, nullptr);
    }
    return false;
}

} // namespace dovrel
