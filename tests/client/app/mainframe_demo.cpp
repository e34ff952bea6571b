// Shows the main window signed out (login page) and signed in (contact page
// with a few friends, a balance and a waiting message) on a real display and
// saves screenshots of both into the folder given as the argument. An optional
// second argument picks a language key ("oxu_ZH", "oxu_TR", "oxu_EN").
#include "client/shell/application.h"
#include "client/bridge/commmgr.h"
#include "client/app/globalhotkey.h"
#include "client/shell/globalsettings.h"
#include "client/app/mainframe.h"
#include "tests/client/app/mainframeprobe.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Drives a real main window through a signed-out and a signed-in state without a server, saving a
// picture of each. The signed-in state is made by hand: Person builds the records, the hub and
// settings are filled with them, and only then are the communication manager's signals emitted, so
// slots that read the hub find it complete. A last step hides the window and waits for the hot key
// to show it again. Failed pictures or a window that stays hidden after the key was sent make the
// exit code 1.
StructFriendInfo Person(int unitId, const char* loginId, const char* nickname, int picture, int group)
{
    StructFriendInfo info;
    platform::ToWide(QString::fromUtf8(loginId), info.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(QString::fromUtf8(nickname), info.szNickName, NICKNAME_LEN);
    info.nPictureIndex = picture;
    info.nGroupIndex = group;
    info.globalID.nUnitType = 1;
    info.globalID.nClusterId = 1;
    info.globalID.nUnitID = unitId;
    return info;
}

// Twenty rounds of up to about 20 ms, some 400 ms at most unless a handler runs longer; a round
// ends early when no events are left.
void Settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Settles first so that pending layout and state changes are in the picture; false means the image
// could not be written.
bool Save(QWidget* window, const QString& path)
{
    Settle();
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Throwaway folders for settings and program data. The variables are set before Application is
    // built, and the folders are declared before it so that they outlive it.
    QTemporaryDir config;
    QTemporaryDir program;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("OXU_PROGRAM_DIR", program.path().toLocal8Bit());
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    const QString language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(out);
    InitGlobalSettingsDefaults();
    Application::loadTranslations(QStringLiteral(OXU_TEST_LANG_DIR));
    if (!language.isEmpty())
        Application::setLanguage(language);
    // Keeps pictures of different languages apart: "oxu_TR" gives mainframe_signed_in_oxu_TR.png.
    const QString suffix = language.isEmpty() ? QString() : QLatin1Char('_') + language;

    MainFrame frame;
    // An empty handler, so a quit request from the window does not end the run before the pictures
    // are taken.
    frame.SetQuitHandler([] {});
    Settle();
    frame.show();
    bool ok = Save(&frame, out + QStringLiteral("/mainframe_signed_out%1.png").arg(suffix));

    // What a successful login leaves in the hub, then its report.
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    const StructFriendInfo me = Person(7, "alice", "Alice Wonder", 12, 0);
    hub->SetUserInfo(me);
    hub->SetAccount(QStringLiteral("alice"));
    hub->SetPresence(3);
    StructGroupInfo friends;
    friends.nGroupIndex = 0;
    platform::ToWide(QStringLiteral("My Friends"), friends.szGroupName, GROUP_NAME_LEN);
    StructGroupInfo work;
    work.nGroupIndex = 2;
    platform::ToWide(QStringLiteral("Work"), work.szGroupName, GROUP_NAME_LEN);
    hub->AddGroup(friends);
    hub->AddGroup(work);
    // The last argument is the group index and matches the groups added above: Bob and Carol go to
    // 0, My Friends, and Dave to 2, Work.
    hub->AddFriend(Person(11, "bob", "Bob", 3, 0));
    hub->AddFriend(Person(12, "carol", "Carol", 5, 0));
    hub->AddFriend(Person(13, "dave", "Dave", 8, 2));
    hub->SetFriendStatus(11, 3);
    hub->SetFriendStatus(13, 2);
    Pentagon::GetGlobalSettings()->SeedAccountSettings(QStringLiteral("alice"));
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("alice"), QStringLiteral("alice"));
    Pentagon::GetSharedState()->SetValue(2);
    emit MainFrameProbe(frame).commMgr()->signal_OnLogined(0, me);
    emit MainFrameProbe(frame).commMgr()->signal_OnCheckBalance(0, 0, 12345, 100);
    // Save stands before "&& ok" so that the second picture is taken even when the first one
    // failed.
    ok = Save(&frame, out + QStringLiteral("/mainframe_signed_in%1.png").arg(suffix)) && ok;

    // The system-wide hot key brings the hidden window back (needs xdotool).
    const bool grabbed = MainFrameProbe(frame).hotkey()->IsRegistered(MainFrame::kHotkeyId);
    std::printf("hot key Ctrl+Alt+X grabbed: %s\n", grabbed ? "yes" : "no");
    // Hidden first, so that becoming visible again can be credited to the key press.
    frame.hide();
    Settle();
    // When the key is not grabbed or xdotool cannot be run, the step is skipped and the result
    // stays as the pictures left it.
    if (grabbed && QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+x")}) == 0) {
        QElapsedTimer waited;
        waited.start();
        while (!frame.isVisible() && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::printf("window shown by the hot key: %s\n", frame.isVisible() ? "yes" : "no");
        ok = frame.isVisible() && ok;
    }
    return ok ? 0 : 1;
}
