/*
 * Feeds system broadcasts to the manager and checks which are shown and which are recorded in the
 * account's SysBroadcast.xml. The record is what stops repeats: a text already in it is not shown
 * again. OnGetSystemBroadcast returns 0 for a broadcast it accepted and -1 for one it dropped. One
 * test uses SysBroadcastFile without the manager, to check how records are read and rewritten.
 */
#include "tests/client/bridge/bridgetestsupport.h"

#include "client/bridge/sysbroadcastfile.h"

#include <QFile>

namespace {

class SysBroadcastTest : public BridgeTest
{
protected:
    QString FilePath() const { return programDir.path() + "/12345/SysBroadcast.xml"; }
    // A file that cannot be opened gives the same empty result as an empty file.
    QByteArray FileBytes() const
    {
        QFile f(FilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SysBroadcastTest, NewTextsAreShownOnceAndRecorded)
{
    LoginFully();
    EXPECT_EQ(mgr->OnGetSystemBroadcast(0, 0, u"Maintenance <b>tonight</b>"), 0);
    ASSERT_EQ(notices->broadcasts.size(), 1);
    EXPECT_EQ(notices->broadcasts[0], QStringLiteral("Maintenance <b>tonight</b>"));
    const QByteArray first = FileBytes();
    EXPECT_TRUE(first.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>")) << first.constData();
    EXPECT_TRUE(first.contains("<!DOCTYPE SysBroadcast>"));
    // Inside the attribute '<' has to be escaped, while XML allows '>' to stand as it is.
    EXPECT_TRUE(first.contains("Text=\"Maintenance &lt;b>tonight&lt;/b>\"")) << first.constData();

    // The same text again: not shown, file untouched.
    EXPECT_EQ(mgr->OnGetSystemBroadcast(0, 0, u"Maintenance <b>tonight</b>"), -1);
    EXPECT_EQ(notices->broadcasts.size(), 1);
    EXPECT_EQ(FileBytes(), first);

    // Case matters; blanks alone or nothing are no broadcast.
    EXPECT_EQ(mgr->OnGetSystemBroadcast(0, 0, u"maintenance <b>tonight</b>"), 0);
    EXPECT_EQ(mgr->OnGetSystemBroadcast(0, 0, u"   "), -1);
    EXPECT_EQ(mgr->OnGetSystemBroadcast(0, 7, u""), -1);
    EXPECT_EQ(mgr->OnGetSystemBroadcast(0, 0, nullptr), -1);
    EXPECT_EQ(notices->broadcasts.size(), 2);
    EXPECT_EQ(mgr->loadSysBroadcasts(),
              (QStringList{QStringLiteral("Maintenance <b>tonight</b>"), QStringLiteral("maintenance <b>tonight</b>")}));
}

TEST_F(SysBroadcastTest, UnreadableFileIsMovedAsideNotBlocking)
{
    LoginFully();
    // The first content is no XML at all; the second is well-formed but has the wrong root. It
    // even holds the text "a", which must not count as already shown.
    for (const QByteArray& content : {QByteArray("<<< not xml"), QByteArray("<Other><Broadcast Text=\"a\"/></Other>")}) {
        SCOPED_TRACE(content.constData());
        {
            // The inner block closes the file, so its content is on disk before the manager reads
            // it.
            QFile f(FilePath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        EXPECT_EQ(mgr->OnGetSystemBroadcast(0, 0, u"a"), 0);
        QFile aside(FilePath() + ".bad");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        // The second round also expects its own content here, so a newer unreadable file replaces
        // the one set aside before.
        EXPECT_EQ(aside.readAll(), content);
        EXPECT_EQ(mgr->loadSysBroadcasts(), QStringList{QStringLiteral("a")});
    }
}

TEST_F(SysBroadcastTest, ReaderSkipsForeignElementsAndMissingText)
{
    const QString path = programDir.path() + "/b.xml";
    // Whatever declaration the file had, the saved file starts with the one
    // declaration line of the record files.
    for (const QByteArray& declaration : {QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"),
                                         QByteArray("<?xml version='1.0' encoding='UTF-8'?>"), QByteArray()}) {
        SCOPED_TRACE(declaration.constData());
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(declaration + "<!DOCTYPE SysBroadcast><SysBroadcast>"
                                  "<Broadcast Text=\"one\"/><Note Text=\"x\"/><Broadcast/></SysBroadcast>");
        }
        SysBroadcastFile file(path);
        // The Note element is skipped although it has a Text, while a Broadcast without one still
        // counts as an empty entry.
        EXPECT_EQ(file.Load(), (QStringList{QStringLiteral("one"), QString()}));
        ASSERT_TRUE(file.Append(QStringLiteral("two")));
        // A second object has to read the file anew, so this checks what Append wrote and not what
        // the first object remembers.
        SysBroadcastFile again(path);
        EXPECT_EQ(again.Load(), (QStringList{QStringLiteral("one"), QString(), QStringLiteral("two")}));
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readLine(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"));
        // readAll goes on after the first line, so a count of 0 means that the old declaration was
        // replaced and not kept below the new one.
        EXPECT_EQ(saved.readAll().count("<?xml"), 0);
    }
}

// A broadcast that arrives before the login is complete is neither shown nor recorded, so the same
// text can still be shown later.
TEST_F(SysBroadcastTest, BroadcastDuringLoginIsDropped)
{
    LoginUpToGroups();
    EXPECT_EQ(mgr->OnGetSystemBroadcast(0, 0, u"early"), -1);
    EXPECT_TRUE(notices->broadcasts.isEmpty());
    EXPECT_FALSE(QFile::exists(FilePath()));
}

} // namespace
