// The chat input box: input limit, paste, hot keys, packing, colour and
// font kept in "font.ini".
#include "client/chat/chatcontentedit.h"
#include "client/chat/chateditwidget.h"
#include "client/shell/pentagon.h"
#include "platform/programdir.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Base folder for the font.ini paths, the dropped files and the folder listing below; tests write
// into it, so it has to be writable.
QString programDir()
{
    return QString::fromStdString(platform::ProgramDir());
}

// Inserts mime data at the cursor as a paste does.
class PasteEdit : public ChatEditWidget
{
public:
    using ChatEditWidget::dragEnterEvent;
    using ChatEditWidget::dropEvent;
    using ChatEditWidget::insertFromMimeData;
};

// Calls the editor's paste handler directly, so the system clipboard plays no part. Takes
// ownership of data, since insertFromMimeData() leaves it with the caller; don't use the pointer
// afterwards.
void paste(ChatContentEdit& box, QMimeData* data)
{
    static_cast<PasteEdit*>(box.editor())->insertFromMimeData(data);
    delete data;
}

// The object is allocated with new because paste() deletes it; a caller that doesn't pass it there
// must free it.
QMimeData* textData(const QString& text)
{
    auto* d = new QMimeData;
    d->setText(text);
    return d;
}

// textCursor() returns a copy, so the moved cursor has to be handed back with setTextCursor() to
// take effect.
void setCursor(ChatContentEdit& box, int pos)
{
    QTextCursor c = box.editor()->textCursor();
    c.setPosition(pos);
    box.editor()->setTextCursor(c);
}

// One row: the text already there, the cursor, then what is typed or pasted. An empty typed or
// pasted string skips that step.
struct LimitCase
{
    const char* name;
    QString before;
    int cursor;
    QString typed;  // typed key by key
    QString pasted; // pasted as plain text
    QString expected;
    bool cut; // the box reports that text was cut off
};

} // namespace

// The limit counts UTF-16 units, as QString::size() does, so an emoji outside the basic plane
// costs two. The rows check that the excess comes out of the new text and that nothing the reader
// sees as one character is split.
TEST(ChatInputBox, InputLimitTable)
{
    // 50 + 50 units leave room for 150, so of 200 pasted between them 150 stay and both halves of
    // the user's text survive.
    const QString h50(50, u'h'), t50(50, u't');
    const QString grin = QString::fromUtf8("\xf0\x9f\x98\x80");
    // Thumbs up, and a skin tone that joins what comes before it.
    const QString thumb = QString::fromUtf8("\xf0\x9f\x91\x8d");
    const QString tone = QString::fromUtf8("\xf0\x9f\x8f\xbd");
    // Two regional indicators; man, woman and girl joined by two joiners.
    const QString flag = QString::fromUtf8("\xf0\x9f\x87\xac\xf0\x9f\x87\xa7");
    // Three emoji of two units and two joiners make 8 units. After 246 characters only 4 would
    // fit, and since part of the family would be a different picture, the whole sequence goes.
    const QString family = QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7");
    // Two pairs of rows are easy to confuse. "e" and its mark pasted together after 249 units make
    // 251, and both go, as a bare "e" would be another letter. A mark or skin tone pasted after
    // 250 existing units goes alone, because what it would join was there before. The last row
    // inserts at position 0: the cut must hit the inserted flag, not the tail of the text.
    const QList<LimitCase> cases = {
        {"251st typed character is removed", QString(250, u'x'), 250, QStringLiteral("y"), {}, QString(250, u'x'), true},
        {"paste of 300 into an empty box keeps 250", {}, 0, {}, QString(300, u'p'), QString(250, u'p'), true},
        {"small excess cut before the cursor", QString(240, u'x'), 240, {}, QString(20, u'p'),
         QString(240, u'x') + QString(10, u'p'), true},
        {"paste in the middle keeps the user's text", h50 + t50, 50, {}, QString(200, u'p'),
         h50 + QString(150, u'p') + t50, true},
        {"exactly 250 is kept", QString(200, u'x'), 200, {}, QString(50, u'p'), QString(200, u'x') + QString(50, u'p'),
         false},
        {"typing below the limit", QString(10, u'x'), 10, QStringLiteral("abc"), {}, QString(10, u'x') + "abc", false},
        {"a character of two units goes whole, never in half", QStringLiteral("a") + grin.repeated(124), 249, {},
         grin.repeated(2), QStringLiteral("a") + grin.repeated(124), true},
        {"a flag goes whole", QString(248, u'x'), 248, {}, flag, QString(248, u'x'), true},
        {"an emoji joined of three goes whole", QString(246, u'x'), 246, {}, family, QString(246, u'x'), true},
        {"a letter goes with its mark", QString(249, u'x'), 249, {}, QStringLiteral("e\u0301"), QString(249, u'x'),
         true},
        {"a mark that came after her last letter goes alone", QString(250, u'x'), 250, {}, QStringLiteral("\u0301"),
         QString(250, u'x'), true},
        {"a skin tone that came after her emoji goes alone", QString(248, u'x') + thumb, 250, {}, tone,
         QString(248, u'x') + thumb, true},
        {"a flag typed before the user's text goes whole", QString(248, u'x'), 0, {}, flag, QString(248, u'x'),
         true},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChatContentEdit box;
        box.editor()->setPlainText(c.before);
        setCursor(box, c.cursor);
        // Created after the starting text is set, so that setup can't add to the count.
        QSignalSpy cut(&box, &ChatContentEdit::signal_InputCut);
        if (!c.typed.isEmpty())
            QTest::keyClicks(box.editor(), c.typed);
        if (!c.pasted.isEmpty())
            paste(box, textData(c.pasted));
        EXPECT_EQ(box.editor()->toPlainText(), c.expected);
        // One cut gives exactly one signal, however many units were removed; the paste of 300
        // drops 50 and still reports once.
        EXPECT_EQ(cut.size(), c.cut ? 1 : 0);
        // EXPECT_EQ doesn't stop the test, so the empty check keeps first() off an empty list when
        // the signal is missing.
        if (c.cut && !cut.isEmpty()) {
            EXPECT_EQ(cut.first().first().toInt(), ChatContentEdit::MaxInput);
        }
    }
}

TEST(ChatInputBox, PasteTable)
{
    // An empty plain or a null absentFromHtml means that check is skipped for the row.
    struct PasteCase
    {
        const char* name;
        bool html;
        QString data;
        QString plain;
        const char* absentFromHtml;
    };
    // In the first row "a<b" must not be taken for markup: the text stays as typed and no "<b>"
    // turns up in the document's HTML.
    const QList<PasteCase> cases = {
        {"plain text with a '<' stays literal", false, QStringLiteral("a<b"), QStringLiteral("a<b"), "<b>"},
        {"plain ampersand stays", false, QStringLiteral("x & y"), QStringLiteral("x & y"), nullptr},
        {"plain lines stay lines", false, QStringLiteral("one\ntwo"), QStringLiteral("one\ntwo"), nullptr},
        {"html loses links and tables", true,
         QStringLiteral("<html><body><a href=\"http://x.example/\">link</a><table><tr><td>cell</td></tr></table>"
                        "</body></html>"),
         QString(), "href"},
        {"html loses fonts", true, QStringLiteral("<font face=\"Courier\" color=\"red\">red</font>"), QStringLiteral("red"),
         "Courier"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChatContentEdit box;
        auto* data = new QMimeData;
        if (c.html) {
            data->setHtml(c.data);
            // Both formats are offered, as a browser does. If the editor took the plain part,
            // "fallback" would appear and the last check of the loop would fail.
            data->setText(QStringLiteral("fallback"));
        } else {
            data->setText(c.data);
        }
        paste(box, data);
        if (!c.plain.isEmpty()) {
            EXPECT_EQ(box.editor()->toPlainText(), c.plain);
        }
        if (c.absentFromHtml) {
            // toHtml() is written anew from the document, so this tests which formatting was kept,
            // not the string that was pasted.
            EXPECT_FALSE(box.editor()->toHtml().contains(QLatin1String(c.absentFromHtml)));
        }
        EXPECT_FALSE(box.editor()->toPlainText().contains(QStringLiteral("fallback")));
    }
}

// With type 0 Enter sends and Ctrl+Enter doesn't; with type 1 it is the other way round. Alt+S
// sends under both, Shift+Enter under neither, and adding Ctrl to Alt+S stops it from sending. The
// keypad's Enter counts like the main one.
TEST(ChatInputBox, HotKeyTable)
{
    struct KeyCase
    {
        int type;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    const QList<KeyCase> cases = {
        {0, Qt::Key_Return, Qt::NoModifier, true},        {0, Qt::Key_Return, Qt::ControlModifier, false},
        {1, Qt::Key_Return, Qt::NoModifier, false},       {1, Qt::Key_Return, Qt::ControlModifier, true},
        {0, Qt::Key_S, Qt::AltModifier, true},            {1, Qt::Key_S, Qt::AltModifier, true},
        {0, Qt::Key_Return, Qt::ShiftModifier, false},    {1, Qt::Key_Return, Qt::ShiftModifier, false},
        {0, Qt::Key_Enter, Qt::KeypadModifier, true},     {1, Qt::Key_Enter, Qt::ControlModifier, true},
        {0, Qt::Key_S, Qt::AltModifier | Qt::ControlModifier, false},
    };
    // The setting is kept per account, so the key is built from the current user's account.
    const QString key = GlobalSettings::AccountKey(Pentagon::GetCurrentUser()->GetAccount(),
                                                   QStringLiteral("SendMsgHotkeyType"));
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " key " << c.key << " mods " << int(c.modifiers));
        Pentagon::GetGlobalSettings()->SetValue(key, c.type);
        ChatContentEdit box;
        box.editor()->setPlainText(QStringLiteral("hello"));
        // setPlainText() leaves the cursor at the start. Without this move a key that inserts a
        // line break would put it before "hello" and break the startsWith() check below.
        box.editor()->moveCursor(QTextCursor::End);
        QSignalSpy sent(&box, &ChatContentEdit::signal_SendMsg);
        QTest::keyClick(box.editor(), c.key, c.modifiers);
        EXPECT_EQ(sent.count(), c.sends ? 1 : 0);
        if (c.sends) {
            // Arguments of signal_SendMsg used in these tests: 1 is the colour name, 2 the HTML
            // body.
            EXPECT_TRUE(sent.at(0).at(2).toString().contains(QStringLiteral("hello")));
            EXPECT_TRUE(box.isEmpty());
        } else {
            // Just the beginning is compared, because a key that doesn't send may add a line
            // break.
            EXPECT_TRUE(box.editor()->toPlainText().startsWith(QStringLiteral("hello")));
        }
    }
    // The settings object is shared by the whole process, so the last row's value must not reach
    // other tests.
    Pentagon::GetGlobalSettings()->Remove(key);
}

// Packing an empty box still emits the signal, with empty colour and body, and leaves it to the
// receiver to react. Real text goes out escaped and as a fragment without the <html> wrapper.
TEST(ChatInputBox, PackingEmptyAndText)
{
    ChatContentEdit box;
    QSignalSpy sent(&box, &ChatContentEdit::signal_SendMsg);
    box.slot_PackMsg();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_TRUE(sent.at(0).at(1).toString().isEmpty());
    EXPECT_TRUE(sent.at(0).at(2).toString().isEmpty());
    EXPECT_TRUE(box.isEmpty());

    box.editor()->setPlainText(QStringLiteral("a<b & c"));
    box.slot_PackMsg();
    ASSERT_EQ(sent.count(), 2);
    EXPECT_EQ(sent.at(1).at(1).toString(), box.textColor().name());
    EXPECT_TRUE(sent.at(1).at(2).toString().contains(QStringLiteral("a&lt;b &amp; c")));
    EXPECT_FALSE(sent.at(1).at(2).toString().contains(QStringLiteral("<html")));
    EXPECT_TRUE(box.isEmpty());
}

// Disabled until a presence is set; then 0, 2, 3 and 4 enable the action while 1 and 7 disable it.
// The steps alternate so that both directions of the switch are covered.
TEST(ChatInputBox, FlashActionFollowsPresence)
{
    ChatContentEdit box;
    EXPECT_FALSE(box.flashAction()->isEnabled());
    const QList<QPair<int, bool>> steps = {{3, true}, {1, false}, {7, false}, {2, true}, {0, true}, {4, true}, {1, false}};
    for (const auto& s : steps) {
        box.setContactState(s.first);
        EXPECT_EQ(box.flashAction()->isEnabled(), s.second) << "presence " << s.first;
    }
}

TEST(ChatInputBox, FontAndColourKeptInFontIni)
{
    const QString path = programDir() + QStringLiteral("/alice/font.ini");
    // A file left by an earlier run would break the checks for "nothing stored".
    QFile::remove(path);
    {
        ChatContentEdit box;
        box.setOwnLoginId(QStringLiteral("alice"));
        // Nothing stored yet: black and Qt's default font.
        EXPECT_EQ(box.loadColor(), 0u);
        // loadColor() gives 0 for "nothing stored", which differs from a stored opaque black,
        // 0xff000000.
        EXPECT_EQ(box.loadFont(), QFont());

        QFont font(QStringLiteral("DejaVu Serif"), 13);
        font.setBold(true);
        font.setItalic(true);
        box.slot_FontChanged(font);
        int calls = 0;
        // The chooser stands in for the modal colour dialog, which would block the test. It
        // receives the current colour as the starting one.
        box.setColorChooser([&calls](const QColor& initial, QWidget*) {
            ++calls;
            EXPECT_EQ(initial, QColor(Qt::black));
            return QColor(200, 30, 40);
        });
        box.slot_ColorActionTriggered();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(box.textColor(), QColor(200, 30, 40));

        // Cancelling the dialog keeps the colour, on screen and in the file.
        box.setColorChooser([](const QColor& initial, QWidget*) {
            EXPECT_EQ(initial, QColor(200, 30, 40));
            // An invalid QColor means cancelled, the same answer QColorDialog::getColor() gives.
            return QColor();
        });
        box.slot_ColorActionTriggered();
        EXPECT_EQ(box.textColor(), QColor(200, 30, 40));
    }
    ASSERT_TRUE(QFile::exists(path));
    QSettings ini(path, QSettings::IniFormat);
    // The colour is stored as the decimal text of its ARGB value: (200, 30, 40) is 0xffc81e28,
    // written as 4291305000.
    EXPECT_EQ(ini.value(QStringLiteral("textColor/currentColor")).toString(), QString::number(QColor(200, 30, 40).rgba()));
    QFont stored;
    ASSERT_TRUE(stored.fromString(ini.value(QStringLiteral("textFont/currentFont")).toString()));
    EXPECT_EQ(stored.family(), QStringLiteral("DejaVu Serif"));

    // A new box of the same user gets both back.
    ChatContentEdit again;
    again.setOwnLoginId(QStringLiteral("alice"));
    // The spy must exist before applySavedStyle(), which announces the loaded font once.
    QSignalSpy init(&again, &ChatContentEdit::signal_InitFont);
    again.applySavedStyle();
    ASSERT_EQ(init.count(), 1);
    const QFont f = init.at(0).at(0).value<QFont>();
    EXPECT_EQ(f.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(f.pointSize(), 13);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_EQ(again.textColor(), QColor(200, 30, 40));
    EXPECT_EQ(again.editor()->font().family(), QStringLiteral("DejaVu Serif"));

    // Another user has his own file.
    ChatContentEdit other;
    other.setOwnLoginId(QStringLiteral("bob"));
    other.applySavedStyle();
    EXPECT_EQ(other.textColor(), QColor(Qt::black));
}

// The login id becomes a folder name, so ids with a separator, dot names and a null id must
// neither write nor read: saving has no effect and loading returns the defaults.
TEST(ChatInputBox, UnsafeLoginIdWritesNothing)
{
    // The listing isn't recursive, but that is enough for "a/b", which would show up as a new
    // folder "a".
    const QStringList before = QDir(programDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& id : {QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral(".."),
                              QStringLiteral("."), QString()}) {
        ChatContentEdit box;
        box.setOwnLoginId(id);
        box.saveColor(0xffff0000u);
        box.saveFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        EXPECT_EQ(box.loadColor(), 0u) << id.toStdString();
        EXPECT_EQ(box.loadFont(), QFont()) << id.toStdString();
    }
    EXPECT_EQ(QDir(programDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // "../escape" would land beside the program folder, outside the listing, and needs its own
    // check.
    EXPECT_FALSE(QFile::exists(programDir() + QStringLiteral("/../escape")));
}

TEST(ChatInputBox, DropOnlyFiles)
{
    ChatContentEdit box;
    QSignalSpy dragged(box.editor(), &ChatEditWidget::signal_fileDragged);
    QFile a(programDir() + QStringLiteral("/drop_a.txt"));
    QFile b(programDir() + QStringLiteral("/drop_b.txt"));
    // The two files must exist on disk: three URLs are dropped, and missing.txt, which is not
    // created, gives no signal, hence the count of 2.
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    a.close();
    b.close();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(a.fileName()), QUrl::fromLocalFile(b.fileName()),
                   QUrl::fromLocalFile(programDir() + QStringLiteral("/missing.txt"))});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    static_cast<PasteEdit*>(box.editor())->dropEvent(&drop);
    ASSERT_EQ(dragged.count(), 2);
    // Dropped paths are reported by signal and don't end up as text in the box.
    EXPECT_TRUE(box.isEmpty());

    QMimeData text;
    text.setText(QStringLiteral("dragged words"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Starts out refused, so isAccepted() can turn true through the handler alone.
    enter.setAccepted(false);
    static_cast<PasteEdit*>(box.editor())->dragEnterEvent(&enter);
    EXPECT_FALSE(enter.isAccepted());
    QFile::remove(a.fileName());
    QFile::remove(b.fileName());
}
