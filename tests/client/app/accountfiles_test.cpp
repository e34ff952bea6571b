// Every file the client writes into an account's folder during a session
// (history database, broadcasts, dialled numbers, missed and recent calls,
// chat settings, the XML records) is its owner's alone under umask 022:
// files 0600, folders 0700, new ones and ones an earlier release left open.
#include "tests/client/app/apptestsupport.h"

#include "client/bridge/sysbroadcastfile.h"
#include "client/bridge/userdatabase.h"
#include "client/calls/callrecordmenu.h"
#include "client/calls/callrecordmenuitem.h"
#include "client/calls/dialmgr.h"
#include "client/calls/sessionmgr.h"
#include "client/chat/chatcontentedit.h"
#include "client/chat/chatmgr.h"
#include "client/chat/chatwindow.h"
#include "client/contacts/accountxmlfile.h"
#include "client/shell/accountfolder.h"
#include "platform/wintext.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringListModel>

#include <sys/stat.h>

namespace {

// Uses lstat, so a symbolic link is judged itself and not its target. The mask drops the file
// type: 0100600 becomes 0600. A path that cannot be read gives 0, which matches neither wanted
// mode and so shows up as a failure.
int Mode(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : 0;
}

class AccountFilesTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        // Set before the main frame is built, so that whatever it creates falls under this umask
        // too. A file created with the usual 0666 would come out as 0644, which the test must
        // catch.
        m_umask = ::umask(022);
        MainFrameTest::SetUp();
    }
    void TearDown() override
    {
        UserDatabase::Close();
        MainFrameTest::TearDown();
        ::umask(m_umask);
    }

    // What a session writes into the account's folder.
    void Session(const QString& account)
    {
        // A failed ASSERT only leaves Session, not the test that called it; the test still goes on
        // to look at the modes and names.
        ASSERT_TRUE(AccountFolder::Ensure(account));
        ASSERT_TRUE(UserDatabase::Open(AccountFolder::FilePath(account, QStringLiteral("msg"))));
        QSqlQuery insert;
        ASSERT_TRUE(insert.exec(QStringLiteral("insert into base_chat_history (plain_msg) values ('hello')")));

        SysBroadcastFile broadcasts(AccountFolder::FilePath(account, QStringLiteral("SysBroadcast.xml")));
        broadcasts.Load();
        ASSERT_TRUE(broadcasts.Append(QStringLiteral("Welcome")));

        // The returned object is not needed, only the file the call leaves behind.
        delete probe().dialMgr()->rememberNumber(DialMgr::RememberedNumbersPath(account));

        CONCISEINFO caller;
        platform::ToWide(QStringLiteral("13579"), caller.szLoginID);
        platform::ToWide(QStringLiteral("Bob"), caller.szNickName);
        caller.globalID.nUnitID = 13579;
        probe().sessionMgr()->addMissedCall(caller, QStringLiteral("2026-03-01 08:00:00"));

        CallRecordMenu recent;
        recent.addRecord(CallRecordMenuItem(QStringLiteral("13800000000"), QStringLiteral("2026-03-01 08:00"),
                                            QStringLiteral("Bob")));

        // The unit id, 31, is also the number under which the chat window is looked up next.
        probe().chatMgr()->slot_StartChat(Person(31, QStringLiteral("31000"), QStringLiteral("Bob"), 2));
        ChatWindow* chat = probe().chatMgr()->chatWindow(31);
        ASSERT_NE(chat, nullptr);
        chat->slot_ModifyCellphone(QStringLiteral("0086"), QStringLiteral("13800000000"));
        chat->input()->saveColor(0xff112233u);

        // Unlike the steps above, nothing here names the account, so the caller has to sign in
        // first.
        for (const char* root : {"RecentContact", "EventLog"}) {
            AccountXmlFile file(QString::fromLatin1(root));
            file.startNew();
            ASSERT_TRUE(file.save()) << root;
        }
    }

    mode_t m_umask = 0;
};

// Runs the same session twice on one folder: first on a new account, then after every entry has
// been opened up. The second pass shows that rewriting an existing file also tightens its mode,
// not just that creation does.
TEST_F(AccountFilesTest, EveryFileOfAnAccountIsItsOwnersAlone)
{
    const QString account = QStringLiteral("24680");
    const QString folder = AccountFolder::Path(account);
    // Without this list the mode check would pass on an empty folder. Other files may exist too;
    // their modes are checked all the same.
    const QStringList expected {QStringLiteral("EventLog.xml"), QStringLiteral("RecentContact.xml"),
                                QStringLiteral("SysBroadcast.xml"), QStringLiteral("font.ini"),
                                QStringLiteral("msg"), QStringLiteral("phonenumbers.txt"),
                                QStringLiteral("prompt.ini"), QStringLiteral("recentlyrecords.ini"),
                                QStringLiteral("sets.ini")};
    SignIn(account, QStringLiteral("Ann"));
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "files an earlier release left open" : "new account");
        if (earlier) {
            // The first pass left the database open; closing it makes the next Session open a file
            // that is already 0644.
            UserDatabase::Close();
            // Open to all, as an earlier release (or another umask) made them.
            QDirIterator all(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
            while (all.hasNext()) {
                const QString path = all.next();
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644), 0);
            }
            // The iterator yields only what is inside the folder, so the folder itself is changed
            // separately.
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        }
        Session(account);

        QStringList seen;
        QStringList open;
        EXPECT_EQ(Mode(folder), 0700);
        QDirIterator all(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString path = all.next();
            const QFileInfo info(path);
            seen << info.fileName();
            const int want = info.isDir() ? 0700 : 0600;
            // Offenders are collected as name and four octal digits, such as "msg 0644", so one
            // failure shows them all.
            if (Mode(path) != want)
                open << QStringLiteral("%1 %2").arg(info.fileName()).arg(Mode(path), 4, 8, QLatin1Char('0'));
        }
        EXPECT_EQ(open, QStringList()) << "files or folders open to others";
        for (const QString& name : expected)
            EXPECT_TRUE(seen.contains(name)) << name.toStdString() << " was not written";
    }
}

} // namespace
