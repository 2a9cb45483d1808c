#pragma once
// Driving windows in tests as the user would, by objectName.
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

class QWidget;

namespace dovrel::test {

// The child of a window by objectName; fails the test (and gives nullptr) when absent.
template <class T = QWidget>
T* child(const QObject* parent, const char* name)
{
    T* found = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        ADD_FAILURE() << "no child named " << name;
    return found;
}
template <class T = QWidget>
T* child(const QObject& parent, const char* name)
{
    return child<T>(&parent, name);
}

// Clicks an enabled button of a window by objectName; a disabled one fails the test.
void click(QWidget* window, const char* buttonName);
// A mouse click on a button or another widget found by objectName.
void clickChild(QWidget* parent, const char* name);
// Presses a key on a window as the user would: on its focus widget, else on the window.
void press(QWidget* window, int key, int count = 1);
// Types a text into a widget, one key event per character (Cyrillic included).
void typeText(QWidget* widget, const QString& text);

} // namespace dovrel::test
