// Names, signatures and other text from peers and the service, in every
// place the client shows them: the tray's tip, the main window, the sign-in
// page, the contact list's rows, a chat window, a profile window, a call
// window's rows and the missed-call notice. Each is shown as the plain text
// it is; a name that reads as markup naming a file (a device, a fifo, an
// ordinary file, by path, file: address or relative name) has no file read.
// Labels are laid out and painted, tips shown as the tip window shows them
// (the run has no application-wide rule installed: each place holds by
// itself).
#include "tests/client/app/apptestsupport.h"

#include "client/bridge/loginmgr.h"
#include "client/bridge/staticcheckbox.h"
#include "client/calls/sessionparticipant.h"
#include "client/chat/chatwindow.h"
#include "client/contacts/contactinfo.h"
#include "client/contacts/contactlistitem.h"
#include "client/contacts/contactmgr.h"
#include "client/contacts/contacttreewidget.h"
#include "client/shell/richtextrule.h"
#include "client/shell/widgets/fadeinwidget.h"
#include "platform/wintext.h"
#include "tests/client/localfileguard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSystemTrayIcon>

#include <functional>

namespace {

// What the user reads of a label: its text, laid out the way Qt decides.
QString ReadOf(const QLabel& label)
{
    const bool rich = label.textFormat() == Qt::RichText
                      || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich)
        return label.text();
    // The rule's own document: reading the words back loads nothing.
    RuleDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// A tip as the tip window shows it: a label of automatic format.
QString ShowTip(const QString& tip)
{
    QLabel label(tip);
    label.adjustSize();
    label.grab();
    return ReadOf(label) + u'\n';
}

// Lays out and paints every label under `root`, shows every tip of its
// widgets and of its views' rows; returns everything the user can read.
QString ShowAll(QWidget* root)
{
    QString read;
    root->resize(root->size().expandedTo(QSize(400, 300)));
    root->grab();
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->grab();
            read += ReadOf(*label) + u'\n';
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            read += button->text() + u'\n';
        if (!widget->toolTip().isEmpty())
            read += ShowTip(widget->toolTip());
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
            std::function<void(const QModelIndex&, int)> rows = [&](const QModelIndex& parent, int depth) {
                const QAbstractItemModel* model = view->model();
                for (int row = 0; row < qMin(model->rowCount(parent), 200); ++row) {
                    for (int column = 0; column < qMin(model->columnCount(parent), 8); ++column) {
                        const QModelIndex index = model->index(row, column, parent);
                        read += index.data(Qt::DisplayRole).toString() + u'\n';
                        if (const QString tip = index.data(Qt::ToolTipRole).toString(); !tip.isEmpty())
                            read += ShowTip(tip);
                    }
                    if (depth < 4)
                        rows(model->index(row, 0, parent), depth + 1);
                }
            };
            rows(QModelIndex(), 0);
        }
    }
    return read;
}

class PeerTextTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        ASSERT_TRUE(m_bait.valid());
    }

    // Names that read as markup naming a file, within a nickname's length;
    // /dev/zero last (it ends the run if read).
    QStringList HostileNames() const
    {
        const QString fifo = m_bait.fifo();
        return {QStringLiteral("<img src=\"%1\">").arg(fifo),
                QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(fifo).toString()),
                QStringLiteral("<img src=\"fifo\">"),
                QStringLiteral("<img src=\"%1\">").arg(m_bait.picture()),
                QStringLiteral("<img src=\"pic.png\" width=9>"),
                QStringLiteral("<p style=\"background:url(fifo)\">x"),
                QStringLiteral("<table background=\"fifo\"><tr><td>x"),
                QStringLiteral("<img src=\"/dev/zero\">"),
                QStringLiteral("<img src=\"file:///dev/zero\">")};
    }

    LocalFileBait m_bait{QDir::tempPath() + QStringLiteral("/pt-XXXXXX")};
};

TEST_F(PeerTextTest, EveryPlaceShowsNamesAsWrittenAndReadsNoFile)
{
    struct Place
    {
        const char* name;
        // Puts `name` where the place shows peer or service text and
        // returns everything the user can read there.
        std::function<QString(const QString& name)> show;
    };
    auto peer = [](const QString& name) {
        StructFriendInfo info = Person(11, QStringLiteral("peer11"), name, 4);
        platform::ToWide(name, info.szIntro, INTRO_LEN);
        return info;
    };
    const std::vector<Place> places = {
        {"tray tip",
         [this](const QString& name) {
             SignIn(QStringLiteral("alice"), name);
             return ShowTip(probe().trayIcon()->toolTip());
         }},
        {"main window: title, state button and tips",
         [this](const QString& name) {
             SignIn(QStringLiteral("alice"), name);
             return ShowAll(frame.get());
         }},
        {"sign-in page: remembered nickname",
         [this](const QString& name) {
             // A user remembered at sign-in shows on the page (the page keeps
             // a known user's old nickname: each name has its own user).
             static int users = 0;
             const QString account = QStringLiteral("u%1").arg(++users);
             LoginMgr* login = probe().loginMgr();
             login->accountBox()->setEditText(account);
             login->passwordEdit()->setText(QStringLiteral("secret"));
             login->rememberBox()->setChecked(true);
             login->slot_OnLogined(0, Person(7, account, name, 3));
             return ShowAll(login);
         }},
        {"contact list: row, signature, group and tips",
         [this, peer](const QString& name) {
             SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
             ContactTreeWidget* tree = probe().contactMgr()->contactTree();
             tree->addGroup(5, name);
             tree->addContact(peer(name), 5, false);
             if (ContactListItem* row = tree->rowWidget(11)) {
                 row->resize(250, 40);
                 // The whole entry in the tip: as when the row is narrow.
                 row->SetDisplayMode(2);
             }
             return ShowAll(tree);
         }},
        {"chat window: title, participant line and tips",
         [this, peer](const QString& name) {
             SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
             ChatWindow window;
             window.setParticipants(peer(name), Person(7, QStringLiteral("alice"), QStringLiteral("Alice"), 3));
             window.setContactState(3);
             return ShowAll(&window);
         }},
        {"profile window",
         [this, peer](const QString& name) {
             SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
             ContactInfo profile;
             StructFriendInfo info = peer(name);
             platform::ToWide(name, info.szCity, AREA_LEN);
             profile.SetFriendInfo(info);
             return ShowAll(&profile);
         }},
        {"call window row",
         [](const QString& name) {
             CONCISEINFO member;
             platform::ToWide(QStringLiteral("peer11"), member.szLoginID, LOGIN_ID_LEN);
             platform::ToWide(name, member.szNickName, NICKNAME_LEN);
             member.globalID.nUnitID = 11;
             QWidget holder;
             holder.resize(110, 60);
             auto* row = new SessionParticipant(&holder, member);
             row->resize(110, 60);
             holder.show();
             QCoreApplication::sendPostedEvents();
             return ShowAll(&holder);
         }},
        {"missed-call notice",
         [](const QString& name) {
             FadeInWidget notice;
             notice.SetText(QStringLiteral("You have 1 missed call.\n%1(peer11)\n12:00:00").arg(name));
             return ShowAll(&notice);
         }},
    };

    LocalFileGuard guard(m_bait.fifo(), {m_bait.path(), QStringLiteral("/dev/zero")});
    ASSERT_TRUE(guard.watching());
    guard.TakeOpens();
    for (const Place& place : places) {
        for (const QString& name : HostileNames()) {
            SCOPED_TRACE(std::string(place.name) + ": " + name.toStdString());
            const QString read = place.show(name);
            EXPECT_EQ(guard.TakeOpens(), 0) << "a local file was opened";
            EXPECT_EQ(guard.readers(), 0) << "the fifo was opened";
            // The name reached the place and reads as written (its start: a
            // place may cut a long name short).
            EXPECT_TRUE(read.contains(name.left(8))) << read.toStdString();
        }
    }
    guard.Stop();
    EXPECT_EQ(guard.readers(), 0);
}

} // namespace
