// The chat window: send and receive paths, contact-state checks before a
// telephone call, "sets.ini", screen shakes and the send row.
#include "client/calls/cmodifycellphone.h"
#include "client/calls/cmodifyfixedphone.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/chat/chatcontentedit.h"
#include "client/chat/chatparticipantsinfowidget.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/customtoolbutton.h"
#include "client/chat/chateditwidget.h"
#include "client/chat/chathistorywidget.h"
#include "client/chat/chatrecordsedit.h"
#include "client/chat/chatwindow.h"
#include "client/chat/htmlsanitizer.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/shell/pentagon.h"
#include "platform/programdir.h"
#include "client/chat/timertip.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/wintext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Builds a user whose unit type, cluster and picture are fixed; tests tell people apart by login
// id and unit id.
StructFriendInfo person(const QString& login, const QString& nick, int unitId)
{
    StructFriendInfo f;
    platform::ToWide(login, f.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(nick, f.szNickName, NICKNAME_LEN);
    f.nPictureIndex = 2;
    f.globalID.nUnitType = 2;
    f.globalID.nClusterId = 7;
    f.globalID.nUnitID = unitId;
    return f;
}

// n is the size of the whole field, an upper bound; the text ends at its terminator, so short
// names compare equal.
QString wide(const char16_t* text, size_t n)
{
    return platform::FromWide(text, n);
}

// What one signal_SendMsg carried, copied while the signal ran.
struct Sent
{
    QString wire;
    int chatId = 0;
    int contactUnit = 0;
};

// Each test gets a window between Sam (unit 11, own) and Lina (unit 42, contact), an SQLite file
// in a temporary folder and a clock it moves by hand. The current user and MessageWindow are
// shared by the process, so TearDown() has to reset what a test left in them.
class ChatWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Without a name this becomes the default connection, the one a QSqlQuery built without a
        // database uses, here and in rows().
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(m_dir.path() + QStringLiteral("/msg"));
        ASSERT_TRUE(db.open());
        QSqlQuery create;
        // The table is created before the window exists, so any message a test sends or receives
        // finds it. The rising id gives the order of insertion.
        ASSERT_TRUE(create.exec(QStringLiteral(
            "create table base_chat_history (id integer primary key autoincrement, chat_participant_loginid varchar(32), "
            "sender_avatar_index integer, sender_nickname varchar(32), sender_loginid varchar(32), "
            "sender_globalid_unittype integer, sender_globalid_clusterid integer, sender_globalid_unitid integer, "
            "receiver_avatar_index integer, receiver_nickname varchar(32), receiver_loginid varchar(32), "
            "receiver_globalid_unittype integer, receiver_globalid_clusterid integer, receiver_globalid_unitid integer, "
            "datetime varchar(20), font varchar(20), color varchar(20), plain_msg text, msg text)")));
        m_self = person(QStringLiteral("sam.k"), QStringLiteral("Sam"), 11);
        m_contact = person(QStringLiteral("lina88"), QStringLiteral("Lina"), 42);
        Pentagon::GetCurrentUser()->SetUserInfo(m_self);
        m_window = std::make_unique<ChatWindow>();
        // The window asks this lambda for the time, so tests pass pauses by adding to m_now
        // instead of waiting. It captures the fixture, which outlives the window because
        // TearDown() destroys that first.
        m_window->setClock([this] { return m_now; });
        m_window->setChatId(11005);
        m_window->setParticipants(m_contact, m_self);
        // Presence 3 is one that enables the screen shake action.
        m_window->setContactState(3);
        QObject::connect(m_window.get(), &ChatWindow::signal_SendMsg, m_window.get(),
                         [this](const char16_t* text, StructFriendInfo contact, int chatId) {
                             // fromUtf16() copies the zero-terminated text, so the entry stays
                             // valid after the signal returns.
                             m_sent.append({QString::fromUtf16(text), chatId, contact.globalID.nUnitID});
                         });
    }

    void TearDown() override
    {
        // The window goes before the database it records to. Only then is the connection closed
        // and removed; the temporary QSqlDatabase handle is gone by the end of its statement,
        // since removeDatabase() warns while a handle is still held.
        m_window.reset();
        MessageWindow::Instance()->hide();
        // Drops whatever is connected to the shared box's OK signal, so a later test's OK can't
        // reach handlers from this one.
        QObject::disconnect(MessageWindow::Instance(), &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
        Pentagon::GetCurrentUser()->ClearContacts();
    }

    // Columns by index: 0 sender, 1 receiver, 2 plain text, 3 HTML, 4 time, 5 colour. Oldest
    // first, so constLast() is the newest record.
    QList<QStringList> rows()
    {
        QList<QStringList> out;
        QSqlQuery q(QStringLiteral("select sender_loginid, receiver_loginid, plain_msg, msg, datetime, color "
                                   "from base_chat_history order by id"));
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString()});
        return out;
    }

    QString shown() const { return m_window->records()->view()->toPlainText(); }
    QString inputText() const { return m_window->input()->editor()->toPlainText(); }

    // Replaces the input's contents and packs them, the step a hot key leads to, without sending
    // key events.
    void type(const QString& text)
    {
        m_window->input()->editor()->setPlainText(text);
        m_window->input()->slot_PackMsg();
    }

    QTemporaryDir m_dir;
    StructFriendInfo m_self;
    StructFriendInfo m_contact;
    std::unique_ptr<ChatWindow> m_window;
    QList<Sent> m_sent;
    // What the window's clock returns. It stands still unless a test adds to it, so two messages
    // sent without a step in between have no pause at all.
    qint64 m_now = 100000;
};

} // namespace

// A disabled action's label stays readable on the blue band of the action
// bar (and looks dimmer than an enabled one).
TEST_F(ChatWindowTest, DisabledActionLabelsStayReadable)
{
    // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. The
    // ratio below runs from 1 for equal colours to 21 for black on white.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    auto contrast = [&](const QColor& a, const QColor& b) {
        // Taking the larger over the smaller makes the ratio independent of which colour is the
        // text.
        const double x = luminance(a), y = luminance(b);
        return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
    };
    ASSERT_FALSE(m_window->inviteButton()->isEnabled());
    const QLabel* label = m_window->inviteButton()->TextLabel();
    // Both colours come from the label's palette groups, so the enabled look can be measured
    // without enabling the button.
    const QColor disabled = label->palette().color(QPalette::Disabled, QPalette::WindowText);
    const QColor enabled = label->palette().color(QPalette::Active, QPalette::WindowText);
    // Two shades of the band are tested. Pure white on the lighter one, (56, 146, 238), reaches
    // about 3.2, so a minimum of 2.0 leaves room for a dimmer label.
    for (const QColor band : {QColor(56, 146, 238), QColor(32, 118, 216)}) {
        EXPECT_GE(contrast(disabled, band), 2.0) << disabled.name().toStdString();
        EXPECT_GT(contrast(enabled, band), contrast(disabled, band));
    }
}

// Follows one message through the whole send path: escaped on the wire, literal in the message
// pane and in the plain text column, and gone from the input.
TEST_F(ChatWindowTest, SendShowsSendsAndRecords)
{
    type(QStringLiteral("hello <there> & you"));
    ASSERT_EQ(m_sent.size(), 1);
    EXPECT_EQ(m_sent[0].chatId, 11005);
    EXPECT_EQ(m_sent[0].contactUnit, 42);
    EXPECT_TRUE(m_sent[0].wire.endsWith(QStringLiteral("hello &lt;there&gt; &amp; you</div>")) ||
                m_sent[0].wire.contains(QStringLiteral("hello &lt;there&gt; &amp; you")));
    // Five separators come before the body, and its own three entities add three more.
    EXPECT_EQ(m_sent[0].wire.count(u'&') >= 5, true);
    EXPECT_TRUE(shown().contains(QStringLiteral("hello <there> & you")));
    EXPECT_TRUE(m_window->input()->isEmpty());
    const auto r = rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][0], QStringLiteral("sam.k"));
    EXPECT_EQ(r[0][1], QStringLiteral("lina88"));
    EXPECT_EQ(r[0][2], QStringLiteral("hello <there> & you"));
    // The time is stored as "(yyyy-MM-dd hh:mm:ss)": 19 characters and two brackets.
    EXPECT_EQ(r[0][4].size(), 21);
}

// The wire format joins its fields with '&'. A family such as "Fish & Chips" would add a separator
// and push size, colour and body one place on, so it is replaced by Arial.
TEST_F(ChatWindowTest, FontFamilyCannotShiftWireFields)
{
    m_window->slot_SendMsg(QFont(QStringLiteral("Fish & Chips"), 11), QStringLiteral("#112233"),
                           QStringLiteral("<div>fine</div>"));
    ASSERT_EQ(m_sent.size(), 1);
    const QStringList fields = m_sent[0].wire.split(u'&');
    // Must stop the test if too few fields came out, as the indexes below would run past the end.
    ASSERT_GE(fields.size(), 6);
    EXPECT_EQ(fields[0], QStringLiteral("Arial"));
    EXPECT_EQ(fields[1], QStringLiteral("11"));
    EXPECT_EQ(fields[4], QStringLiteral("#112233"));
    // The body is everything from field 5 on, joined again, because it may hold '&' itself.
    EXPECT_EQ(fields.mid(5).join(u'&'), QStringLiteral("<div>fine</div>"));
}

TEST_F(ChatWindowTest, EmptyMessageShowsTipOnly)
{
    m_window->show();
    m_window->input()->slot_PackMsg();
    EXPECT_TRUE(m_sent.isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    bool tip = false;
    // QWhatsThat is Qt's internal class for the What's This popup. Qt offers no access to it, so
    // the test finds it by class name among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        tip = tip || (w->isVisible() && QByteArray(w->metaObject()->className()) == "QWhatsThat");
    EXPECT_TRUE(tip);
    // The popup is a window of its own and could otherwise remain on screen into the next test.
    m_window->slot_destroyWhatsThis();
}

// A paste past the limit is cut, and the window says so.
TEST_F(ChatWindowTest, ACutPasteIsToldInTheWindow)
{
    // Empty before the paste, so the text found later must come from the cut.
    EXPECT_TRUE(m_window->records()->timerTip()->text().isEmpty());
    // Here the paste does go through the clipboard and the editor's paste(), which covers the
    // route from the input's signal to the window's tip.
    QApplication::clipboard()->setText(QString(400, u'p'));
    m_window->input()->editor()->paste();
    EXPECT_EQ(inputText().size(), ChatContentEdit::MaxInput);
    const QString tip = m_window->records()->timerTip()->text();
    EXPECT_TRUE(tip.contains(QStringLiteral("250"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("cut off"))) << tip.toStdString();
    // The window isn't shown in this test, so isVisible() would be false; isVisibleTo() tells
    // whether the tip would be seen once it is.
    EXPECT_TRUE(m_window->records()->timerTip()->isVisibleTo(m_window.get()));
}

TEST_F(ChatWindowTest, TooFastMessageGoesBackToTheInput)
{
    type(QStringLiteral("first"));
    // 100 after the first message is too soon: the second is neither sent, shown nor recorded, and
    // its text returns to the input.
    m_now += 100;
    type(QStringLiteral("second"));
    ASSERT_EQ(m_sent.size(), 1);
    EXPECT_EQ(inputText(), QStringLiteral("second"));
    EXPECT_FALSE(shown().contains(QStringLiteral("second")));
    EXPECT_EQ(rows().size(), 1);
    EXPECT_FALSE(m_window->records()->timerTip()->text().isEmpty());
    // Sent by hot key once the pause is long enough.
    m_now += 300;
    // Now 400 after the accepted message and 300 after the refused one, which is long enough.
    m_window->input()->editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(m_window->input()->editor(), Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(m_sent.size(), 2);
    EXPECT_TRUE(m_sent[1].wire.contains(QStringLiteral("second")));
    EXPECT_TRUE(m_window->input()->isEmpty());
}

// The limit is counted in UTF-8 bytes of the whole wire text, header included. If a message is too
// long, its line breaks are dropped from the wire first; if that doesn't help, it is refused.
TEST_F(ChatWindowTest, WireSizeLimitTable)
{
    struct SizeCase
    {
        const char* name;
        QString html;
        bool sent;
        // Not looked at when sent is false.
        bool breaksOnWire;
    };
    // 12 breaks of 6 bytes make 72 bytes that can be saved.
    const QString breaks = QString(QStringLiteral("<br />")).repeated(12);
    // 800 letters fit with the header, but not with 72 bytes of breaks added. 860 letters are too
    // many by themselves. The last row has just 300 characters, but each takes 3 bytes in UTF-8,
    // so 900 bytes are refused.
    const QList<SizeCase> cases = {
        {"short message", QStringLiteral("<div>hi<br />there</div>"), true, true},
        {"fits only without breaks", QString(800, u'a') + breaks, true, false},
        {"too long even without breaks", QString(860, u'b') + breaks, false, false},
        {"many multibyte characters", QString(300, QChar(0x4e2d)), false, false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_sent.clear();
        // Moves past the minimum pause, so that a refusal in this table can have no cause but
        // size.
        m_now += 1000;
        // A refused message is put back into the input, so the row before may have left text
        // there.
        m_window->input()->clear();
        const int before = int(rows().size());
        // Calls the slot directly, since the input box would cut the text to 250 characters before
        // the size could matter.
        m_window->slot_SendMsg(QFont(QStringLiteral("Arial"), 9), QStringLiteral("#000000"), c.html);
        EXPECT_EQ(m_sent.size(), c.sent ? 1 : 0);
        EXPECT_EQ(int(rows().size()), before + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_EQ(m_sent[0].wire.contains(QStringLiteral("<br")), c.breaksOnWire);
            EXPECT_LE(m_sent[0].wire.toUtf8().size(), ChatWindow::MaxWireBytes);
            // The display keeps the line breaks.
            EXPECT_TRUE(rows().constLast()[3].contains(QStringLiteral("<br")));
        } else {
            // Refused with a notice and kept in the input box.
            EXPECT_FALSE(m_window->records()->timerTip()->text().isEmpty());
            EXPECT_FALSE(m_window->input()->isEmpty());
            EXPECT_FALSE(shown().contains(c.html.left(20)));
        }
    }
}

// The wire text is split at its first five '&' into four font fields and the colour; the rest is
// the body. So "a & b &c" arrives whole despite its two further separators.
TEST_F(ChatWindowTest, ReceiveTable)
{
    struct ReceiveCase
    {
        const char* name;
        QString wire;
        QString time;
        const char* size;
        QString body;
    };
    // Size "12pt" is read as 12, while an empty or zero size falls back to 9. In the last row the
    // family and the colour carry markup and CSS characters, which must not reach the stored HTML.
    const QList<ReceiveCase> cases = {
        {"size with pt", QStringLiteral("Arial&12pt&75&0&#ff0000&hello"), QStringLiteral("2026-12-01 09:08:07"),
         "font-size:12pt", QStringLiteral("hello")},
        {"empty size is 9", QStringLiteral("Arial&&50&0&#000000&empty size"), QString(), "font-size:9pt",
         QStringLiteral("empty size")},
        {"zero size is 9", QStringLiteral("Arial&0&50&1&#000000&zero size"), QString(), "font-size:9pt",
         QStringLiteral("zero size")},
        {"body with ampersands shown whole", QStringLiteral("Arial&10&50&0&#000000&a & b &c"), QString(),
         "font-size:10pt", QStringLiteral("a & b &c")},
        {"markup in the font fields stays out", QStringLiteral("Ev'il><b>&10&50&0&red;}&ok"), QString(), "font-size:10pt",
         QStringLiteral("ok")},
    };
    for (const ReceiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = int(rows().size());
        m_window->showReceivedMessage(c.wire, c.time);
        const auto r = rows();
        ASSERT_EQ(int(r.size()), before + 1);
        // For a received message the contact is the sender and the own user the receiver, the
        // reverse of sending.
        EXPECT_EQ(r.constLast()[0], QStringLiteral("lina88"));
        EXPECT_EQ(r.constLast()[1], QStringLiteral("sam.k"));
        EXPECT_EQ(r.constLast()[2], c.body);
        EXPECT_TRUE(r.constLast()[3].contains(QLatin1String(c.size))) << r.constLast()[3].toStdString();
        EXPECT_FALSE(r.constLast()[3].contains(QStringLiteral("<b>")));
        if (!c.time.isEmpty()) {
            // The given sending time is kept, in brackets. Rows without a time skip this check.
            EXPECT_EQ(r.constLast()[4], QStringLiteral("(%1)").arg(c.time));
        }
        EXPECT_TRUE(shown().contains(c.body));
    }
}

// The view bounds what a message's letters cost its layout; the record
// keeps every letter the peer sent.
TEST_F(ChatWindowTest, TheRecordKeepsEveryLetterOfAMessage)
{
    // U+E123 is a private use character. All 400 must be in the record, while the view is required
    // to show a run of at least kMaxUncoveredCharacters.
    const QString body(400, QChar(0xE123));
    m_window->showReceivedMessage(QStringLiteral("Arial&10&50&0&#000000&") + body, QString());
    const auto r = rows();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.constLast()[2], body);
    EXPECT_TRUE(shown().contains(QString(HtmlSanitizer::kMaxUncoveredCharacters, QChar(0xE123))));

    // What a record's text holds of odd bodies: whole characters only, and
    // no noncharacter that storing would read as a byte order mark.
    const QString face = QString::fromUcs4(U"😀");
    // In the first row the cut falls at 899 units, between the two halves of the emoji, so 898
    // letters remain. U+FFFE and U+FFFF become U+FFFD, written directly or as an entity. Entities
    // are decoded once: "&amp;lt;" gives "&lt;" and not "<". Combining marks are not thinned out
    // in the record.
    const struct
    {
        const char* name;
        QString body;
        QString kept;
    } cases[] = {
        {"a long body cut before a character's second half", QString(898, u'a') + face + QStringLiteral("b"),
         QString(898, u'a')},
        {"noncharacters first", QStringLiteral("￾￿ vis19"), QStringLiteral("�� vis19")},
        {"a formatted message", QStringLiteral("<p><b>bold5</b> <span style=\"color:#ff0000\">words5</span></p>"),
         QStringLiteral("bold5 words5")},
        {"characters written as entities", QStringLiteral("caf&#233; &#x263A; &amp;lt;"), QStringLiteral("café ☺ &lt;")},
        {"a letter with many marks", QStringLiteral("e") + QString(40, QChar(0x0301)),
         QStringLiteral("e") + QString(40, QChar(0x0301))},
        {"a noncharacter as an entity", QStringLiteral("&#xFFFE;x"), QStringLiteral("�x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The five fields in front are the same in each row; only the body varies.
        m_window->showReceivedMessage(QStringLiteral("Arial&10&50&0&#000000&") + c.body, QString());
        EXPECT_EQ(rows().constLast()[2], c.kept);
    }
}

// The answer to a contact check decides whether a call starts, a privacy notice appears or the
// user is asked to add a number.
TEST_F(ChatWindowTest, ContactCheckTable)
{
    struct CheckCase
    {
        const char* name;
        // As the rows use them: flag 300 asks for the phone and 301 for the cellphone, and a
        // result other than 0 is an error. a is 2 for a profile hidden from everyone and 1 for
        // friends only; b at 150 refuses calls from strangers; c is 1 for a friend.
        int flag, result, a, b, c;
        // phone and cellphone are set on the window's contact; mapCellphone is set on the same
        // person in the current user's friend list.
        QString phone, cellphone, mapCellphone;
        enum { Nothing, Privacy, NoPhone, Call } outcome;
        QString number;
    };
    // The last two rows belong together. A number missing from the contact is looked up in the
    // friend list, but the kinds don't mix: a cellphone there is no answer to a phone request, so
    // the outcome is NoPhone.
    const QList<CheckCase> cases = {
        {"error answer ignored", 300, 1, 0, 0, 1, QStringLiteral("555"), {}, {}, CheckCase::Nothing, {}},
        {"other flag ignored", 302, 0, 0, 0, 1, QStringLiteral("555"), {}, {}, CheckCase::Nothing, {}},
        {"hidden profile", 300, 0, 2, 0, 1, QStringLiteral("555"), {}, {}, CheckCase::Privacy, {}},
        {"stranger, calls refused", 300, 0, 0, 150, 0, QStringLiteral("555"), {}, {}, CheckCase::Privacy, {}},
        {"friend, calls refused for strangers only", 300, 0, 0, 150, 1, QStringLiteral("555"), {}, {}, CheckCase::Call,
         QStringLiteral("555")},
        {"friends-only profile, stranger", 301, 0, 1, 0, 0, {}, QStringLiteral("139"), {}, CheckCase::Privacy, {}},
        {"open stranger", 301, 0, 0, 0, 0, {}, QStringLiteral("139"), {}, CheckCase::Call, QStringLiteral("139")},
        {"cellphone from the friend map", 301, 0, 0, 0, 1, {}, {}, QStringLiteral("13800000000"), CheckCase::Call,
         QStringLiteral("13800000000")},
        {"no number anywhere", 300, 0, 0, 0, 1, {}, {}, QStringLiteral("13800000000"), CheckCase::NoPhone, {}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        MessageWindow* box = MessageWindow::Instance();
        box->hide();
        // The box is shared, so an old text could satisfy this row's check.
        box->SetText(QString());
        // Removes the friend the row before may have added, or its number would be found again.
        Pentagon::GetCurrentUser()->ClearContacts();
        StructFriendInfo contact = m_contact;
        platform::ToWide(c.phone, contact.szPhone, LONG_FIELD_LEN);
        platform::ToWide(c.cellphone, contact.szCellphone, LONG_FIELD_LEN);
        m_window->updateContactInfo(contact);
        if (!c.mapCellphone.isEmpty()) {
            // Copied from m_contact, so login id and global id match the window's contact and the
            // lookup can find it.
            StructFriendInfo known = m_contact;
            platform::ToWide(c.mapCellphone, known.szCellphone, LONG_FIELD_LEN);
            Pentagon::GetCurrentUser()->AddFriend(known);
        }
        QList<CFriendInfoArray> calls;
        int phoneBook = 0;
        // The window lives through all rows while calls and phoneBook are locals of one, so both
        // connections are cut at the end of the row.
        auto a = QObject::connect(m_window.get(), &ChatWindow::signal_StartCall, [&](CFriendInfoArray p) { calls.append(p); });
        auto b = QObject::connect(m_window.get(), &ChatWindow::signal_ViewBindPhones, [&](StructFriendInfo) { ++phoneBook; });
        m_window->slot_OnCheckIsCertainUserContact(c.flag, c.result, contact.globalID, c.a, c.b, c.c);
        switch (c.outcome) {
        case CheckCase::Nothing:
            EXPECT_FALSE(box->isVisible());
            EXPECT_TRUE(calls.isEmpty());
            break;
        case CheckCase::Privacy:
            EXPECT_TRUE(box->isVisible());
            // Type 0 is used for the plain notice and type 1 for the question whose OK button
            // leads on.
            EXPECT_EQ(box->Type(), 0);
            EXPECT_TRUE(box->Text().contains(QStringLiteral("privacy")));
            EXPECT_TRUE(calls.isEmpty());
            break;
        case CheckCase::NoPhone:
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->Type(), 1);
            EXPECT_TRUE(box->Text().contains(QStringLiteral("phone book")));
            // Emits the signal in place of a click; OK must lead to the request for the phone book
            // and start no call.
            emit box->OKBtnClickedSignal();
            EXPECT_EQ(phoneBook, 1);
            EXPECT_TRUE(calls.isEmpty());
            break;
        case CheckCase::Call:
            EXPECT_FALSE(box->isVisible());
            ASSERT_EQ(calls.size(), 1);
            // The list holds the number to call first and the caller second.
            ASSERT_EQ(calls[0].GetSize(), 2);
            // The login id field of the first entry carries the telephone number, not the
            // contact's login id.
            EXPECT_EQ(wide(calls[0][0].szLoginID, LOGIN_ID_LEN), c.number);
            EXPECT_EQ(wide(calls[0][0].szNickName, NICKNAME_LEN), QStringLiteral("Lina"));
            // Picture and all three id fields are -911 in place of the contact's own 2, 2, 7 and
            // 42.
            EXPECT_EQ(calls[0][0].nPictureIndex, -911);
            EXPECT_EQ(calls[0][0].globalID.nUnitID, -911);
            EXPECT_EQ(calls[0][0].globalID.nClusterId, -911);
            EXPECT_EQ(calls[0][0].globalID.nUnitType, -911);
            EXPECT_EQ(wide(calls[0][1].szLoginID, LOGIN_ID_LEN), QStringLiteral("sam.k"));
            break;
        }
        QObject::disconnect(a);
        QObject::disconnect(b);
    }
}

// With an empty nickname the login id takes its place in the window title, in the typing notice
// and in the call's first entry.
TEST_F(ChatWindowTest, ContactWithoutNicknameUsesLoginId)
{
    StructFriendInfo bare = person(QStringLiteral("x9"), QString(), 42);
    platform::ToWide(QStringLiteral("777"), bare.szPhone, LONG_FIELD_LEN);
    m_window->updateContactInfo(bare);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("x9"));
    m_window->showInputNowTip();
    // The typing notice is added to the title after " - "; stopping it must bring back the bare
    // name.
    EXPECT_TRUE(m_window->windowTitle().startsWith(QStringLiteral("x9 - ")));
    m_window->slot_StopShowInputNowTitle();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("x9"));
    CFriendInfoArray call;
    QObject::connect(m_window.get(), &ChatWindow::signal_StartCall, [&](CFriendInfoArray p) { call = p; });
    m_window->slot_OnCheckIsCertainUserContact(300, 0, bare.globalID, 0, 0, 1);
    ASSERT_EQ(call.GetSize(), 2);
    EXPECT_EQ(wide(call[0].szNickName, NICKNAME_LEN), QStringLiteral("x9"));
}

TEST_F(ChatWindowTest, NumberDialogsWriteTheContactsNumbers)
{
    m_window->setCountryList({{QStringLiteral("China"), QStringLiteral("0086")},
                              {QStringLiteral("United Kingdom"), QStringLiteral("0044")}});
    CModifyCellPhone* cell = m_window->cellphoneDialog();
    CModifyFixedphone* fixed = m_window->fixedphoneDialog();
    ASSERT_TRUE(cell && fixed);
    EXPECT_EQ(cell->parent(), nullptr);
    // Two countries were given; the box holds one further entry of its own.
    EXPECT_EQ(cell->countryBox()->count(), 3);
    cell->showNumber(QStringLiteral("0044"), QStringLiteral("7700900123"));
    // Return in the number field confirms the dialog as its OK button does: it closes and the
    // number is stored.
    QTest::keyClick(cell->numberEdit(), Qt::Key_Return);
    EXPECT_FALSE(cell->isVisible());
    EXPECT_EQ(m_window->storedPhone(QStringLiteral("Cellphone")),
              qMakePair(QStringLiteral("0044"), QStringLiteral("7700900123")));
    // An empty country code is accepted and comes back empty, beside the number.
    fixed->showNumber(QString(), QStringLiteral("1088886666"));
    fixed->okButton()->click();
    EXPECT_EQ(m_window->storedPhone(QStringLiteral("Fixedphone")), qMakePair(QString(), QStringLiteral("1088886666")));
}

TEST_F(ChatWindowTest, SetsIniTable)
{
    // The file lies in the folder of the own login id, and its keys begin with the contact's, so
    // each contact has separate numbers.
    const QString path = QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/sam.k/sets.ini");
    struct PhoneCase
    {
        bool cell;
        QString country, number, storedCountry;
    };
    // Country 0086 is the default and is stored as an empty string; other codes are stored as
    // given.
    const QList<PhoneCase> cases = {
        {true, QStringLiteral("0086"), QStringLiteral("13800000000"), QString()},
        {true, QStringLiteral("0044"), QStringLiteral("7700900123"), QStringLiteral("0044")},
        {false, QStringLiteral("0086"), QStringLiteral("1088886666"), QString()},
        {false, QStringLiteral("001"), QStringLiteral("2025550100"), QStringLiteral("001")},
    };
    for (const PhoneCase& c : cases) {
        const QString group = c.cell ? QStringLiteral("Cellphone") : QStringLiteral("Fixedphone");
        if (c.cell)
            m_window->slot_ModifyCellphone(c.country, c.number);
        else
            m_window->slot_ModifyFixedPhone(c.country, c.number);
        EXPECT_EQ(m_window->storedPhone(group), qMakePair(c.storedCountry, c.number));
        // Checked in the file as well as through storedPhone(), which fixes the group and key
        // names.
        QSettings ini(path, QSettings::IniFormat);
        EXPECT_EQ(ini.value(group + QStringLiteral("/lina88_country")).toString(), c.storedCountry);
        EXPECT_EQ(ini.value(group + QStringLiteral("/lina88_tel")).toString(), c.number);
    }
    // An own login id that is not a plain folder name writes nothing.
    StructFriendInfo odd = person(QStringLiteral("../odd"), QStringLiteral("Odd"), 11);
    // Changing the own user changes the folder that is read and written. With "../odd" nothing is
    // written, and reading gives an empty pair.
    m_window->updateOwnInfo(odd);
    m_window->slot_ModifyCellphone(QStringLiteral("0044"), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/../odd/sets.ini")));
    EXPECT_EQ(m_window->storedPhone(QStringLiteral("Cellphone")), qMakePair(QString(), QString()));
}

// Shakes need a pause of 3000. The first comes at 100000 and goes out, the second at 102999 is
// refused with a tip, and the third at 105999 goes out again.
TEST_F(ChatWindowTest, ScreenShakeThrottle)
{
    QList<int> shakes;
    // Packs both ids into one number, so unit 42 and chat 11005 give 4211005 and a single
    // comparison checks both.
    QObject::connect(m_window.get(), &ChatWindow::signal_FlashScreen,
                     [&](LOGICGLOBALID id, int chatId) { shakes.append(id.nUnitID * 100000 + chatId); });
    m_window->show();
    m_window->slot_FlashScreen(); // the first is never refused
    m_now += 2999;
    m_window->slot_FlashScreen();
    m_now += 3000;
    m_window->slot_FlashScreen();
    EXPECT_EQ(shakes, (QList<int>{42 * 100000 + 11005, 42 * 100000 + 11005}));
    EXPECT_FALSE(m_window->records()->timerTip()->text().isEmpty());
    // The window shakes and comes back to where it was.
    const QPoint home = m_window->pos();
    // First waits for the shake to begin; checking just for its end could pass before it had
    // started.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isShaking(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isShaking(), 5000);
    EXPECT_EQ(m_window->pos(), home);
}

// The panel's state belongs to each window. If it were shared, the second window's first click
// would show its panel instead of hiding it, as the first window's was already hidden.
TEST_F(ChatWindowTest, PanelSwitchIsPerWindow)
{
    ChatWindow second;
    m_window->show();
    second.show();
    QMouseEvent left(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent right(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    // The right button is ignored; the left one toggles.
    m_window->slot_SwitchBtnClicked(&right);
    EXPECT_TRUE(m_window->isPanelShown());
    m_window->slot_SwitchBtnClicked(&left);
    EXPECT_FALSE(m_window->isPanelShown());
    EXPECT_FALSE(m_window->participants()->isVisible());
    // The other window's first click hides its own panel.
    second.slot_SwitchBtnClicked(&left);
    EXPECT_FALSE(second.isPanelShown());
    m_window->slot_SwitchBtnClicked(&left);
    EXPECT_TRUE(m_window->participants()->isVisible());
}

TEST_F(ChatWindowTest, SendRowQuickReplyAndHotKeyChoice)
{
    m_window->show();
    // An empty box offers the quick replies; one of them is sent at once.
    m_window->slot_SendBtnMouseReleased();
    EXPECT_TRUE(m_window->quickReplyMenu()->isVisible());
    m_window->quickReplyMenu()->hide();
    // Triggered directly, with the menu already hidden, and sent without passing through the input
    // by hand.
    m_window->quickReplyMenu()->actions().at(1)->trigger();
    ASSERT_EQ(m_sent.size(), 1);
    EXPECT_TRUE(m_sent[0].wire.endsWith(QStringLiteral("Ok,Ok,I see!</div>")) ||
                m_sent[0].wire.contains(QStringLiteral("Ok,Ok,I see!")));

    // "tester" is the account of the current user here, as the checks below read the window's
    // choice under this key.
    const QString key = GlobalSettings::AccountKey(QStringLiteral("tester"), QStringLiteral("SendMsgHotkeyType"));
    m_window->slot_SendStyleBtnClicked();
    // With nothing stored, Enter is the choice that is ticked.
    EXPECT_TRUE(m_window->enterAction()->isChecked());
    m_window->sendStyleMenu()->hide();
    m_window->ctrlEnterAction()->trigger();
    EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(key).toInt(), 1);
    // The input box must see the new choice at once, without being built again.
    EXPECT_EQ(ChatEditWidget::hotkeyType(), 1);
    m_window->enterAction()->trigger();
    EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(key).toInt(), 0);
    Pentagon::GetGlobalSettings()->Remove(key);
}

// Closing hides the window and doesn't destroy it, so it can still be used afterwards; the signal
// names the contact by unit id.
TEST_F(ChatWindowTest, CloseHidesAndReports)
{
    QList<int> closed;
    QObject::connect(m_window.get(), &ChatWindow::signal_CloseChatWindow, [&](int unit) { closed.append(unit); });
    m_window->show();
    m_window->closeButton()->click();
    EXPECT_EQ(closed, QList<int>{42});
    EXPECT_TRUE(m_window->isHidden());
}

TEST_F(ChatWindowTest, RequestsCarryTheRightIds)
{
    QList<QPair<int, int>> checks, lookups;
    QObject::connect(m_window.get(), &ChatWindow::signal_CheckIsCertainUserContact,
                     [&](int flag, LOGICGLOBALID id) { checks.append({flag, id.nUnitID}); });
    QObject::connect(m_window.get(), &ChatWindow::signal_SendGetCertainParticipantInfoRequest,
                     [&](int flag, LOGICGLOBALID id) { lookups.append({flag, id.nUnitID}); });
    int records = 0;
    QObject::connect(m_window.get(), &ChatWindow::signal_ViewChatRecords, [&](StructFriendInfo& c, StructFriendInfo& s) {
        // Adds 1 only if the contact is the first argument and the own user the second, so a
        // swapped pair leaves the count at 0.
        records += c.globalID.nUnitID == 42 && s.globalID.nUnitID == 11;
    });
    // The slots take an action argument they must do without, as null is passed.
    m_window->slot_CallPhoneAction(nullptr);
    m_window->slot_CallCellphoneActionTriggered(nullptr);
    m_window->slot_SendGetParticipantInfoRequest();
    m_window->slot_SendGetMyInfoRequest();
    m_window->slot_ChatRecordsActionTriggered(nullptr);
    EXPECT_EQ(checks, (QList<QPair<int, int>>{{300, 42}, {301, 42}}));
    // Both lookups use flag 300; the unit id tells the contact (42) from the own user (11).
    EXPECT_EQ(lookups, (QList<QPair<int, int>>{{300, 42}, {300, 11}}));
    EXPECT_EQ(records, 1);
}

TEST(ChatPictures, CompiledInPicturesLoad)
{
    // Every picture the chat window, its input box and the message pane name.
    const char* const names[] = {
        "invite_32x32.png", "phone.png", "cellphone.png", "audiosession.png", "videosession.png",
        "transferfile.png", "chatrecords.png", "face.png", "font.png", "fontcolor.png", "flashscreen.png",
        "normalRight_DownArrow.png", "hoverRight_DownArrow.png", "pressRight_DownArrow.png",
        "rightswitch_normal.png", "rightswitch_hover.png", "rightswitch_pressed.png", "leftswitch_normal.png",
        "leftswitch_hover.png", "leftswitch_pressed.png", "failed.png", "info_16x16.png", "information_16x16.png",
        "tipclose_normal.png", "tipclose_hover.png", "tipclose_pressed.png", "bold_normal.png", "bold_hover.png",
        "bold_pressed.png", "italic_normal.png", "italic_hover.png", "italic_pressed.png", "normalMid.png"};
    // QImage is null when a resource is missing or can't be decoded, so one check covers both; the
    // name says which picture failed.
    for (const char* name : names)
        EXPECT_FALSE(QImage(QStringLiteral(":/MainFrame/Resources/") + QLatin1String(name)).isNull()) << name;
    QImageReader typing(QStringLiteral(":/MainFrame/Resources/inputing.gif"));
    ASSERT_TRUE(typing.supportsAnimation());
    EXPECT_EQ(typing.imageCount(), 4);
    // Each read() moves on to the next frame. A frame that fails gives a null image of size 0 x 0,
    // which the comparison catches.
    for (int frame = 0; frame < 4; ++frame) {
        const QImage image = typing.read();
        EXPECT_EQ(image.size(), QSize(32, 16)) << frame << " " << typing.errorString().toStdString();
    }
}

TEST_F(ChatWindowTest, ActivatePresenceAndLanguage)
{
    m_window->setContactState(1);
    EXPECT_FALSE(m_window->input()->flashAction()->isEnabled());
    m_window->setContactState(4);
    EXPECT_TRUE(m_window->input()->flashAction()->isEnabled());

    // Typed and erased again: no draft, so the input starts afresh, its
    // undo history with it.
    QTextEdit* editor = m_window->input()->editor();
    QTest::keyClicks(editor, QStringLiteral("gone"));
    // One Backspace for each letter of "gone", which empties the box but leaves an undo history.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(editor, Qt::Key_Backspace);
    ASSERT_TRUE(m_window->input()->isEmpty());
    // Makes sure there is a history to lose; without it the check after activate() would prove
    // nothing.
    ASSERT_TRUE(editor->document()->isUndoAvailable());
    m_window->activate();
    EXPECT_TRUE(m_window->isVisible());
    // activate() also passes the own login id to the input, which names the folder of its saved
    // font and colour.
    EXPECT_EQ(m_window->input()->ownLoginId(), QStringLiteral("sam.k"));
    EXPECT_TRUE(m_window->input()->isEmpty());
    EXPECT_FALSE(editor->document()->isUndoAvailable());
    EXPECT_EQ(m_window->size(), QSize(650, 600));

    // A language change sets every text again.
    m_window->sendButton()->setText(QString());
    // The button text was emptied first, so the label found afterwards must come from the handling
    // of this event. sendEvent() returns once it has been handled.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(m_window.get(), &change);
    EXPECT_EQ(m_window->sendButton()->text(), QStringLiteral("   Send(&S)   "));
    EXPECT_EQ(m_window->closeButton()->text(), QStringLiteral("   Exit(&C)   "));
}

// Opening the window again keeps what the user typed there, and what a
// refused message put back, as Escape does: the text, where the cursor is,
// and the undo history.
TEST_F(ChatWindowTest, ActivateKeepsADraft)
{
    m_window->activate();
    QTextEdit* editor = m_window->input()->editor();
    QTest::keyClicks(editor, QStringLiteral("half a thought"));
    // Puts the cursor at 13 of 14 characters, a place it would hardly be in if the text had been
    // set again.
    QTest::keyClick(editor, Qt::Key_Left);
    m_window->hide();
    m_window->activate();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(inputText(), QStringLiteral("half a thought"));
    EXPECT_EQ(editor->textCursor().position(), 13);
    EXPECT_TRUE(m_window->HoldsTypedWork());
    ASSERT_TRUE(editor->document()->isUndoAvailable());
    editor->undo();
    // How much one undo takes back depends on how Qt joins the typed keys, so the test asks just
    // for a shorter beginning of the same text.
    EXPECT_NE(inputText(), QStringLiteral("half a thought"));
    EXPECT_TRUE(QStringLiteral("half a thought").startsWith(inputText())) << inputText().toStdString();

    // A message refused as too fast goes back into the input: also kept.
    editor->clear();
    type(QStringLiteral("first"));
    // m_now hasn't moved since "first", so this message is refused as too fast and put back.
    QTest::keyClicks(editor, QStringLiteral("second"));
    m_window->input()->slot_PackMsg();
    ASSERT_EQ(m_sent.size(), 1);
    ASSERT_EQ(inputText(), QStringLiteral("second"));
    m_window->activate();
    EXPECT_EQ(inputText(), QStringLiteral("second"));
}

TEST_F(ChatWindowTest, UnreadableSendingTimeIsNow)
{
    // Compared with the real system time, not with m_now. The record holds whole seconds, so the
    // bound is set back to allow for the dropped fraction.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    m_window->showReceivedMessage(QStringLiteral("Arial&9&50&0&#000000&late"), QStringLiteral("not a time"));
    const auto r = rows();
    ASSERT_EQ(r.size(), 1);
    // mid(1, 19) takes the time out of its brackets.
    const QDateTime stored = QDateTime::fromString(r[0][4].mid(1, 19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    ASSERT_TRUE(stored.isValid());
    EXPECT_GE(stored, before.addSecs(-1));
}

// The emoticon goes in as a picture at the cursor, between "a" and "b". In plain text it counts as
// one object replacement character; its text ":)" isn't inserted.
TEST(ChatInputBoxEmoticon, ChosenEmoticonIsInsertedAtTheCursor)
{
    ChatContentEdit box;
    box.editor()->setPlainText(QStringLiteral("ab"));
    QTextCursor c = box.editor()->textCursor();
    c.setPosition(1);
    box.editor()->setTextCursor(c);
    Emoticon smile;
    smile.path = QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/emoticons/smile.png");
    smile.text = QStringLiteral(":)");
    box.slot_EmoticonSelected(smile);
    EXPECT_EQ(box.editor()->toPlainText(), QStringLiteral("a") + QChar(QChar::ObjectReplacementCharacter) + u'b');
    // The picture's path is kept in the HTML, which is what identifies the emoticon there.
    EXPECT_TRUE(box.editor()->toHtml().contains(QStringLiteral("emoticons/smile.png")));
}
