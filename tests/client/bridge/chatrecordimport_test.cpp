/*
 * Drives the import of XML chat files into base_chat_history and reads back both the table and the
 * folder. The fixture signs in first, and the two import tests then write files into the user's
 * folder, call ImportXmlHistory and check its return value, the rows and which files remain. The
 * last test calls the text-splitting helper directly, with no file or table involved.
 */
#include "tests/client/bridge/bridgetestsupport.h"

#include "client/bridge/chatrecordimporter.h"

#include <QFile>
#include <QSqlQuery>

namespace {

class ChatRecordImportTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        LoginFully();
        folder = programDir.path() + "/12345";
    }

    void Write(const QString& name, const QByteArray& content)
    {
        QFile f(folder + "/" + name);
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    static QStringList Rows()
    {
        QSqlQuery q;
        QStringList rows;
        // A failed query yields a marker row, so it can't be mistaken for an empty table.
        if (!q.exec("select chat_participant_loginid, sender_nickname, sender_avatar_index, receiver_loginid, "
                    "datetime, font, plain_msg, msg from base_chat_history order by id"))
            return {QStringLiteral("query failed")};
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < 8; ++i)
                cols << q.value(i).toString();
            rows << cols.join('|');
        }
        return rows;
    }

    QString folder;
};

// The XML parser turns &amp;amp; into a plain ampersand, so the first text reads "size=9&hello"
// and is stored as "hello". The third sender has no PictureIndex and is expected as 0.
const QByteArray kRecord =
    "<ChatRecord>"
    "<Msg Date=\"2009-01-02\" Time=\"10:11:12\"><From FriendlyName=\"Ann\" PictureIndex=\"3\"/>"
    "<To FriendlyName=\"Bob\" PictureIndex=\"x\"/><Text Font=\"Song\" Color=\"#000000\">size=9&amp;hello</Text></Msg>"
    "<Msg Date=\"d\" Time=\"t\"><From FriendlyName=\"Bob\" PictureIndex=\"1\"/><To FriendlyName=\"Ann\"/>"
    "<Text>no amp</Text></Msg>"
    "<Msg Date=\"d\" Time=\"t\"><From FriendlyName=\"Ann\"/><To FriendlyName=\"Bob\"/><Text>ends&amp;</Text></Msg>"
    "<Other/>"
    "</ChatRecord>";

TEST_F(ChatRecordImportTest, RecordsComeBeforeEarlierRowsAndFilesGo)
{
    QSqlQuery q;
    // This row has the lowest id before the import, yet is expected last afterwards, so the
    // imported rows must end up with lower ids than it.
    ASSERT_TRUE(q.exec("insert into base_chat_history (chat_participant_loginid, sender_nickname, sender_avatar_index, "
                       "receiver_loginid, datetime, font, plain_msg, msg) values ('9', 'Old', 2, 'me', '(x)', 'f', "
                       "'earlier', 'earlier')"));
    Write("555.xml", kRecord);
    Write("666.xml", "<Foreign/>");
    Write("EventLog.xml", "<ChatRecord><Msg/></ChatRecord>");

    // The three are the Msg elements of 555.xml; the other two files add nothing and stay on disk.
    EXPECT_EQ(mgr->ImportXmlHistory(), 3);
    const QStringList expected = {
        "555|Ann|3|Bob|(2009-01-02 10:11:12)|Song|hello|hello",
        "555|Bob|1|Ann|(d t)||no amp|no amp",
        "555|Ann|0|Bob|(d t)|||",
        "9|Old|2|me|(x)|f|earlier|earlier",
    };
    EXPECT_EQ(Rows(), expected);
    EXPECT_FALSE(QFile::exists(folder + "/555.xml"));
    EXPECT_TRUE(QFile::exists(folder + "/666.xml"));
    EXPECT_TRUE(QFile::exists(folder + "/EventLog.xml"));
}

TEST_F(ChatRecordImportTest, AFailureLosesNothing)
{
    QSqlQuery q;
    ASSERT_TRUE(q.exec("insert into base_chat_history (chat_participant_loginid, msg) values ('9', 'earlier')"));
    // Inserts fail from the first imported row on; the delete must roll back.
    ASSERT_TRUE(q.exec("create trigger refuse before insert on base_chat_history "
                       "begin select raise(abort, 'refused'); end"));
    Write("555.xml", kRecord);
    EXPECT_EQ(mgr->ImportXmlHistory(), -1);
    ASSERT_TRUE(q.exec("select count(*) from base_chat_history"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    // The file is still there after the rollback, so its messages are not lost.
    EXPECT_TRUE(QFile::exists(folder + "/555.xml"));
}

TEST_F(ChatRecordImportTest, MessageTextIsAfterTheLastAmpersand)
{
    EXPECT_EQ(ChatRecordImporter::MessageText("a&b&c"), QStringLiteral("c"));
    EXPECT_EQ(ChatRecordImporter::MessageText("plain"), QStringLiteral("plain"));
    EXPECT_EQ(ChatRecordImporter::MessageText("end&"), QString());
}

} // namespace
