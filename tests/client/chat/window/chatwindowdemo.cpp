// A chat window after one sent and one received message, saved as a
// screenshot: chat_window_demo <window.png>. Run under Xvfb.
#include "client/chat/chatcontentedit.h"
#include "client/chat/chateditwidget.h"
#include "client/chat/chatwindow.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

namespace {

// Unit type and cluster are the same for both people in the demo, so the unit id alone tells them
// apart (11 for Sam, 42 for Lina).
StructFriendInfo person(const QString& login, const QString& nick, int picture, int unitId)
{
    StructFriendInfo f;
    platform::ToWide(login, f.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(nick, f.szNickName, NICKNAME_LEN);
    f.nPictureIndex = picture;
    f.globalID.nUnitType = 2;
    f.globalID.nClusterId = 7;
    f.globalID.nUnitID = unitId;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    // An unset or empty variable leaves OXU_PROGRAM_DIR as it was; otherwise the final 1 replaces
    // a value already there.
    if (const char* dir = std::getenv("OXU_TEST_PROGRAM_DIR"); dir && *dir)
        setenv("OXU_PROGRAM_DIR", dir, 1);
    // The folder is removed when this object goes out of scope, so it has to live in main until
    // the event loop has returned.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/chat_window.png");

    // The display writes chat records; an in-memory table takes them.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    // An in-memory SQLite database lives only as long as its connection. The connection has no
    // name, which makes it the default one that QSqlQuery uses below.
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    QSqlQuery(QStringLiteral(
        "create table base_chat_history (id integer primary key autoincrement, chat_participant_loginid text, "
        "sender_avatar_index integer, sender_nickname text, sender_loginid text, sender_globalid_unittype integer, "
        "sender_globalid_clusterid integer, sender_globalid_unitid integer, receiver_avatar_index integer, "
        "receiver_nickname text, receiver_loginid text, receiver_globalid_unittype integer, "
        "receiver_globalid_clusterid integer, receiver_globalid_unitid integer, datetime text, font text, "
        "color text, plain_msg text, msg text)"));

    const StructFriendInfo self = person(QStringLiteral("sam.k"), QStringLiteral("Sam"), 3, 11);
    const StructFriendInfo lina = person(QStringLiteral("lina88"), QStringLiteral("Lina Park"), 5, 42);
    Pentagon::GetCurrentUser()->SetUserInfo(self);

    ChatWindow window;
    window.setChatId(11000);
    window.setParticipants(lina, self);
    window.setContactState(3);
    window.activate();

    // Font name, numbers and colour come first, separated by ampersands; the visible message is
    // the last field.
    window.showReceivedMessage(QStringLiteral("DejaVu Sans&10&50&0&#1f2d3d&Hi Sam! Are we still on for Saturday? :)"),
                               QStringLiteral("2026-12-13 09:41:05"));
    window.input()->editor()->setPlainText(QStringLiteral("Yes! The forecast says clear skies (sun)"));
    window.input()->slot_PackMsg();
    // Set after slot_PackMsg and never packed, so it stays in the input area as an unsent draft.
    window.input()->editor()->setPlainText(QStringLiteral("See you at 8"));

    // The delay lets the event loop lay out and paint before the grab. The captured references
    // stay valid because main is still inside exec.
    QTimer::singleShot(600, &app, [&] {
        window.grab().save(out);
        app.quit();
    });
    return app.exec();
}
