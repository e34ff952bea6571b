// The call-history row: icon, name and date lines by record, the hover and
// press colours, mouse events reaching the tree, and a language change.
#include "tests/client/calls/callstestsupport.h"

#include "client/calls/historyitemwidget.h"
#include "client/shell/recorditem.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTranslator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Makes a record with exactly one participant and a fixed start time, 2026-03-04 05:06:07, so the
// expected date lines can be written out in full. The unit id -911 lets a test tell that the
// participant was handed back whole.
RecordItem Record(int kind, const QString& nick, const QString& login, QTime duration)
{
    RecordItem r;
    r.m_nKind = kind;
    StructFriendInfo p;
    platform::ToWide(nick, p.szNickName, NICKNAME_LEN);
    platform::ToWide(login, p.szLoginID, LOGIN_ID_LEN);
    p.globalID = {-911, -911, -911};
    r.m_participants.Add(p);
    r.m_startTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    r.m_duration = duration;
    return r;
}

// A missing label gives a marker text instead of a null access, so the comparison fails with a
// readable message and is not confused with an empty label.
QString Label(const HistoryItemWidget& row, const char* name)
{
    auto* label = row.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// An outgoing call of 00:41:30 shown in a row of the width.
struct RowOfWidth
{
    explicit RowOfWidth(int width)
    {
        // The layout makes the row a child of the holder, which then owns it, and the zero margins
        // give the row the full requested width.
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        row = new HistoryItemWidget(Record(1, QStringLiteral("Bob"), QStringLiteral("bob"), QTime(0, 41, 30)));
        layout->addWidget(row);
        holder.resize(width, 32);
        holder.show();
        // Showing and resizing can leave layout requests in the event queue. They are delivered
        // here so that the labels have their final geometry before a test measures them.
        QCoreApplication::sendPostedEvents();
    }
    QWidget holder;
    HistoryItemWidget* row = nullptr;
};

TEST(HistoryItemWidget, RowShowsKindIconNameAndDateLine)
{
    struct Case
    {
        int kind;
        const char* nick;
        const char* login;
        QTime duration;
        const char* icon;
        const char* name;
        const char* date;
    };
    // Kinds 0 to 3 each have an icon; 4 and -1 lie just outside that range and must give an empty
    // path while the texts still appear. The nickname with "%2" and tags checks that neither
    // placeholders nor markup in a name are interpreted: it must come out unchanged, followed by
    // "(c)".
    const Case cases[] = {
        {0, "Bob", "bob", QTime(0, 1, 2), ":/MainFrame/Resources/incoming.png", "Bob(bob)",
         "<font color=gray>2026-03-04 05:06:07 Duration: 00:01:02</font>"},
        {1, "", "13800138000", QTime(1, 0, 0), ":/MainFrame/Resources/outgoing.png", "(13800138000)",
         "<font color=gray>2026-03-04 05:06:07 Duration: 01:00:00</font>"},
        {2, "Ann", "ann", QTime(0, 0, 0), ":/MainFrame/Resources/missed.png", "Ann(ann)",
         "<font color=gray>2026-03-04 05:06:07 Duration: 00:00:00</font>"},
        {3, "%2 <b>x</b>", "c", QTime(0, 0, 5), ":/MainFrame/Resources/chat.png", "%2 <b>x</b>(c)",
         "<font color=gray>2026-03-04 05:06:07 Duration: 00:00:05</font>"},
        {4, "D", "d", QTime(0, 0, 0), "", "D(d)", "<font color=gray>2026-03-04 05:06:07 Duration: 00:00:00</font>"},
        {-1, "E", "e", QTime(0, 0, 0), "", "E(e)", "<font color=gray>2026-03-04 05:06:07 Duration: 00:00:00</font>"},
    };
    for (const Case& c : cases) {
        const HistoryItemWidget row(Record(c.kind, QString::fromLatin1(c.nick), QString::fromLatin1(c.login), c.duration));
        EXPECT_EQ(HistoryItemWidget::KindIcon(c.kind), QString::fromLatin1(c.icon)) << c.kind;
        auto* icon = row.findChild<QLabel*>(QStringLiteral("kindIcon"));
        ASSERT_NE(icon, nullptr);
        // The pixmap may be missing only for the kinds without a path, so an icon path that fails
        // to load is caught too. The label keeps its 32 by 32 size either way.
        EXPECT_EQ(icon->pixmap().isNull(), QString::fromLatin1(c.icon).isEmpty()) << c.kind;
        EXPECT_EQ(icon->size(), QSize(32, 32));
        EXPECT_EQ(Label(row, "nameLabel"), QString::fromLatin1(c.name)) << c.kind;
        // The name comes from other people, and plain text format keeps tags in it from being
        // rendered. The date label, by contrast, relies on its font tag.
        EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("nameLabel"))->textFormat(), Qt::PlainText);
        EXPECT_EQ(Label(row, "dateLabel"), QString::fromLatin1(c.date)) << c.kind;
        StructFriendInfo first;
        row.firstParticipant(first);
        EXPECT_EQ(LoginOf(first), QString::fromLatin1(c.login));
        EXPECT_EQ(first.globalID.nUnitID, -911);
    }

    // A record without participants: empty name parts, a zero record.
    RecordItem empty;
    empty.m_nKind = 1;
    const HistoryItemWidget row(empty);
    EXPECT_EQ(Label(row, "nameLabel"), QStringLiteral("()"));
    StructFriendInfo first;
    // A nonzero age is put in first, so the zero expected afterwards proves that the call
    // overwrites the record even when there is no participant to copy.
    first.nAge = 5;
    row.firstParticipant(first);
    EXPECT_EQ(first.nAge, 0);
}

TEST(HistoryItemWidget, HoverAndPressColoursAndMouseEventsReachTheTree)
{
    QTreeWidget tree;
    tree.setColumnCount(1);
    tree.resize(300, 200);
    auto* item = new QTreeWidgetItem(&tree);
    item->setSizeHint(0, QSize(30, 32));
    auto* row = new HistoryItemWidget(Record(0, QStringLiteral("Bob"), QStringLiteral("bob"), QTime(0, 0, 1)));
    tree.setItemWidget(item, 0, row);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Renders the row afresh on each call and reads one pixel near its top right corner, where the
    // background colour can be compared exactly.
    auto pixel = [row] { return row->grab().toImage().pixelColor(row->width() - 3, 2); };
    // Taken before any event is sent, because the colour after leaving is compared with it at the
    // end.
    const QColor idle = pixel();

    // The enter event is sent straight to the row, so the hover state does not depend on where the
    // real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovered());
    EXPECT_EQ(pixel(), QColor(219, 243, 251));

    QSignalSpy doubleClicked(&tree, &QTreeWidget::itemDoubleClicked);
    QLabel* name = row->findChild<QLabel*>(QStringLiteral("nameLabel"));
    // The click goes to the name label, not to the row, so the checks below hold only if the child
    // lets the mouse event through to the row and on to the tree. The click includes the release,
    // yet the row still counts as pressed afterwards.
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(row->isPressed());
    EXPECT_EQ(pixel(), QColor(197, 231, 246));
    EXPECT_EQ(tree.currentItem(), item);  // the press selected the row
    QTest::mouseDClick(name, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(doubleClicked.count(), 1);

    // Leaving must clear both the hover and the pressed state; were either kept, the pixel would
    // not return to the idle colour.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    EXPECT_FALSE(row->isHovered());
    EXPECT_FALSE(row->isPressed());
    EXPECT_EQ(pixel(), idle);
}

TEST(HistoryItemWidget, TheDurationShowsWholeInANarrowRow)
{
    // Wide: the whole start. As narrow as the main window's history page
    // (250 and less): the start gives way, never the duration.
    for (int width : {600, 250, 225}) {
        const RowOfWidth placed(width);
        auto* date = placed.row->findChild<QLabel*>(QStringLiteral("dateLabel"));
        const QString html = date->text();
        // The fixed offsets below are valid only with exactly these tags around the text, hence
        // the assertion before cutting.
        ASSERT_TRUE(html.startsWith(QLatin1String("<font color=gray>")) && html.endsWith(QLatin1String("</font>")));
        // The opening tag has 17 characters and the closing one 7; what remains is the visible
        // text, which is what the width must be measured on.
        const QString shown = html.mid(17, html.size() - 17 - 7);
        EXPECT_TRUE(shown.endsWith(QLatin1String(" Duration: 00:41:30"))) << shown.toStdString();
        // " Duration: 00:41:30" is 19 characters, counting its leading space, so cutting them
        // leaves just the start time, possibly shortened.
        const QString start = shown.chopped(19);
        // At 600 the start must be complete. In the narrow rows it must be an unbroken piece of
        // the full start, so "03-04 05:06:07" passes but an added ellipsis would not.
        if (width == 600)
            EXPECT_EQ(start, QStringLiteral("2026-03-04 05:06:07"));
        else
            EXPECT_TRUE(QStringLiteral("2026-03-04 05:06:07").contains(start)) << start.toStdString();
        // Having the right characters is not enough: the text must also fit the label's content
        // area, or the end of the duration would be clipped on screen.
        EXPECT_LE(date->fontMetrics().horizontalAdvance(shown), date->contentsRect().width()) << width;
    }
}

TEST(HistoryItemWidget, ANarrowRowKeepsTheSecondsInEnglishAsInChinese)
{
    // The longer English "Duration" must not cost the time its seconds
    // where the Chinese word leaves them: the year gives way first.
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(OXU_TEST_LANG_DIR "/oxu_ZH.qm")));
    for (bool inChinese : {false, true}) {
        // Installed before the row is built, so the row lays out its first text with the Chinese
        // word already in place.
        if (inChinese)
            QCoreApplication::installTranslator(&chinese);
        for (int width : {250, 225}) {
            const RowOfWidth narrow(width);
            const QString shown = Label(*narrow.row, "dateLabel");
            // After the 17-character tag, the first two words separated by spaces are the date and
            // the time. With the year gone, "03-04 05:06:07" still passes; with the whole date
            // gone, the second word would be the duration word and the check would fail.
            const QString start = shown.mid(17).section(QLatin1Char(' '), 0, 1);
            EXPECT_TRUE(start.endsWith(QLatin1String("05:06:07")))
                << (inChinese ? "Chinese " : "English ") << width << ": " << shown.toStdString();
        }
        if (inChinese)
            QCoreApplication::removeTranslator(&chinese);
    }
    // Language changes reach top-level widgets as posted events; the remaining ones are handled
    // here rather than in a later test.
    QCoreApplication::processEvents();
}

TEST(HistoryItemWidget, LanguageChangeTranslatesTheDurationWord)
{
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(OXU_TEST_LANG_DIR "/oxu_ZH.qm")));
    // The row is built before the translator is installed, so only its handling of the language
    // change can bring in the Chinese word.
    const HistoryItemWidget row(Record(0, QStringLiteral("Bob"), QStringLiteral("bob"), QTime(0, 0, 1)));
    QCoreApplication::installTranslator(&chinese);
    QCoreApplication::processEvents();
    // The text is copied while Chinese is active and compared only after the translator is
    // removed. The label itself is then read again to show that the English word returns and the
    // name was left alone.
    const QString translated = Label(row, "dateLabel");
    QCoreApplication::removeTranslator(&chinese);
    QCoreApplication::processEvents();
    EXPECT_EQ(translated, QStringLiteral("<font color=gray>2026-03-04 05:06:07 时长: 00:00:01</font>"));
    EXPECT_EQ(Label(row, "nameLabel"), QStringLiteral("Bob(bob)"));
    EXPECT_EQ(Label(row, "dateLabel"), QStringLiteral("<font color=gray>2026-03-04 05:06:07 Duration: 00:00:01</font>"));
}

} // namespace
