// Renders the contact page after a login chain through the fake bridge: the
// whole page (online and offline friends, a custom group, a service centre),
// the page with a pinyin filter typed, and an incoming request window.
// Usage: contactmgr_demo OUTPUT.png  (writes OUTPUT.png, OUTPUT-filter.png and
// OUTPUT-request.png)
#include "client/contacts/addfriendwindow.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/contacts/contactmgr.h"
#include "tests/client/contacts/contactstestutil.h"
#include "tests/client/contacts/mgr/fakecommbridge.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: contactmgr_demo OUTPUT.png\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString stem = out.endsWith(".png") ? out.left(out.size() - 4) : out;

    SignInAlice();
    ContactMgr page;
    FakeCommBridge bridge;
    bridge.wire(&page);
    page.resize(250, 480);
    page.show();

    StructGroupInfo work;
    work.nGroupIndex = 5;
    platform::ToWide(QStringLiteral("Work"), work.szGroupName, GROUP_NAME_LEN);
    bridge.runLoginChain({work},
                         {MakeFriend(2, "bob", "Bob", 5, "Back on Monday"), MakeFriend(3, "zhang", QString::fromUtf8("张伟"), 0),
                          MakeFriend(4, "carol", "Carol", 0), MakeFriend(6, "zhao", QString::fromUtf8("赵敏"), 5)},
                         {MakeFriend(900, "help", "Help Desk")});
    emit bridge.signal_OnFriendStatusChanged(IdOf(2), 3);
    emit bridge.signal_OnFriendStatusChanged(IdOf(3), 4);
    QTest::qWait(100);
    bool ok = page.grab().save(stem + ".png");

    // Pointing at the line takes its hint away, as for the user.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(page.filterEdit(), &enter);
    QTest::keyClicks(page.filterEdit(), QStringLiteral("zh"));
    QTest::qWait(100);
    ok = page.grab().save(stem + "-filter.png") && ok;

    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(7, "erin", "Erin"),
                                                   QStringLiteral("We met at the conference."), 4);
    page.activateAddFriendWindow(IdOf(-7));
    QTest::qWait(100);
    if (AddFriendWindow* w = page.incomingRequestWindow(7))
        ok = w->grab().save(stem + "-request.png") && ok;
    return ok ? 0 : 1;
}
