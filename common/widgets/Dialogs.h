#pragma once
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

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

    // The service in use: the installed one, else real boxes.
    static Dialogs& current();
    // Installs a service for the whole process; nullptr returns to real boxes.
    static void install(Dialogs* service);

    // The kinds of box the suite uses.
    static void error(QWidget* parent, const QString& text, const QString& title = QStringLiteral("Ошибка"));
    static void refusal(QWidget* parent, const QString& text,
                        const QString& title = QStringLiteral("Предупреждение"));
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
};

// Real boxes: QMessageBox and QInputDialog.
class RealDialogs final : public Dialogs {
public:
    BoxAnswer show(QWidget* parent, const Box& box) override;
    std::optional<QString> input(QWidget* parent, const InputBox& box) override;
};

// The tests' stand-in: records every box and gives the answers a test queued, else each box's default answer
// (and a cancelled input box). Installs itself while it lives.
class ScriptedDialogs final : public Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    BoxAnswer show(QWidget* parent, const Box& box) override;
    std::optional<QString> input(QWidget* parent, const InputBox& box) override;

    void answer(BoxAnswer a) { answers.push_back(a); }
    void type(const std::optional<QString>& text) { inputs.push_back(text); }
    QStringList texts() const;          // the texts of the boxes shown, in order
    const Box& last() const { return shown.back(); }

    std::vector<Box> shown;
    std::vector<InputBox> inputsShown;
    std::deque<BoxAnswer> answers;
    std::deque<std::optional<QString>> inputs;

private:
    Dialogs* previous_;
};

// Runs a user's command and shows any exception that escapes it in the unforeseen-error box; false then.
template <class F>
bool guarded(QWidget* parent, F&& command);

void reportUnforeseen(QWidget* parent, const std::exception* error);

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
