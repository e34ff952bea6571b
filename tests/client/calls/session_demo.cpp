// Shows the session window in four situations on a real display and saves
// a picture of each into the folder given as the argument: a three-party
// session the user started, a call to a telephone number with the keypad in
// use, an incoming call waiting for accept or decline, and a call arriving
// at the e-box. It adds the conference invitation and an in-call keypad
// asking for a forwarding password. An optional second argument picks a
// language key ("oxu_ZH", "oxu_TR", "oxu_EN").
//   xvfb-run -a -s "-screen 0 1280x1024x24" <build>/tests/session_demo /tmp/out oxu_EN
#include "client/calls/invitationwidget.h"
#include "client/calls/minidialpanel.h"
#include "client/calls/sessionhall.h"
#include "client/calls/sessionparticipant.h"
#include "client/contacts/contactslistwidget.h"
#include "client/shell/application.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/picturebkwndmodel.h"
#include "tests/client/calls/fakesessionmgr.h"

#include <QDir>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

void Settle()
{
    for (int i = 0; i < 25; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget* window, const QString& path)
{
    Settle();
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

void Hover(QWidget* row)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row, &enter);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    QTemporaryDir program;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("OXU_PROGRAM_DIR", program.path().toLocal8Bit());
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    const QString language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString suffix = language.isEmpty() ? QString() : QLatin1Char('_') + language;
    QDir().mkpath(out);
    InitGlobalSettingsDefaults();
    Application::loadTranslations(QStringLiteral(OXU_TEST_LANG_DIR));
    if (!language.isEmpty())
        Application::setLanguage(language);

    StructFriendInfo me;
    platform::ToWide(QStringLiteral("alice"), me.szLoginID);
    platform::ToWide(QStringLiteral("Alice Wonder"), me.szNickName);
    me.globalID = {1, 2, 7};
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    hub->SetUserInfo(me);
    hub->SetAccount(QStringLiteral("alice"));
    hub->SetPassword(QStringLiteral("secret"));
    hub->SetWebBaseUrl(QStringLiteral("http://127.0.0.1:8080"));
    Pentagon::GetSharedState()->SetValue(3);
    const char* const friends[][2] = {{"bob", "Bob Stone"}, {"carol", "Carol Lin"}, {"dave", "Dave"},
                                      {"erin", "Erin Walker-Smith"}, {"frank", "王芳"}};
    for (int i = 0; i < 5; ++i) {
        StructFriendInfo f;
        platform::ToWide(QString::fromUtf8(friends[i][0]), f.szLoginID);
        platform::ToWide(QString::fromUtf8(friends[i][1]), f.szNickName);
        f.nPictureIndex = i + 3;
        f.globalID = {1, 2, 20 + i};
        hub->AddFriend(f);
        hub->SetFriendStatus(20 + i, i == 3 ? 1 : 3);
    }

    FakeSessionMgr mgr;
    // The session page of the main window: 250 wide, below its bars.
    QWidget page;
    page.setWindowTitle(QStringLiteral("OXU"));
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, QColor(245, 250, 252));
    page.setPalette(pal);
    auto* hall = new SessionHall(&page);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(hall);
    hall->SetSessionMgr(&mgr);
    page.resize(250, 480);
    page.move(40, 40);
    page.show();
    bool ok = true;

    // 1. Three-party session started by the user: Bob joined, Carol rings.
    mgr.kind = ISessionMgr::KindUserSession;
    mgr.members.clear();
    mgr.members.Add(Member(QStringLiteral("alice"), QStringLiteral("Alice Wonder"), 7, 1, 0));
    mgr.members.Add(Member(QStringLiteral("bob"), QStringLiteral("Bob Stone"), 20, 0, 3));
    mgr.members.Add(Member(QStringLiteral("carol"), QStringLiteral("Carol Lin"), 21, 0, 4));
    mgr.initiator = mgr.members.GetAt(0);
    hall->Reset();
    hall->ShowOutgoingSession(mgr.members);
    hall->SetParticipantRinging(mgr.members.GetAt(1).globalID);
    hall->SetParticipantRinging(mgr.members.GetAt(2).globalID);
    hall->SetParticipantJoined(mgr.members.GetAt(1).globalID);
    Hover(hall->row(20));
    ok &= Save(&page, out + QStringLiteral("/session_outgoing_three%1.png").arg(suffix));

    // The invitation opened from that session.
    hall->slot_AddUserToSession();
    InvitationWidget* invite = hall->invitationWidget();
    invite->resize(500, 380);
    invite->move(320, 40);
    invite->slot_addParticipant(invite->contactsList()->topLevelItem(0), 0);
    ok &= Save(invite, out + QStringLiteral("/session_invitation%1.png").arg(suffix));
    invite->hide();

    // 2. A call to a telephone number with the keypad in use.
    mgr.kind = ISessionMgr::KindPhoneCall;
    mgr.members.clear();
    mgr.members.Add(Member(QStringLiteral("008613812345678"), QString(), -911, 0, -911));
    mgr.members.Add(Member(QStringLiteral("alice"), QStringLiteral("Alice Wonder"), 7, 1, 0));
    mgr.initiator = mgr.members.GetAt(1);
    hall->Reset();
    hall->ShowOutgoingSession(mgr.members);
    hall->ShowCallTip(1, QString());
    hall->StartDurationTimer();
    for (int key : {1, 0, 2, 10, 11})
        hall->PressDialKey(key);
    ok &= Save(&page, out + QStringLiteral("/session_phone_keypad%1.png").arg(suffix));

    // 3. An incoming call from Dave with Erin in the session.
    mgr.kind = ISessionMgr::KindUserSession;
    mgr.members.clear();
    mgr.members.Add(Member(QStringLiteral("dave"), QStringLiteral("Dave"), 22, 1, 5));
    mgr.members.Add(Member(QStringLiteral("alice"), QStringLiteral("Alice Wonder"), 7, 0, 0));
    mgr.members.Add(Member(QStringLiteral("erin"), QStringLiteral("Erin Walker-Smith"), 23, 0, 6));
    mgr.initiator = mgr.members.GetAt(0);
    hall->Reset();
    hall->ShowIncomingSession(mgr.members);
    ok &= Save(&page, out + QStringLiteral("/session_incoming%1.png").arg(suffix));

    // 4. A call arriving at the e-box from an outside line.
    mgr.kind = ISessionMgr::KindExternalCall;
    hall->Reset();
    hall->ShowExternalCall(Member(QStringLiteral("01089281234"),
                                  QCoreApplication::translate("SessionMgr", "External Phone"), -911, 1, -911));
    ok &= Save(&page, out + QStringLiteral("/session_external_ebox%1.png").arg(suffix));

    // The in-call keypad of a forwarding peer asking for a password.
    mgr.kind = ISessionMgr::KindForwardedToEBox;
    hall->Reset();
    mgr.members.clear();
    mgr.members.Add(Member(QStringLiteral("bob"), QStringLiteral("Bob Stone"), 20, 1, 3));
    hall->ShowOutgoingSession(mgr.members);
    hall->PrepareForwardPanel(LOGICGLOBALID{1, 2, 20}, QString());
    hall->AskForwardPassword(0, LOGICGLOBALID{1, 2, 20});
    MiniDialPanel* keypad = hall->row(20)->GetMiniDialPanel();
    keypad->move(320, 40);
    for (int key : {4, 8, 1})
        keypad->PressKey(key);
    ok &= Save(keypad, out + QStringLiteral("/session_forward_keypad%1.png").arg(suffix));
    hall->Reset();
    Settle();
    return ok ? 0 : 1;
}
