// The message pane, its tips, the participants panel, the rich-text
// browser's link policy, the emoticon grid and the chat records.
#include "client/chat/chathistorywidget.h"
#include "client/shell/richtextrule.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/chat/chatparticipantsinfowidget.h"
#include "client/chat/chatrecordsedit.h"
#include "client/chat/customfonttoolbar.h"
#include "client/chat/embedtipwidget.h"
#include "client/chat/emoticonsbutton.h"
#include "client/chat/emoticonswidget.h"
#include "client/chat/inputimmediatetipwidget.h"
#include "client/shell/widgets/osdbutton.h"
#include "client/chat/participantinfowidget.h"
#include "client/chat/timertip.h"
#include "platform/programdir.h"
#include "platform/wintext.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFontComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QTextDocumentFragment>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds a contact record for the tests. ToWide gets the length of each text buffer along with the
// text. Unit type 2 and cluster 7 are the same for everyone, so two people differ by unit id,
// names and picture; the chat record test reads 2, 7 and the unit id back from the database.
StructFriendInfo person(const QString& login, const QString& nick, int unitId, int picture = 1)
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

// Sends a lone release, without the press before it, straight to the widget and handles it before
// returning. The held-buttons argument is NoButton because after a release nothing is down any
// more; the button under test goes in the argument before it.
void release(QWidget* w, Qt::MouseButton button)
{
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), button, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Stands in for the window around a panel and counts the moves that reach it. Accepting the event
// ends its way up the parents, so one move passed on adds exactly one.
class MoveRecorder : public QWidget
{
public:
    int moves = 0;
protected:
    void mouseMoveEvent(QMouseEvent* e) override
    {
        ++moves;
        e->accept();
    }
};

// Takes the place of the desktop's link opener. QDesktopServices calls the slot by its name, so
// the class needs Q_OBJECT, and since it lives in a source file the generated moc code is included
// at the end of this file.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

// Clicks eight links and compares the opened ones as an ordered list, so a link opened twice, out
// of turn or against the policy fails the test just as a missing one does.
TEST(ChatBrowser, OpensOnlyWebLinksAndKeepsContent)
{
    LinkRecorder recorder;
    const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                 QStringLiteral("file"), QStringLiteral("smb"), QStringLiteral("x-custom")};
    // The refused schemes file, smb and x-custom get the handler as well: if the view did open
    // one, it would turn up in the recorder's list instead of starting a program on the test
    // machine.
    for (const QString& s : schemes)
        QDesktopServices::setUrlHandler(s, &recorder, "open");
    ChatHistoryWidget view;
    // Forty paragraphs in a view 80 pixels high are sure to need scrolling, which the scroll bar
    // checks at the end rely on.
    view.resize(200, 80);
    QString html;
    for (int i = 0; i < 40; ++i)
        html += QStringLiteral("<p>line %1 <a href=\"http://a.com/%1\">link</a></p>").arg(i);
    view.setHtml(html);
    view.show();
    // A text browser left to its defaults would load the clicked address in place of its content.
    // This copy of the HTML shows afterwards that the conversation stayed as it was.
    const QString before = view.toHtml();
    // Starts from the top, so that finding the bar at its maximum later proves that the clicks
    // moved the view to the bottom.
    view.verticalScrollBar()->setValue(0);
    for (const char* url : {"http://a.com/1", "https://b.org", "ftp://c.net/f", "www.d.com", "file:///etc/passwd",
                            "smb://host/share", "x-custom://run", "javascript:alert(1)"})
        emit view.anchorClicked(QUrl(QString::fromUtf8(url)));
    EXPECT_EQ(recorder.opened,
              (QList<QUrl>{QUrl(QStringLiteral("http://a.com/1")), QUrl(QStringLiteral("https://b.org")),
                           QUrl(QStringLiteral("ftp://c.net/f")), QUrl(QStringLiteral("http://www.d.com"))}));
    EXPECT_EQ(view.toHtml(), before);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    // Without a range the check above would compare 0 with 0 and pass without any scrolling.
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
    // The handlers are registered for the whole process, so they are taken off again before other
    // tests run.
    for (const QString& s : schemes)
        QDesktopServices::unsetUrlHandler(s);
}

TEST(ChatBrowser, LoadsOnlyOwnPictures)
{
    ChatHistoryWidget view;
    const QString smile = QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/emoticons/smile.png");
    // A refused picture is the rule's blank stand-in: never a null value,
    // which would make the text layout read the file itself.
    auto loaded = [](const QVariant& v) {
        // A picture may come back as raw file bytes or as a decoded image, and either counts as
        // loaded. The blank picture is a valid, non-null image, so it has to be ruled out by
        // comparison.
        return (v.typeId() == QMetaType::QByteArray && !v.toByteArray().isEmpty())
               || (v.typeId() == QMetaType::QImage && !v.value<QImage>().isNull()
                   && v.value<QImage>() != RichTextRule::BlankPicture());
    };
    // The same file is asked for as a file URL and as a bare path with no scheme; both forms have
    // to lead to the picture.
    EXPECT_TRUE(loaded(view.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(smile))));
    EXPECT_TRUE(loaded(view.loadResource(QTextDocument::ImageResource, QUrl(smile))));
    // Compiled-in pictures, as the notices use them.
    const QString compiled = QStringLiteral(":/MainFrame/Resources/state_busy.png");
    // Stops here if the picture is not compiled into the test program, since the two checks that
    // follow would then fail for a reason that has nothing to do with the view.
    ASSERT_TRUE(QFile::exists(compiled));
    EXPECT_TRUE(loaded(view.loadResource(QTextDocument::ImageResource, QUrl(compiled))));
    // The resource path already begins with a colon, so putting qrc in front gives the URL form of
    // the same path.
    EXPECT_TRUE(loaded(view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("qrc") + compiled))));
    // Devices, other files, remote and style resources are never read.
    for (const char* name : {"/dev/zero", "file:///dev/zero", "/etc/passwd", "http://tracker/x.png",
                             "/tmp/../dev/zero"})
    {
        // Reading /dev/zero never reaches an end, so a name that slipped through would hang the
        // test or eat its memory rather than just fail. The last name reaches the same device
        // through a parent-folder step, which a check of the path's beginning alone would miss.
        const QVariant v = view.loadResource(QTextDocument::ImageResource, QUrl(QString::fromUtf8(name)));
        EXPECT_FALSE(loaded(v)) << name;
        EXPECT_FALSE(v.isNull()) << name; // a null value would let the document read the file
        EXPECT_EQ(v.value<QImage>(), RichTextRule::BlankPicture()) << name;
    }
    // Comparing as a string accepts a null value and an empty one alike; for style sheets only the
    // lack of content matters.
    EXPECT_TRUE(view.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("/etc/x.css"))).toString().isEmpty());
    // Goes through the real path now: one refused and one allowed picture in the same paragraph,
    // asked for by the document itself instead of by direct calls.
    view.setHtml(QStringLiteral("<p>a<img src=\"/dev/zero\" />b<img src=\"") + smile + QStringLiteral("\" /></p>"));
    view.resize(200, 100);
    view.show();
    // Lets the pending show and layout events run, as the layout is what makes the document fetch
    // its pictures.
    QCoreApplication::processEvents();
    // The text document keeps the character U+FFFC in place of each inline picture. Two of them in
    // the text mean that the refused picture still holds its position between the letters.
    EXPECT_EQ(view.toPlainText(), QStringLiteral("a") + QChar(0xFFFC) + QStringLiteral("b") + QChar(0xFFFC));
}

// One tip goes through all the rows, so their order matters: state 3 hides the tip but is expected
// to leave the offline text of the row before, and state 0 is expected to show the same busy text
// as state 2 above it.
TEST(ChatTips, EmbedTipStates)
{
    QWidget parent;
    auto* tip = new EmbedTipWidget(&parent);
    // The parent has to be on screen first, because isVisible is false for a child whose parent is
    // hidden.
    parent.show();
    const struct { int state; bool visible; const char* text; } table[] = {
        {1, true, "The contact is offline, your message will be saved as offline message."},
        {3, false, "The contact is offline, your message will be saved as offline message."},
        {2, true, "The contact is busy now. Maybe he/she will not reply immediately."},
        {0, true, "The contact is busy now. Maybe he/she will not reply immediately."},
        {4, true, "The contact is not beside the computer. Maybe he/she will not reply immediately."},
        {5, true, "The contact is not beside the computer. Maybe he/she will not reply immediately."},
    };
    for (const auto& row : table) {
        tip->setState(row.state);
        EXPECT_EQ(tip->isVisible(), row.visible) << row.state;
        EXPECT_EQ(tip->text().toStdString(), row.text) << row.state;
        EXPECT_EQ(tip->state(), row.state);
    }
    // The last row left state 5 behind; state 1 gives a visible tip to close. Only the left button
    // may close it, so the right one is tried first, while there is still something to hide.
    tip->setState(1);
    release(tip->closeButton(), Qt::RightButton);
    EXPECT_TRUE(tip->isVisible());
    release(tip->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(tip->isVisible());
    // The user closed the tip, but its state is still 1. A language change is expected to bring
    // the tip back on screen.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(tip, &change);
    EXPECT_TRUE(tip->isVisible());
}

TEST(ChatTips, ParticipantInfo)
{
    ParticipantInfoWidget info;
    StructFriendInfo f = person(QStringLiteral("ann01"), QStringLiteral("<b>Ann</b>"), 5);
    // Makes 31 characters, one more than is shown: the X falls off and three dots follow the
    // thirty letters. The tool tip is expected to hold the shortened text too, not the full
    // signature.
    const QString intro = QString(30, u'i') + QStringLiteral("X");
    platform::ToWide(intro, f.szIntro, INTRO_LEN);
    info.setParticipantInfo(f);
    const QString shown = QString(30, u'i') + QStringLiteral("...");
    // The nickname's angle brackets appear escaped, since the label's own text carries a font tag
    // and is therefore read as rich text. The login name follows in brackets.
    EXPECT_EQ(info.text(), QStringLiteral("&lt;b&gt;Ann&lt;/b&gt;(ann01): <font color=gray>%1</font>").arg(shown));
    // The labels are found by their order among the children: 0 is the state icon, 1 the text. A
    // label created ahead of them would shift both indexes.
    EXPECT_EQ(info.findChildren<QLabel*>().at(1)->toolTip(), shown);
    // A signature reads as written in the tip, markup or not.
    for (const char* signature : {"fish & chips", "<img src=\"fifo\"> & <b>x</b>"}) {
        platform::ToWide(QString::fromUtf8(signature), f.szIntro, INTRO_LEN);
        info.setParticipantInfo(f);
        QLabel tip(info.findChildren<QLabel*>().at(1)->toolTip());
        // Works out what a reader of the tip would see. Text that does not look like markup is
        // shown letter for letter, so escaping the ampersand of the first signature would be
        // visible; text that does look like markup is rendered first and must then give the
        // signature back.
        EXPECT_EQ(tip.textFormat() == Qt::PlainText || !Qt::mightBeRichText(tip.text())
                      ? tip.text()
                      : QTextDocumentFragment::fromHtml(tip.text()).toPlainText(),
                  QString::fromUtf8(signature));
    }
    auto* icon = info.findChildren<QLabel*>().at(0);
    // No state has been set so far, so this is the starting value.
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Offline"));
    info.setState(3);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Idle"));
    // 9 is a state the widget has no text for; the tip of the last known state is expected to
    // stay.
    info.setState(9);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Idle"));
}

TEST(ChatTips, TimerTipAndTypingStrip)
{
    QWidget parent;
    auto* tip = new TimerTip(&parent);
    auto* typing = new InputImmediateTipWidget(&parent);
    parent.show();
    tip->showTip(QStringLiteral("first"));
    // The second tip replaces the first while that one is still showing, and its markup has to
    // come back from text() unchanged.
    tip->showTip(QStringLiteral("<b>second</b>"));
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), QStringLiteral("<b>second</b>"));
    EXPECT_TRUE(tip->timer()->isActive());
    EXPECT_EQ(tip->timer()->interval(), 5000);
    // The timer repeats rather than firing once, so it goes on running after a timeout unless
    // something stops it.
    EXPECT_FALSE(tip->timer()->isSingleShot());
    // The timeout signal is private to QTimer and cannot be emitted from here directly. Calling it
    // by name through the meta-object runs the connected code at once, without the wait of five
    // seconds.
    QMetaObject::invokeMethod(tip->timer(), "timeout");
    EXPECT_FALSE(tip->isVisible());

    typing->setTipText(QStringLiteral("ann is inputing..."), true);
    typing->showTip();
    EXPECT_TRUE(typing->isTipShown());
    typing->hideTip();
    EXPECT_FALSE(typing->isTipShown());
    // Hiding the tip clears only what the strip shows. The strip itself stays visible and keeps
    // its 24 pixels, which is why isTipShown and isVisible are checked apart.
    EXPECT_TRUE(typing->isVisible());
    EXPECT_EQ(typing->height(), 24);
}

// Both spies are watched through both clicks, so a click that fires twice or sets off the other
// button's signal shows up in the counts.
TEST(ChatParticipantsPanel, OneSignalPerClick)
{
    MoveRecorder window;
    window.setMouseTracking(true); // as the framed window has, for edge resizing
    auto* panel = new ChatParticipantsInfoWidget(&window);
    window.show();
    EXPECT_EQ(panel->width(), 150);
    QSignalSpy contact(panel, &ChatParticipantsInfoWidget::signal_ParticipantIconClicked);
    QSignalSpy mine(panel, &ChatParticipantsInfoWidget::signal_MyIconClicked);
    QTest::mouseClick(panel->participantButton(), Qt::LeftButton);
    EXPECT_EQ(contact.count(), 1);
    EXPECT_EQ(mine.count(), 0);
    QTest::mouseClick(panel->myButton(), Qt::LeftButton);
    EXPECT_EQ(contact.count(), 1);
    EXPECT_EQ(mine.count(), 1);
    EXPECT_EQ(panel->participantButton()->iconSize(), QSize(128, 128));
    // With no button held, Qt hands a move only to widgets that track the mouse, and a widget that
    // ignores it lets it go on to the parent. The count of 1 therefore needs both the tracking set
    // above and a panel that does not swallow the event.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &move);
    EXPECT_EQ(window.moves, 1); // the panel passes the move on
    EXPECT_EQ(panel->cursor().shape(), Qt::ArrowCursor);
}

TEST(ChatEmoticonGrid, TenARowAndClickReports)
{
    QList<Emoticon> set;
    // 23 entries fill two rows of ten and leave three for the last row, so full rows and a partly
    // filled one are both covered. Text and path carry the index, which lets a single button be
    // recognised later.
    for (int i = 0; i < 23; ++i) {
        Emoticon e;
        e.text = QStringLiteral(":%1").arg(i);
        QPixmap pm(24, 24);
        pm.fill(Qt::yellow);
        e.picture = e.buttonPicture = pm;
        e.path = QStringLiteral("/e/%1.png").arg(i);
        set << e;
    }
    EmoticonsWidget grid;
    grid.init(set);
    auto* layout = grid.findChild<QGridLayout*>();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->rowCount(), 3);
    int perRow[3] = {0, 0, 0};
    for (int i = 0; i < layout->count(); ++i) {
        // A layout item does not know its own cell, so the layout is asked for it. The two spans
        // have to be passed in but are not used.
        int row, col, rs, cs;
        layout->getItemPosition(i, &row, &col, &rs, &cs);
        ++perRow[row];
    }
    EXPECT_EQ(perRow[0], 10);
    EXPECT_EQ(perRow[1], 10);
    EXPECT_EQ(perRow[2], 3);
    grid.init(set); // rebuilding keeps one set of buttons
    // findChildren also returns buttons that merely wait for deferred deletion. 23 instead of 46
    // means the old ones have left the grid by the time init returns.
    EXPECT_EQ(grid.findChildren<EmoticonsButton*>().size(), 23);

    grid.show();
    QSignalSpy chosen(&grid, &EmoticonsWidget::emoticonClicked);
    QSignalSpy closed(&grid, &EmoticonsWidget::closed);
    // Index 12 is the third button of the second row. Its tool tip and the path in the signal both
    // have to carry 12, which ties the order of the buttons to the order of the set.
    auto* button = grid.findChildren<EmoticonsButton*>().at(12);
    EXPECT_EQ(button->toolTip(), QStringLiteral(":12"));
    button->click();
    ASSERT_EQ(chosen.count(), 1);
    // The signal carries the whole Emoticon, so the receiver gets the path without looking it up
    // again.
    EXPECT_EQ(chosen.at(0).at(0).value<Emoticon>().path, QStringLiteral("/e/12.png"));
    // One click both reports the choice and puts the grid away, with a single closed signal.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(grid.isVisible());
}

// Each test gets a fresh pane of its own, shown before the test body runs because several checks
// ask whether its tips are visible.
class ChatPaneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pane.resize(400, 400);
        pane.show();
    }
    ChatRecordsEdit pane;
    // The two people differ in picture (2 and 3) and unit id (11 and 99), so a mix-up of sender
    // and receiver shows in the saved columns. The contact's nickname is left empty on purpose, to
    // make headers and notices fall back on the login name bob77.
    StructFriendInfo self = person(QStringLiteral("me01"), QStringLiteral("Me"), 11, 2);
    StructFriendInfo contact = person(QStringLiteral("bob77"), QString(), 99, 3);
};

TEST_F(ChatPaneFixture, MessagesHeadersAndTrimming)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    // The last argument tells whether the message is one's own: false puts the contact in the
    // header, true puts self there, although the order of the two people stays the same.
    pane.appendMessage(QStringLiteral("<p>hello</p>"), contact, self, t, false);
    const QString text = pane.view()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("bob77 (2026-03-04 05:06:07)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("hello")));
    StructFriendInfo evil = person(QStringLiteral("e"), QStringLiteral("<img src=x>Mallory"), 5);
    pane.appendMessage(QStringLiteral("<p>x</p>"), evil, self, t, false);
    // The opening bracket of the date right after the name shows that the tag was kept as plain
    // letters in the header and not turned into a picture.
    EXPECT_TRUE(pane.view()->toPlainText().contains(QStringLiteral("<img src=x>Mallory (")));
    pane.appendMessage(QStringLiteral("<p>mine</p>"), contact, self, t, true);
    EXPECT_TRUE(pane.view()->toPlainText().contains(QStringLiteral("Me (2026-03-04 05:06:07)")));
    // Odd numbers are sent as own messages. With a header and a text line each, 120 messages make
    // 240 lines, far above the limit of 100, so the early hello must be gone while the newest one,
    // m119, is kept.
    for (int i = 0; i < 120; ++i)
        pane.appendMessage(QStringLiteral("<p>m%1</p>").arg(i), contact, self, t, i % 2);
    EXPECT_LE(pane.view()->document()->blockCount(), 100);
    EXPECT_TRUE(pane.view()->toPlainText().contains(QStringLiteral("m119")));
    EXPECT_FALSE(pane.view()->toPlainText().contains(QStringLiteral("hello")));
}

// On a full pane a message is one change at the end of the document (laid
// out once, the entries before it untouched) and the oldest entries leave by
// removals at its start; what the pane shows is what the pieces make.
TEST_F(ChatPaneFixture, MessageIsOneChangeAtTheEndOfAFullPane)
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    QTextDocument* doc = pane.view()->document();
    // 80 messages of two lines each pass the limit of 100, so the pane is already trimming when
    // the watched messages arrive.
    for (int i = 0; i < 80; ++i)
        pane.appendMessage(QStringLiteral("<p>m%1</p>").arg(i), contact, self, t, i % 2);
    for (int i = 0; i < 3; ++i) {
        // The character count includes the closing paragraph mark, so one less is the last
        // position in the text. It is taken before the message is added, so the new text has to go
        // in before old entries are removed; the other way round it would land at a smaller
        // position and fail below.
        const int endBefore = doc->characterCount() - 1;
        QList<QList<int>> changes;
        QObject::connect(doc, &QTextDocument::contentsChange, &pane,
                         [&changes](int from, int removed, int added) { changes.append({from, removed, added}); });
        pane.appendMessage(QStringLiteral("<p>new %1 <b>bold</b></p>").arg(i), contact, self, t, i == 1);
        // The connected lambda writes into this round's list, which ends with the loop body. Left
        // connected, the next message would write into a list that no longer exists.
        QObject::disconnect(doc, &QTextDocument::contentsChange, &pane, nullptr);
        int additions = 0;
        for (const QList<int>& c : changes) {
            // Each change holds position, characters removed and characters added. Whatever adds
            // text must sit at the old end, give or take one position, and replace nothing;
            // whatever only removes must start at 0.
            if (c[2] > 0) {
                ++additions;
                EXPECT_GE(c[0], endBefore - 1) << "an addition before the end: " << c[0];
                EXPECT_EQ(c[1], 0);
            } else {
                EXPECT_EQ(c[0], 0) << "a removal that is not of the oldest entries";
            }
        }
        EXPECT_EQ(additions, 1);
        EXPECT_LE(doc->blockCount(), 100);
    }
    const QString text = pane.view()->toPlainText();
    // The text has to follow its header on the very next line, with no empty paragraph in between.
    // The round with i equal to 1 was sent as an own message, hence the name Me in the check
    // below.
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("bob77 (2026-03-04 05:06:07)\nnew 2 bold"))) << text.right(80).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Me (2026-03-04 05:06:07)\nnew 1 bold")));
}

TEST_F(ChatPaneFixture, Notices)
{
    // The fields are divided by ampersands and the message has one of its own. The notice is
    // expected to go on with what follows the last of them, so jerry is shown and tom is not.
    pane.showSendFailedNotice(QStringLiteral("Arial&9&50&0&#000000&tom & jerry<script>x</script>"));
    const QString text = pane.view()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("the following message has been sent failed. jerry"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("tom")));
    EXPECT_FALSE(text.contains(QStringLiteral("x\n")));
    pane.showFlashReceivedNotice(contact);
    // This person has a nickname, which is used in place of the login name and shown with its tags
    // as plain letters.
    pane.showFlashSentNotice(person(QStringLiteral("z"), QStringLiteral("<b>Zed</b>"), 3));
    const QString all = pane.view()->toPlainText();
    EXPECT_TRUE(all.contains(QStringLiteral("bob77 Just send a flash to you.")));
    EXPECT_TRUE(all.contains(QStringLiteral("Send a flash to <b>Zed</b>")));
    pane.showSendTooFastTip();
    EXPECT_TRUE(pane.timerTip()->isVisible());
    EXPECT_EQ(pane.timerTip()->text(), QStringLiteral("Sorry, you send message too fast, please slow down and take a rest."));
}

TEST_F(ChatPaneFixture, TypingTip)
{
    QSignalSpy start(&pane, &ChatRecordsEdit::signal_StartShowInputNowTitle);
    QSignalSpy stop(&pane, &ChatRecordsEdit::signal_StopShowInputNowTitle);
    EXPECT_FALSE(pane.typingTip()->isTipShown());
    pane.showInputNowTip(contact);
    EXPECT_TRUE(pane.typingTip()->isTipShown());
    // The strip names the contact, while the signal for the window title carries only the words
    // after the name.
    EXPECT_EQ(pane.typingTip()->text(), QStringLiteral("bob77 is inputing..."));
    ASSERT_EQ(start.count(), 1);
    EXPECT_EQ(start.at(0).at(0).toString(), QStringLiteral("is inputing"));
    EXPECT_TRUE(pane.typingTimer()->isActive());
    EXPECT_EQ(pane.typingTimer()->interval(), 10000);
    // Fires the ten-second timeout by hand. The strip has to clear and the stop signal has to come
    // once, so that the title set by the start signal can be put back.
    QMetaObject::invokeMethod(pane.typingTimer(), "timeout");
    EXPECT_FALSE(pane.typingTip()->isTipShown());
    EXPECT_EQ(stop.count(), 1);
}

TEST_F(ChatPaneFixture, ContactStateReachesBothTips)
{
    // Starts with a state that shows the tip, so that its absence after state 3 is a change and
    // not merely how the pane began. The text for each state is checked in EmbedTipStates.
    pane.setContactState(2);
    EXPECT_TRUE(pane.embedTip()->isVisible());
    pane.setContactState(3);
    EXPECT_FALSE(pane.embedTip()->isVisible());
}

TEST_F(ChatPaneFixture, FontBar)
{
    QSignalSpy changed(&pane, &ChatRecordsEdit::signal_FontChanged);
    pane.slot_FontActionTriggered(true);
    EXPECT_TRUE(pane.fontBar()->isVisible());
    // Size 9 is expected to show as 10 in the box, while 14 is shown as it is.
    QFont nine(QStringLiteral("DejaVu Sans"), 9);
    nine.setBold(true);
    pane.slot_InitFont(nine);
    EXPECT_EQ(pane.sizeBox()->currentText(), QStringLiteral("10"));
    EXPECT_TRUE(pane.isBold());
    // Loading a font into the bar is not a choice by the user, so no change may be reported,
    // neither here nor after the second font, which also switches bold off again.
    EXPECT_EQ(changed.count(), 0);
    pane.slot_InitFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    EXPECT_EQ(pane.sizeBox()->currentText(), QStringLiteral("14"));
    EXPECT_FALSE(pane.isBold());
    EXPECT_EQ(changed.count(), 0);

    release(pane.boldButton(), Qt::RightButton);
    EXPECT_FALSE(pane.isBold());
    EXPECT_EQ(changed.count(), 0);
    release(pane.boldButton(), Qt::LeftButton);
    EXPECT_TRUE(pane.isBold());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).value<QFont>().weight(), QFont::Bold);

    changed.clear();
    // Emptying the box may itself report a change, so the spy is cleared once more afterwards and
    // counts just the typing.
    pane.sizeBox()->lineEdit()->clear();
    changed.clear();
    QTest::keyClicks(pane.sizeBox()->lineEdit(), QStringLiteral("16"));
    // Each key is an edit of its own: the box holds 1 and then 16, which gives at least two
    // reports, and the last one must carry the full number.
    ASSERT_GE(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).value<QFont>().pointSize(), 16);
}

TEST_F(ChatPaneFixture, ChatRecordsWrittenAndReadBack)
{
    QTemporaryDir dir;
    {
        // Opens the unnamed default connection, which plain QSqlQuery objects use; saveChatRecord
        // is not handed a database either. The block around it makes the handle and the queries go
        // away before the connection is removed below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(dir.path() + QStringLiteral("/msg"));
        ASSERT_TRUE(db.open());
        QSqlQuery create;
        // The column order here gives the indexes used below: 1 is the chat partner, 2 to 7 the
        // sender, 8 to 13 the receiver, then 14 date, 15 font, 16 colour, 17 plain text and 18
        // HTML.
        ASSERT_TRUE(create.exec(QStringLiteral(
            "create table base_chat_history (id integer primary key autoincrement, chat_participant_loginid varchar(32), "
            "sender_avatar_index integer, sender_nickname varchar(32), sender_loginid varchar(32), "
            "sender_globalid_unittype integer, sender_globalid_clusterid integer, sender_globalid_unitid integer, "
            "receiver_avatar_index integer, receiver_nickname varchar(32), receiver_loginid varchar(32), "
            "receiver_globalid_unittype integer, receiver_globalid_clusterid integer, receiver_globalid_unitid integer, "
            "datetime varchar(20), font varchar(20), color varchar(20), plain_msg text, msg text)")));
        const QDateTime sent(QDate(2026, 12, 1), QTime(9, 8, 7));
        const QDateTime received(QDate(2026, 12, 1), QTime(9, 9, 0));
        QFont font(QStringLiteral("DejaVu Sans"), 10);
        EXPECT_TRUE(pane.saveChatRecord(QStringLiteral("bob77"), sent, self, contact, font, QStringLiteral("#112233"),
                                        QStringLiteral("hi :) it's (Image)"), QStringLiteral("<p>hi</p>")));
        // The reply is filed under the same partner, bob77, although the sender is now the
        // contact. Its text would end the statement early if it were pasted into the SQL, so
        // reading it back letter for letter shows that it travelled as a value.
        EXPECT_TRUE(pane.saveChatRecord(QStringLiteral("bob77"), received, contact, self, font, QStringLiteral("#445566"),
                                        QStringLiteral("'; drop table base_chat_history; --"), QStringLiteral("<p>yo</p>")));
        QSqlQuery rows;
        ASSERT_TRUE(rows.exec(QStringLiteral("select * from base_chat_history order by id")));
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value(1).toString(), QStringLiteral("bob77"));
        EXPECT_EQ(rows.value(2).toInt(), 2);
        EXPECT_EQ(rows.value(3).toString(), QStringLiteral("Me"));
        EXPECT_EQ(rows.value(4).toString(), QStringLiteral("me01"));
        EXPECT_EQ(rows.value(5).toInt(), 2);
        EXPECT_EQ(rows.value(6).toInt(), 7);
        EXPECT_EQ(rows.value(7).toInt(), 11);
        EXPECT_EQ(rows.value(8).toInt(), 3);
        // The empty nickname is stored empty; the login name stands in for it on screen, not in
        // the table.
        EXPECT_EQ(rows.value(9).toString(), QString());
        EXPECT_EQ(rows.value(10).toString(), QStringLiteral("bob77"));
        EXPECT_EQ(rows.value(13).toInt(), 99);
        EXPECT_EQ(rows.value(14).toString(), QStringLiteral("(2026-12-01 09:08:07)"));
        // 19 characters of date and time plus two brackets make 21, one more than the column
        // declares. SQLite does not enforce the declared length, so nothing is cut off.
        EXPECT_EQ(rows.value(14).toString().size(), 21);
        QFont back;
        // The font is kept in the text form that QFont reads back, so family and size are compared
        // after the conversion and not as a string.
        EXPECT_TRUE(back.fromString(rows.value(15).toString()));
        EXPECT_EQ(back.family(), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(back.pointSize(), 10);
        EXPECT_EQ(rows.value(16).toString(), QStringLiteral("#112233"));
        EXPECT_EQ(rows.value(17).toString(), QStringLiteral("hi :) it's (Image)"));
        EXPECT_EQ(rows.value(18).toString(), QStringLiteral("<p>hi</p>"));
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value(4).toString(), QStringLiteral("bob77"));
        EXPECT_EQ(rows.value(7).toInt(), 99);
        EXPECT_EQ(rows.value(10).toString(), QStringLiteral("me01"));
        EXPECT_EQ(rows.value(13).toInt(), 11);
        EXPECT_EQ(rows.value(17).toString(), QStringLiteral("'; drop table base_chat_history; --"));
        // Exactly two rows exist, and the table survived the second message.
        EXPECT_FALSE(rows.next());
        db.close();
    }
    // Removing a connection while a handle or query still uses it makes Qt warn and leaves them
    // unusable, hence the block that ends just above.
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    // Without a database the message is still shown; the insert just fails.
    EXPECT_FALSE(pane.saveChatRecord(QStringLiteral("x"), QDateTime::currentDateTime(), self, contact, QFont(),
                                     QStringLiteral("#000000"), QString(), QString()));
}

#include "chatpane_test.moc"
