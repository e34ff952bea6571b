// Shows a message pane with a short conversation, emoticons, a link and the
// tips, and saves a screenshot: chat_pane_demo <pane.png> [<emoticons.png>].
// Run under Xvfb.
#include "client/chat/chatrecordsedit.h"
#include "client/chat/chatwiretext.h"
#include "client/chat/emoticonswidget.h"
#include "client/chat/messagehtml.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QDateTime>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

namespace {

// Unit type, cluster and picture are left as the record sets them; the demo gives just names,
// signature and unit id.
StructFriendInfo person(const QString& login, const QString& nick, const QString& intro, int unitId)
{
    StructFriendInfo f;
    platform::ToWide(login, f.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(nick, f.szNickName, NICKNAME_LEN);
    platform::ToWide(intro, f.szIntro, INTRO_LEN);
    f.globalID.nUnitID = unitId;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application and the widgets, so that whatever looks up the program
    // folder finds the changed value. An unset or empty variable leaves the environment alone.
    if (const char* dir = std::getenv("OXU_TEST_PROGRAM_DIR"); dir && *dir)
        setenv("OXU_PROGRAM_DIR", dir, 1);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/chat_pane.png");

    const StructFriendInfo self = person(QStringLiteral("sam.k"), QStringLiteral("Sam"), QString(), 11);
    const StructFriendInfo lina = person(QStringLiteral("lina88"), QStringLiteral("Lina Park"),
                                         QStringLiteral("Weekend hiking club organiser and coffee lover"), 42);

    ChatRecordsEdit pane;
    pane.setWindowTitle(QStringLiteral("Lina Park"));
    pane.resize(560, 560);
    pane.setParticipantInfo(lina);
    pane.setContactState(2);

    // The lines below point to these two fonts instead of copying them, so both have to outlive
    // the list.
    QFont theirs(QStringLiteral("DejaVu Sans"), 10);
    QFont mine(QStringLiteral("DejaVu Sans"), 10);
    mine.setBold(true);
    const QDateTime start(QDate(2026, 12, 13), QTime(9, 41, 5));
    struct Line
    {
        bool own;
        QString text;
        const QFont* font;
        QString colour;
    };
    const QList<Line> lines = {
        {false, QStringLiteral("Hi Sam! Are we still on for Saturday? :)"), &theirs, QStringLiteral("#1f2d3d")},
        {true, QStringLiteral("Yes! (sun) The forecast says clear skies 8-)"), &mine, QStringLiteral("#0b6e4f")},
        {false, QStringLiteral("Great (yes) I'll bring the (cake) and lots of (coffee)"), &theirs, QStringLiteral("#1f2d3d")},
        {true, QStringLiteral("Route is here: http://example.org/trails/ridge-loop ^_^"), &mine, QStringLiteral("#0b6e4f")},
        {false, QStringLiteral("Perfect, see you at 8 (heart)"), &theirs, QStringLiteral("#1f2d3d")},
    };
    // Each message is stamped one minute after the one before: 9:41:05 for the first, 9:45:05 for
    // the fifth and 9:46:05 for the extra one after the loop.
    int minute = 0;
    for (const Line& l : lines) {
        // The same road a message takes: editor text, wire text, display.
        const QString wire = ChatWireText::compose(*l.font, l.colour, toFaceImages(l.text.toHtmlEscaped()));
        pane.appendMessage(ChatWireText::parse(wire).displayHtml(), lina, self, start.addSecs(60 * minute++), l.own);
    }
    // What a hostile peer might send: shown as plain, harmless text.
    const QString hostile = QStringLiteral("Evil'><b>&99&75&1&red;}</style>&<script>alert(1)</script>"
                                           "<a href=\"file:///etc/passwd\">click</a> <img src=\"/etc/x.png\">:D");
    // Goes straight to parse without compose, as the string already stands for received wire text
    // with odd field values.
    pane.appendMessage(ChatWireText::parse(hostile).displayHtml(), lina, self, start.addSecs(60 * minute++), false);
    pane.showFlashReceivedNotice(lina);
    pane.showInputNowTip(lina);
    pane.showSendTooFastTip();
    pane.slot_InitFont(mine);
    pane.slot_FontActionTriggered(true);
    pane.show();

    // The input box's emoticon pop-up, shown as a plain window.
    EmoticonsWidget grid;
    grid.init();
    grid.changeState();

    // Waits 600 milliseconds so that both windows are laid out and painted, yet well within the
    // five and ten seconds after which the tips disappear. The lambda uses locals of main by
    // reference, which is fine because exec keeps main running until quit.
    QTimer::singleShot(600, &app, [&] {
        pane.grab().save(out);
        // The second picture is saved only when a second path was given.
        if (argc > 2)
            grid.grab().save(QString::fromLocal8Bit(argv[2]));
        app.quit();
    });
    return app.exec();
}
