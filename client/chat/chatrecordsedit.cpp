/*
 * Builds the chat window's message pane: the history view, the tips around it and the font strip
 * below. Messages enter through appendMessage() and notices through appendNotice(); both add at
 * the end of one document, trim its oldest entries and scroll down. The font strip keeps its bold
 * and italic state in two flags and reports changes by signal_FontChanged, while slot_InitFont()
 * loads a font without reporting it. saveChatRecord() writes a message to the history table and is
 * separate from showing it, so a caller that wants both must call both.
 */
#include "client/chat/chatrecordsedit.h"

#include "client/chat/chathistoryhealth.h"
#include "client/chat/chathistorywidget.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/chat/customfonttoolbar.h"
#include "client/chat/embedtipwidget.h"
#include "client/chat/htmlsanitizer.h"
#include "client/chat/inputimmediatetipwidget.h"
#include "client/chat/participantinfowidget.h"
#include "client/chat/timertip.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextImageFormat>
#include <QVBoxLayout>

namespace {

// Counted in text blocks, not messages: a header line and each paragraph of a message take one
// each.
constexpr int kMaxBlocks = 100;
// The typing hint stays for ten seconds after the latest showInputNowTip() call.
constexpr int kTypingMs = 10000;
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kRule = QStringLiteral("____________________________");

// The login id stands in when the contact has no nickname, so a header or notice still names
// someone.
QString nameOf(const StructFriendInfo& info)
{
    const QString nickname = platform::FromWide(info.szNickName, NICKNAME_LEN);
    return nickname.isEmpty() ? platform::FromWide(info.szLoginID, LOGIN_ID_LEN) : nickname;
}

QPalette comboPalette()
{
    // From the application's palette: the font strip's own palette has an
    // almost black button colour that would paint the drop-down buttons.
    const QPalette app = QApplication::palette();
    QPalette pal;
    // Setting each brush explicitly matters: a role left unset would be inherited from the font
    // strip again.
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            pal.setBrush(group, role, app.brush(group, role));
        }
    }
    pal.setColor(QPalette::Highlight, QColor(197, 231, 246));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    return pal;
}

} // namespace

// The order is needed: retranslateUi() and setupLayout() use widgets that setupUi() creates.
ChatRecordsEdit::ChatRecordsEdit(QWidget* parent)
    : QWidget(parent)
{
    setupUi();
    retranslateUi();
    setupLayout();
    setMinimumHeight(100);
}

void ChatRecordsEdit::setupUi()
{
    // This text edit serves as the framed background and parent of the other widgets; messages go
    // into m_view, not here.
    m_frame = new QTextEdit(this);
    m_frame->setReadOnly(true);
    m_view = new ChatHistoryWidget(m_frame);
    m_styles.load();
    // A document's default style sheet affects only HTML inserted after it is set, so it is set
    // before the first message arrives.
    m_view->document()->setDefaultStyleSheet(m_styles.mainCss());
    m_view->setFrameShape(QFrame::NoFrame);
    m_embedTip = new EmbedTipWidget(m_frame);
    m_embedTip->hide();
    m_typingTip = new InputImmediateTipWidget(m_frame);
    m_typingTip->hideTip();
    m_participantTip = new ParticipantInfoWidget(m_frame);
    m_timerTip = new TimerTip(m_frame);
    m_timerTip->hide();
    m_fontBar = new CustomFontToolBar(m_frame);
    m_fontBar->hide();

    m_familyBox = new QFontComboBox(m_fontBar);
    m_familyBox->setFixedWidth(150);
    m_familyBox->setPalette(comboPalette());
    m_sizeBox = new QComboBox(m_fontBar);
    m_sizeBox->setEditable(true);
    m_sizeBox->setFixedWidth(50);
    // Offers 8, 10, 12 and so on up to 28. The box is editable, so other sizes can be typed, and
    // the validator below limits them to the range 2 to 64.
    for (int size = 8; size <= 28; size += 2)
        m_sizeBox->addItem(QString::number(size));
    m_sizeBox->setValidator(new QIntValidator(2, 64, m_sizeBox));
    m_sizeBox->setPalette(comboPalette());

    m_boldButton = new AbstractBtn(m_fontBar);
    m_boldButton->setFixedSize(20, 20);
    m_italicButton = new AbstractBtn(m_fontBar);
    m_italicButton->setFixedSize(20, 20);
    updateBoldPictures();
    updateItalicPictures();

    m_typingTimer.setInterval(kTypingMs);
    connect(&m_typingTimer, &QTimer::timeout, this, &ChatRecordsEdit::slot_InputNowTipTimeout);
    connect(m_boldButton, &AbstractBtn::MouseReleased, this, &ChatRecordsEdit::slot_Bold);
    connect(m_italicButton, &AbstractBtn::MouseReleased, this, &ChatRecordsEdit::slot_Italic);
    // Connected last, because adding the first size to the empty box already selects it and would
    // report a font before the strip is ready.
    connectFontBar();
}

// Typed sizes arrive through the line edit's textChanged. Picking a size from the list changes
// both the index and the edit text, so slot_FontChanged() may run more than once for one choice.
void ChatRecordsEdit::connectFontBar()
{
    connect(m_familyBox, &QFontComboBox::currentFontChanged, this, &ChatRecordsEdit::slot_FontChanged);
    connect(m_sizeBox, &QComboBox::currentIndexChanged, this, &ChatRecordsEdit::slot_FontChanged);
    connect(m_sizeBox->lineEdit(), &QLineEdit::textChanged, this, &ChatRecordsEdit::slot_FontChanged);
}

// Has to mirror connectFontBar(). A connection missing here would stay active during
// slot_InitFont() and then be made a second time.
void ChatRecordsEdit::disconnectFontBar()
{
    disconnect(m_familyBox, &QFontComboBox::currentFontChanged, this, &ChatRecordsEdit::slot_FontChanged);
    disconnect(m_sizeBox, &QComboBox::currentIndexChanged, this, &ChatRecordsEdit::slot_FontChanged);
    disconnect(m_sizeBox->lineEdit(), &QLineEdit::textChanged, this, &ChatRecordsEdit::slot_FontChanged);
}

// Also renews the stored strings that later tips and notices use. Notices already in the document
// keep the language they were written in.
void ChatRecordsEdit::retranslateUi()
{
    m_boldButton->setToolTip(tr("Bold"));
    m_italicButton->setToolTip(tr("Italic"));
    m_view->setToolTip(tr("Recent Chat Records"));
    m_typingText = tr("is inputing");
    m_failedText = tr("Possibly due to the network issues, the following message has been sent failed.");
    m_flashReceivedText = tr("Just send a flash to you.");
    m_flashSentText = tr("Send a flash to");
    m_tooFastText = tr("Sorry, you send message too fast, please slow down and take a rest.");
    m_flashTooFastText = tr("Sorry, you can not send flash screen too fast.");
}

void ChatRecordsEdit::setupLayout()
{
    auto* bar = new QHBoxLayout(m_fontBar);
    bar->setContentsMargins(5, 5, 5, 5);
    bar->addWidget(m_familyBox);
    bar->addWidget(m_sizeBox);
    bar->addWidget(m_boldButton);
    bar->addWidget(m_italicButton);
    bar->addStretch();

    // All parts share one column, so a tip or the font strip that appears takes its height from
    // m_view. That is why several methods scroll to the bottom after such a change.
    auto* frame = new QVBoxLayout(m_frame);
    frame->setSpacing(0);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_participantTip);
    frame->addWidget(m_embedTip);
    frame->addWidget(m_timerTip);
    frame->addWidget(m_view);
    frame->addWidget(m_typingTip);
    frame->addWidget(m_fontBar);

    auto* pane = new QVBoxLayout(this);
    pane->setSpacing(0);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->addWidget(m_frame);
}

void ChatRecordsEdit::appendMessage(const QString& html, const StructFriendInfo& contact, const StructFriendInfo& self,
                                    const QDateTime& time, bool own)
{
    // Both records are passed in, and own decides which one gives the name in the header and which
    // colour the header gets.
    const StructFriendInfo& who = own ? self : contact;
    const QString colour = own ? QStringLiteral("#008040") : QStringLiteral("#3568bb");
    // The name is the peer's own choice: text, never markup.
    const QString header = QStringLiteral("%1 (%2)").arg(nameOf(who).toHtmlEscaped(), time.toString(kTimeFormat));
    // The entry is added as one edit: the document lays out the entry at
    // its end once, not the pane after each of its pieces.
    QTextCursor cursor(m_view->document());
    cursor.beginEditBlock();
    appendHeaderLine(cursor, header, colour);
    // The frame must open behind the header just written. insertFrame() then moves the cursor
    // inside the new frame, so the HTML below lands in it and gets its 15 pixel indent.
    cursor.movePosition(QTextCursor::End);
    QTextFrameFormat frame;
    frame.setBorder(0);
    frame.setPadding(0);
    frame.setTopMargin(0);
    frame.setBottomMargin(0);
    frame.setLeftMargin(15);
    QTextFrame* message = cursor.insertFrame(frame);
    cursor.insertHtml(html);
    // Takes the cursor by value, so its moves do not disturb this one, and its format changes fall
    // into the same edit block.
    centreImages(cursor, message);
    cursor.endEditBlock();
    // Trimming comes before scrolling, because removing old entries changes the scroll bar's
    // maximum.
    trimToMaximum();
    scrollToBottom();
}

void ChatRecordsEdit::centreImages(QTextCursor cursor, QTextFrame* frame)
{
    // Emoticons sit on the middle of the text line rather than on its
    // baseline; only the view's formats change, not the message HTML.
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        // The iterator also stops at child frames, where currentBlock() is invalid; the inner
        // loop's isValid() test skips them.
        const QTextBlock block = it.currentBlock();
        for (auto f = block.begin(); block.isValid() && !f.atEnd(); ++f) {
            const QTextFragment fragment = f.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            image.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            // setCharFormat() acts on a selection, so the cursor is set to the start of the image
            // fragment and then dragged over its length.
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

void ChatRecordsEdit::trimToMaximum()
{
    // The document's own block limit cannot cut through message frames, so
    // whole leading entries (a header line and its message) are removed.
    QTextDocument* doc = m_view->document();
    // The guard ends the loop even if a removal does not lower the block count.
    for (int guard = 0; doc->blockCount() > kMaxBlocks && guard < 10000; ++guard) {
        QTextCursor cut(doc);
        const QList<QTextFrame*> frames = doc->rootFrame()->childFrames();
        // Cuts from the document's start through the end of the first message frame, which takes
        // the header and any notices before it along. The test spares a frame at the very end: if
        // it closes at position 50 and the document has 52 characters, 51 < 51 is false and the
        // newest message is not dropped whole.
        if (!frames.isEmpty() && frames.first()->lastPosition() + 1 < doc->characterCount() - 1) {
            cut.setPosition(frames.first()->lastPosition() + 1, QTextCursor::KeepAnchor);
        } else {
            // Without a frame to cut at, the excess is removed by blocks: with 130 blocks, block
            // 30 is the first one kept. Position 0 would mean an empty selection, so the loop
            // stops there.
            const QTextBlock keep = doc->findBlockByNumber(doc->blockCount() - kMaxBlocks);
            if (!keep.isValid() || keep.position() == 0)
                break;
            cut.setPosition(keep.position(), QTextCursor::KeepAnchor);
        }
        cut.removeSelectedText();
    }
}

void ChatRecordsEdit::appendHeaderLine(QTextCursor& cursor, const QString& header, const QString& colour)
{
    // Colour and header go in by a single arg() call, so a "%1" or "%2" inside a nickname is not
    // taken for a placeholder. The header must already be escaped, since it is inserted as HTML.
    const QString html = QStringLiteral(
                             "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">p, li { "
                             "white-space: pre-wrap; }</style></head><body style=\" font-family:'Arial'; "
                             "font-size:9pt; font-weight:400; color:%1; font-style:bold;\"><p style=\" "
                             "margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
                             "-qt-block-indent:0; text-indent:0px;\">%2</p></body></html>")
                             .arg(colour, header);
    cursor.movePosition(QTextCursor::End);
    cursor.insertHtml(html);
}

// Returns false for an empty participant id without touching the database or noting an error. A
// failed prepare or exec is passed to ChatHistoryHealth before false is returned.
bool ChatRecordsEdit::saveChatRecord(const QString& participantLoginId, const QDateTime& time,
                                     const StructFriendInfo& sender, const StructFriendInfo& receiver,
                                     const QFont& font, const QString& colour, const QString& plainText,
                                     const QString& html)
{
    if (participantLoginId.isEmpty())
        return false;
    QSqlQuery query;
    if (!query.prepare(QStringLiteral(
            "insert into base_chat_history (chat_participant_loginid, sender_avatar_index, sender_nickname, "
            "sender_loginid, sender_globalid_unittype, sender_globalid_clusterid, sender_globalid_unitid, "
            "receiver_avatar_index, receiver_nickname, receiver_loginid, receiver_globalid_unittype, "
            "receiver_globalid_clusterid, receiver_globalid_unitid, datetime, font, color, plain_msg, msg) "
            "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"))) {
        ChatHistoryHealth::NoteError(query.lastError());
        return false;
    }
    query.addBindValue(participantLoginId);
    // The placeholders are positional, so the bind order must follow the column list: 1
    // participant id, 6 values each for sender and receiver, then 5 for time, font, colour and the
    // two texts, 18 in all.
    for (const StructFriendInfo* who : {&sender, &receiver}) {
        query.addBindValue(who->nPictureIndex);
        query.addBindValue(platform::FromWide(who->szNickName, NICKNAME_LEN));
        query.addBindValue(platform::FromWide(who->szLoginID, LOGIN_ID_LEN));
        query.addBindValue(who->globalID.nUnitType);
        query.addBindValue(who->globalID.nClusterId);
        query.addBindValue(who->globalID.nUnitID);
    }
    // The time is stored inside parentheses, so whatever reads the column back has to expect them.
    query.addBindValue(QStringLiteral("(%1)").arg(time.toString(kTimeFormat)));
    query.addBindValue(font.toString());
    query.addBindValue(colour);
    query.addBindValue(plainText);
    query.addBindValue(html);
    if (query.exec())
        return true;
    ChatHistoryHealth::NoteError(query.lastError());
    return false;
}

void ChatRecordsEdit::setParticipantInfo(const StructFriendInfo& info)
{
    m_participantTip->setParticipantInfo(info);
}

// Both tips get the state. If one of them changes its height, the view's visible part changes too,
// hence the scroll.
void ChatRecordsEdit::setContactState(int presence)
{
    m_participantTip->setState(presence);
    m_embedTip->setState(presence);
    scrollToBottom();
}

// A repeated call while the hint is showing restarts the countdown. The signal carries only the
// translated text, without the contact's name that the tip shows.
void ChatRecordsEdit::showInputNowTip(const StructFriendInfo& contact)
{
    m_typingTimer.stop();
    m_typingTip->setTipText(QStringLiteral("%1 %2...").arg(nameOf(contact), m_typingText), true);
    m_typingTip->showTip();
    emit signal_StartShowInputNowTitle(m_typingText);
    m_typingTimer.start(kTypingMs);
}

void ChatRecordsEdit::slot_InputNowTipTimeout()
{
    m_typingTip->hideTip();
    emit signal_StopShowInputNowTitle();
}

void ChatRecordsEdit::showSendTooFastTip()
{
    m_timerTip->showTip(m_tooFastText);
}

void ChatRecordsEdit::showFlashTooFastTip()
{
    m_timerTip->showTip(m_flashTooFastText);
}

void ChatRecordsEdit::showSendFailedNotice(const QString& wireText)
{
    // Only the part after the last '&' is shown: "x&y&hello" gives "hello", and a text without '&'
    // is used whole. split() returns at least one entry even for an empty text, so constLast() has
    // something to return.
    const QString body = wireText.split(u'&').constLast();
    appendNotice(QStringLiteral("<font color=gray>%1<br />%2 %3%4<br /></font>")
                     .arg(kRule, QStringLiteral("<img src=\":/MainFrame/Resources/failed.png\" />"), m_failedText,
                          HtmlSanitizer::sanitize(body)));
}

void ChatRecordsEdit::showFlashReceivedNotice(const StructFriendInfo& contact)
{
    appendNotice(QStringLiteral("<font color=gray>%1<br />%2 %3 %4<br /></font>")
                     .arg(kRule, QStringLiteral("<img src=\":/MainFrame/Resources/info_16x16.png\" />"),
                          nameOf(contact).toHtmlEscaped(), m_flashReceivedText));
}

// Here the name follows the text, while the received notice puts it first; translations of the two
// strings have to fit that order.
void ChatRecordsEdit::showFlashSentNotice(const StructFriendInfo& contact)
{
    appendNotice(QStringLiteral("<font color=gray>%1<br />%2%3 %4<br /></font>")
                     .arg(kRule, QStringLiteral("<img src=\":/MainFrame/Resources/info_16x16.png\" />"),
                          m_flashSentText, nameOf(contact).toHtmlEscaped()));
}

// Shared end of the notices. They are plain paragraphs without a frame, so trimToMaximum() removes
// them together with the next message frame, or by blocks when no frame can be cut.
void ChatRecordsEdit::appendNotice(const QString& html)
{
    m_view->append(html);
    trimToMaximum();
    scrollToBottom();
}

void ChatRecordsEdit::scrollToBottom()
{
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
}

// The strip sits below the view in the same column, so showing it would cover the newest lines
// without the scroll.
void ChatRecordsEdit::slot_FontActionTriggered(bool checked)
{
    m_fontBar->setVisible(checked);
    scrollToBottom();
}

// Rebuilds the whole font from the strip's widgets and the two flags, whichever control changed,
// so the signal carries a complete font.
void ChatRecordsEdit::slot_FontChanged()
{
    QFont font = m_familyBox->currentFont();
    // toInt() gives 0 for an empty box, for instance while a size is being retyped; the font then
    // keeps the point size that came with the family box.
    const int size = m_sizeBox->currentText().toInt();
    if (size > 0)
        font.setPointSize(size);
    font.setWeight(m_bold ? QFont::Bold : QFont::Normal);
    font.setItalic(m_italic);
    emit signal_FontChanged(font);
    // Focus returns to the size editor after each change, including one made by the family box or
    // by a style button.
    m_sizeBox->lineEdit()->setFocus();
}

// Reacts to the left button only. The flag must be toggled before slot_FontChanged(), which reads
// it to build the font.
void ChatRecordsEdit::slot_Bold(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton)
        return;
    toggleBold();
    slot_FontChanged();
}

void ChatRecordsEdit::slot_Italic(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton)
        return;
    toggleItalic();
    slot_FontChanged();
}

void ChatRecordsEdit::slot_InitFont(const QFont& font)
{
    // Without this, the first setter would report a half-loaded font: the new family with the old
    // size, bold and italic.
    disconnectFontBar();
    m_familyBox->setCurrentFont(QFont(font.family()));
    const int index = m_sizeBox->findText(QString::number(font.pointSize()), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A size missing from the list, such as 9, or -1 for a font set in pixels, falls back to entry
    // 1, which is 10.
    m_sizeBox->setCurrentIndex(index >= 0 ? index : 1);
    m_bold = font.bold();
    m_italic = font.italic();
    updateBoldPictures();
    updateItalicPictures();
    connectFontBar();
}

void ChatRecordsEdit::toggleBold()
{
    m_bold = !m_bold;
    updateBoldPictures();
}

void ChatRecordsEdit::toggleItalic()
{
    m_italic = !m_italic;
    updateItalicPictures();
}

// While bold is on, all three pictures are the pressed one, so the button looks held down whether
// or not the mouse is over it. It must be called after each change of m_bold, as the picture does
// not follow the flag by itself.
void ChatRecordsEdit::updateBoldPictures()
{
    const QString pressed = QStringLiteral(":/MainFrame/Resources/bold_pressed.png");
    m_boldButton->SetNormalPixmap(m_bold ? pressed : QStringLiteral(":/MainFrame/Resources/bold_normal.png"));
    m_boldButton->SetHoverPixmap(m_bold ? pressed : QStringLiteral(":/MainFrame/Resources/bold_hover.png"));
    m_boldButton->SetPressPixmap(pressed);
}

// Works as updateBoldPictures() does, with m_italic as the flag.
void ChatRecordsEdit::updateItalicPictures()
{
    const QString pressed = QStringLiteral(":/MainFrame/Resources/italic_pressed.png");
    m_italicButton->SetNormalPixmap(m_italic ? pressed : QStringLiteral(":/MainFrame/Resources/italic_normal.png"));
    m_italicButton->SetHoverPixmap(m_italic ? pressed : QStringLiteral(":/MainFrame/Resources/italic_hover.png"));
    m_italicButton->SetPressPixmap(pressed);
}

void ChatRecordsEdit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    // The base class gets every change event, the language change included.
    QWidget::changeEvent(event);
}
