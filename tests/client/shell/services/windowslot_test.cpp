// Places of main windows on one display: the first free one per client,
// given back when the client goes.
#include "client/shell/windowslot.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

// The lock folder lies in a temporary folder of the test's own.
class WindowSlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_saved.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_saved);
    }
    QTemporaryDir m_tmp;
    QByteArray m_saved;
};

} // namespace

TEST_F(WindowSlotTest, EachClientOnADisplayTakesTheFirstFreePlace)
{
    auto first = std::make_unique<WindowSlot>(QStringLiteral("xcb-:7"));
    WindowSlot second(QStringLiteral("xcb-:7"));
    WindowSlot elsewhere(QStringLiteral("xcb-:8"));
    EXPECT_EQ(first->Number(), 0);
    EXPECT_EQ(first->Offset(), QPoint(0, 0));
    EXPECT_EQ(second.Number(), 1);
    EXPECT_EQ(second.Offset(), QPoint(-WindowSlot::kStep, WindowSlot::kStep));
    EXPECT_EQ(elsewhere.Number(), 0) << "another display has places of its own";

    // The first client goes: the next one opens where it was.
    first.reset();
    WindowSlot third(QStringLiteral("xcb-:7"));
    EXPECT_EQ(third.Number(), 0);

    const QFileInfo folder(m_tmp.path() + QStringLiteral("/oxu-windows-%1").arg(::getuid()));
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(WindowSlotTest, WithoutASharedDisplayOrAUsableFolderEveryWindowTakesTheFirstPlace)
{
    // Offscreen, every process has a screen of its own.
    EXPECT_TRUE(WindowSlot::CurrentDisplay().isEmpty());
    WindowSlot a{QString()};
    WindowSlot b{QString()};
    EXPECT_EQ(a.Number(), 0);
    EXPECT_EQ(b.Number(), 0);
    EXPECT_TRUE(QDir(m_tmp.path()).isEmpty()) << "nothing locked";

    // A lock folder that is not the user's own alone is not used.
    const QString folder = m_tmp.path() + QStringLiteral("/oxu-windows-%1").arg(::getuid());
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    WindowSlot c(QStringLiteral("xcb-:7"));
    WindowSlot d(QStringLiteral("xcb-:7"));
    EXPECT_EQ(c.Number(), 0);
    EXPECT_EQ(d.Number(), 0);
}

TEST_F(WindowSlotTest, DisplayNamesBecomeSafeFileNames)
{
    WindowSlot odd(QStringLiteral("xcb-host/../x:10.0"));
    const QStringList files =
        QDir(m_tmp.path() + QStringLiteral("/oxu-windows-%1").arg(::getuid())).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first(), QStringLiteral("xcb-host_.._x_10.0-0"));
}
