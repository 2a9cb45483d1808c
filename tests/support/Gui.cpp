/*
 * Test helpers that find widgets by objectName and send them real clicks and key events, as a
 * user's input would arrive.
 */
#include "Gui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace dovrel::test {

void click(QWidget* window, const char* buttonName)
{
    // When no such button exists, child has already recorded the failure, so nothing is clicked.
    if (auto* b = child<QAbstractButton>(window, buttonName)) {
        EXPECT_TRUE(b->isEnabled()) << buttonName << " is disabled";
        b->click();
    }
}

void clickChild(QWidget* parent, const char* name)
{
    if (auto* w = child<QWidget>(parent, name))
        QTest::mouseClick(w, Qt::LeftButton);
}

void press(QWidget* window, int key, int count)
{
    for (int i = 0; i < count; ++i) {
        // Focus is read again before each key, because a key such as Tab may move it to another
        // widget.
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    }
}

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // Each character is sent as the event text with Key_unknown, so no key code is needed for
        // letters outside the Latin range.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace dovrel::test
