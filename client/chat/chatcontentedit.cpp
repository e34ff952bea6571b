/*
 * The input area of a chat: an editor, a toolbar and an emoticon panel. Each change of the text
 * passes slot_InputLimit() and then slot_SendShowInputTip(). A send request from the editor goes
 * to slot_PackMsg(), which emits font, colour and cleaned HTML and then empties the editor, unless
 * the receiver put the message back through restoreHtml(). Font and colour are kept in an ini file
 * whose path is made from m_loginId, so setOwnLoginId() has to come before applySavedStyle().
 */
#include "client/chat/chatcontentedit.h"

#include "client/chat/chateditwidget.h"
#include "client/chat/emoticonswidget.h"
#include "client/chat/messagehtml.h"
#include "client/shell/accountfolder.h"
#include "client/shell/settingshealth.h"
#include "client/shell/widgets/noframetoolbar.h"

#include <QAction>
#include <QColorDialog>
#include <QEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
const char kFontIni[] = "font.ini";
const char kColorKey[] = "textColor/currentColor";
const char kFontKey[] = "textFont/currentFont";
} // namespace

// The colour dialog sits behind m_chooser, a callable taking the initial colour and the owner, so
// slot_ColorActionTriggered() does not depend on QColorDialog itself.
ChatContentEdit::ChatContentEdit(QWidget* parent)
    : QWidget(parent)
    , m_chooser([](const QColor& initial, QWidget* owner) { return QColorDialog::getColor(initial, owner); })
{
    m_editor = new ChatEditWidget(this);
    m_editor->setMinimumHeight(90);
    // The document emits contentsChange before the editor emits textChanged, so slot_InputLimit()
    // already knows where the newest text lies.
    connect(m_editor->document(), &QTextDocument::contentsChange, this, [this](int at, int, int added) {
        m_insertedAt = at;
        m_insertedLength = added;
    });
    // Slots run in the order they were connected: the text is cut to length before the typing
    // notice looks at it.
    connect(m_editor, &QTextEdit::textChanged, this, &ChatContentEdit::slot_InputLimit);
    connect(m_editor, &QTextEdit::textChanged, this, &ChatContentEdit::slot_SendShowInputTip);
    connect(m_editor, &ChatEditWidget::signal_SendMsg, this, &ChatContentEdit::slot_PackMsg);

    m_toolBar = new NoFrameToolbar(this);
    m_toolBar->setIconSize(QSize(24, 14));
    m_faceAction = m_toolBar->addAction(QIcon(QStringLiteral(":/MainFrame/Resources/face.png")), QString());
    m_fontAction = m_toolBar->addAction(QIcon(QStringLiteral(":/MainFrame/Resources/font.png")), QString());
    m_fontAction->setCheckable(true);
    m_colorAction = m_toolBar->addAction(QIcon(QStringLiteral(":/MainFrame/Resources/fontcolor.png")), QString());
    m_flashAction = m_toolBar->addAction(QIcon(QStringLiteral(":/MainFrame/Resources/flashscreen.png")), QString());
    // Stays off until setContactState() reports a presence from 2 to 4.
    m_flashAction->setEnabled(false);
    connect(m_faceAction, &QAction::triggered, this, &ChatContentEdit::slot_FaceActionTriggered);
    connect(m_fontAction, &QAction::triggered, this, &ChatContentEdit::signal_FontActionTriggered);
    connect(m_colorAction, &QAction::triggered, this, &ChatContentEdit::slot_ColorActionTriggered);
    connect(m_flashAction, &QAction::triggered, this, &ChatContentEdit::slot_FlashScreen);

    m_emoticons = new EmoticonsWidget(this);
    m_emoticons->init();
    connect(m_emoticons, &EmoticonsWidget::closed, m_editor, qOverload<>(&QWidget::setFocus));
    connect(m_emoticons, &EmoticonsWidget::emoticonClicked, this, &ChatContentEdit::slot_EmoticonSelected);

    retranslateUi();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_editor);
}

void ChatContentEdit::retranslateUi()
{
    m_faceAction->setToolTip(tr("Face"));
    m_fontAction->setToolTip(tr("Font"));
    m_colorAction->setToolTip(tr("Color"));
    m_flashAction->setToolTip(tr("Send a flash window"));
    m_editor->setToolTip(tr("Input your message here"));
}

void ChatContentEdit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void ChatContentEdit::clear()
{
    m_editor->clear();
}

void ChatContentEdit::setInputFocus()
{
    m_editor->setFocus();
}

// A picture counts as one character in the plain text, so a message of a single image is not
// empty.
bool ChatContentEdit::isEmpty() const
{
    return m_editor->toPlainText().isEmpty();
}

void ChatContentEdit::setText(const QString& text)
{
    m_editor->setText(text);
}

void ChatContentEdit::restoreHtml(const QString& html)
{
    // True only when called from within slot_PackMsg()'s signal; it then tells that slot not to
    // clear the editor. At other times the flag stays false.
    m_restored = m_packing;
    m_editor->setHtml(html);
    m_editor->moveCursor(QTextCursor::End);
    m_editor->ensureCursorVisible();
}

void ChatContentEdit::setOwnLoginId(const QString& loginId)
{
    m_loginId = loginId;
}

// A presence outside 1 to 4 leaves the button as it is.
void ChatContentEdit::setContactState(int presence)
{
    if (presence == 1)
        m_flashAction->setEnabled(false);
    else if (presence >= 2 && presence <= 4)
        m_flashAction->setEnabled(true);
}

QColor ChatContentEdit::textColor() const
{
    return m_editor->palette().color(QPalette::Active, QPalette::Text);
}

// The colour lives in the palette and not in the text's own formats, so it covers the whole input
// at once; slot_PackMsg() sends it beside the HTML.
void ChatContentEdit::setTextColor(const QColor& colour)
{
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, colour);
    m_editor->setPalette(palette);
}

void ChatContentEdit::applySavedStyle()
{
    // The alpha bits are forced on: with nothing stored, 0 becomes 0xff000000, opaque black, and
    // not an invisible colour.
    setTextColor(QColor::fromRgba(loadColor() | 0xff000000u));
    const QFont font = loadFont();
    emit signal_InitFont(font);
    m_editor->setFont(font);
    m_editor->setFocus();
}

QString ChatContentEdit::iniPath(bool forWriting) const
{
    const QString name = QString::fromLatin1(kFontIni);
    return forWriting ? AccountFolder::WritableFilePath(m_loginId, name)
                      : AccountFolder::ReadableFilePath(m_loginId, name);
}

// Stored as a decimal number in text form: opaque red, 0xffff0000, becomes "4294901760".
void ChatContentEdit::saveColor(uint argb)
{
    const QString path = iniPath(true);
    if (path.isEmpty())
        return;
    // Replaced by a copy written whole, or left as it was and told.
    SettingsHealth::EditIni(path + QStringLiteral("#color"), path,
                            [argb](QSettings& ini) { ini.setValue(QLatin1String(kColorKey), QString::number(argb)); });
}

uint ChatContentEdit::loadColor() const
{
    const QString path = iniPath(false);
    if (path.isEmpty())
        return 0;
    QSettings ini(path, QSettings::IniFormat);
    bool ok = false;
    const uint argb = ini.value(QLatin1String(kColorKey)).toString().toUInt(&ok);
    // A missing entry or one that is no number gives 0, which the callers turn into black.
    return ok ? argb : 0;
}

void ChatContentEdit::saveFont(const QFont& font)
{
    const QString path = iniPath(true);
    if (path.isEmpty())
        return;
    SettingsHealth::EditIni(path + QStringLiteral("#font"), path,
                            [text = font.toString()](QSettings& ini) { ini.setValue(QLatin1String(kFontKey), text); });
}

QFont ChatContentEdit::loadFont() const
{
    QFont font;
    const QString path = iniPath(false);
    if (path.isEmpty())
        return font;
    QSettings ini(path, QSettings::IniFormat);
    const QString text = ini.value(QLatin1String(kFontKey)).toString();
    // Parsed into a font of its own, so text that fromString() refuses leaves the default font
    // untouched.
    QFont stored;
    if (!text.isEmpty() && stored.fromString(text))
        font = stored;
    return font;
}

void ChatContentEdit::slot_FontChanged(const QFont& font)
{
    m_editor->setFont(font);
    saveFont(font);
    m_editor->setFocus();
}

// Relies on the receiver answering while the signal is being emitted: m_packing is true only for
// that time, so a message put back later through restoreHtml() is not seen here.
void ChatContentEdit::slot_PackMsg()
{
    QFont font = m_editor->font();
    if (font.family().isEmpty())
        font.setFamily(QStringLiteral("宋体"));
    m_packing = true;
    m_restored = false;
    if (m_editor->toPlainText().isEmpty()) {
        // An empty input is still reported, with empty colour and text, so the receiver has to
        // expect it.
        emit signal_SendMsg(font, QString(), QString());
    } else {
        const QString html = cleanHtml(m_editor->toHtml());
        emit signal_SendMsg(font, textColor().name(), html);
    }
    // The receiver may have put a refused message back; keep that.
    m_packing = false;
    if (!m_restored)
        m_editor->clear();
    m_restored = false;
    m_editor->setFocus();
    m_editor->ensureCursorVisible();
}

void ChatContentEdit::slot_FlashScreen(bool)
{
    emit signal_FlashScreen();
}

void ChatContentEdit::slot_FaceActionTriggered(bool)
{
    const QPoint corner = m_toolBar->mapToGlobal(QPoint(-5, -200));
    m_emoticons->move(corner);
    m_emoticons->show();
}

void ChatContentEdit::slot_ColorActionTriggered(bool)
{
    const QColor initial = QColor::fromRgba(loadColor() | 0xff000000u);
    // Without a chooser the colour is invalid, which counts as cancelled.
    const QColor chosen = m_chooser ? m_chooser(initial, this) : QColor();
    // Cancelling the dialog gives an invalid colour: keep the current one.
    if (chosen.isValid()) {
        setTextColor(chosen);
        saveColor(chosen.rgba());
    }
    m_editor->setFocus();
}

// Lengths are in UTF-16 units. The excess is cut before the cursor first and the rest from the
// end: 5 units too many with the cursor at 3 takes 3 there and 2 from the tail.
void ChatContentEdit::slot_InputLimit()
{
    if (m_limiting)
        return;
    const int n = int(m_editor->toPlainText().size());
    if (n <= MaxInput)
        return;
    // The removals below fire textChanged again; the flag makes that nested call return at once.
    m_limiting = true;
    // A cut never splits what the user sees as one character (a character
    // of two units, a letter with its marks, a flag, an emoji joined of
    // several): it goes whole.
    const auto whole = [this](int at) {
        // Gives the boundary at or before the position: in "ab" plus an emoji of two units, 3
        // becomes 2. The text is fetched anew on each call, since the first cut shortens it before
        // the second one asks.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, m_editor->toPlainText());
        graphemes.setPosition(at);
        if (graphemes.isAtBoundary())
            return at;
        const qsizetype before = graphemes.toPreviousBoundary();
        return before < 0 ? 0 : int(before);
    };
    // What was just typed or pasted lies before the cursor: cut the excess
    // there, so the text the user already had stays whole.
    QTextCursor cursor = m_editor->textCursor();
    const int excess = n - MaxInput;
    const int pos = cursor.position();
    int cut = qMin(excess, pos);
    if (cut > 0) {
        // Of what just came, whole characters; what the user had stays, even
        // when what came joined her last character (a mark, a skin tone).
        const bool cameHere = pos > m_insertedAt && pos <= m_insertedAt + m_insertedLength;
        const int floor = cameHere ? m_insertedAt : 0;
        // Going back to a boundary may not pass the start of the new text, unless the excess
        // itself reaches further. A mark typed at 10 joins the letter at 9: whole(10) gives 9, the
        // floor 10 wins, and only the mark goes. The insertion range is read before the removal,
        // which overwrites it.
        const int from = qMax(whole(pos - cut), qMin(floor, pos - cut));
        // Measured again, as whole characters can take more than the excess; the tail is then left
        // alone.
        cut = pos - from;
        cursor.setPosition(from);
        cursor.setPosition(pos, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Reached when fewer units lie before the cursor than must go, as when a long text is set and
    // the cursor stands at its start.
    if (cut < excess) {
        QTextCursor tail(m_editor->document());
        tail.movePosition(QTextCursor::End);
        const int end = tail.position();
        tail.setPosition(whole(end - (excess - cut)));
        tail.setPosition(end, QTextCursor::KeepAnchor);
        tail.removeSelectedText();
    }
    m_editor->setTextCursor(cursor);
    m_limiting = false;
    emit signal_InputCut(MaxInput);
}

void ChatContentEdit::slot_SendShowInputTip()
{
    // Clearing the editor after a send also changes the text, and that must not count as typing.
    if (!m_editor->toPlainText().isEmpty())
        emit signal_InputNow();
}

void ChatContentEdit::slot_EmoticonSelected(const Emoticon& emoticon)
{
    // Replaces a selection if there is one; the insertion changes the document, so the length
    // limit applies to emoticons too.
    m_editor->textCursor().insertHtml(emoticon.htmlCode());
    m_editor->ensureCursorVisible();
}
