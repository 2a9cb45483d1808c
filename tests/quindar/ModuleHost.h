#pragma once
// Calling Quindar.so as the shell does, and acting on its modal windows while a call blocks.
#include "Gui.h"
#include "ManParams.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QLibrary;
class QWidget;

namespace quindar::test {

// An examinee as the shell hands it over; the texts live as long as this object.
struct Examinee {
    int id = 1;
    QByteArray fio = "Петрова Анна Сергеевна";
    QByteArray sex = "Ж";
    int age = 30;
    QByteArray group = "Группа 1";
    QByteArray testDate; // empty: not tested
    bool nullSex = false;

    ManParams params() const;
};

// The shell's side of a call: loads <program folder>/Quindar.so by its absolute path and calls one export.
// unload() then flushes deferred deletes and unloads as the shell does, and fails the test when the library stays
// mapped. Texts the module handed out (message boxes the scripted dialogs recorded) point into the library until
// then: check them before unloading.
class Module {
public:
    Module();
    ~Module();
    uint8_t showWind(const Examinee& examinee);
    uint8_t exportToExcel(int idDb, const QByteArray& dbName);
    // StoredResults for these examinees; `stored` keeps its size.
    uint8_t storedResults(const std::vector<int32_t>& ids, std::vector<uint8_t>& stored);
    void unload();

private:
    QFunctionPointer resolve(const char* name);
    QString path_;
    std::unique_ptr<QLibrary> library_;
};

// Steps run in order, each when the window with the given objectName is the active modal widget. Waiting is done
// with zero-time timers; a step that never finds its window fails the test and the windows are closed.
class ModalScript : public QObject {
public:
    using Action = std::function<void(QWidget*)>;
    ModalScript& on(const QString& windowName, Action action);
    // Starts acting once control returns to an event loop (the call under test).
    void start();
    bool done() const { return steps_.empty(); }

private:
    void tick();

    struct Step {
        QString window;
        Action action;
    };
    std::deque<Step> steps_;
    int waited_ = 0;
    bool closing_ = false;
};

using dovrel::test::child;
using dovrel::test::click;
using dovrel::test::press;

} // namespace quindar::test
