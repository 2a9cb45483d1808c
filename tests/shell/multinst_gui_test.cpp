// One copy per user: a later copy brings the first to the front and ends.
#include "multinst.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

namespace dovrel {
namespace {

QString uniqueKey()
{
    return QStringLiteral("DovrelTest-") + QUuid::createUuid().toString(QUuid::Id128);
}

TEST(SingleInstance, ASecondCopyEndsAndRestoresTheMinimisedFirst)
{
    const QString key = uniqueKey();
    SingleInstance first(key);
    ASSERT_EQ(first.check(), SingleInstance::Outcome::First);
    QWidget window;
    window.show();
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    QObject::connect(&first, &SingleInstance::activationRequested, &window, [&window] { bringToFront(&window); });
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    SingleInstance second(key);
    EXPECT_EQ(second.check(), SingleInstance::Outcome::Another);
    QTRY_COMPARE(asked.count(), 1);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST(SingleInstance, TheNameHoldsTheUserAndTheFirstCopysEndFreesIt)
{
    const QString key = uniqueKey();
    {
        SingleInstance first(key);
        ASSERT_EQ(first.check(), SingleInstance::Outcome::First);
        EXPECT_TRUE(first.serverName().startsWith(key + QLatin1Char('-')));
        EXPECT_GT(first.serverName().size(), key.size() + 1);
    }
    // The socket lives in the abstract namespace: nothing is left that would block the next start.
    SingleInstance next(key);
    EXPECT_EQ(next.check(), SingleInstance::Outcome::First);
}

} // namespace
} // namespace dovrel
