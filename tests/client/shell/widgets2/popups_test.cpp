// Notice window, broadcast window and the broadcast's link browser.
#include "client/shell/widgets/btnlabel.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/fadeinwidget.h"
#include "client/shell/widgets/labelbutton.h"
#include "client/shell/richtextrule.h"
#include "client/shell/widgets/linkbrowser.h"
#include "client/shell/widgets/popupwidget.h"
#include "tests/client/shell/widgets2/testsupport.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QVariantAnimation>

#include <cstring>

#include <gtest/gtest.h>

using testinput::Mouse;

namespace {

// The available geometry leaves out space reserved by task bars and docks, and its origin need not
// be (0, 0). The placement tests derive their expected positions from it, so they don't depend on
// one screen size.
QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Builds a record with a non-zero value in every field it sets, so a lost or swapped field shows
// up when records are compared byte by byte.
CONCISEINFO Participant()
{
    CONCISEINFO info;
    const std::u16string id = u"10086";
    const std::u16string nick = u"Ada Lovelace";
    // Copies the 5 and 12 characters without a terminator. The strings end properly only because
    // the rest of each array is expected to be zero already.
    std::copy(id.begin(), id.end(), info.szLoginID);
    std::copy(nick.begin(), nick.end(), info.szNickName);
    info.nPictureIndex = 7;
    info.nInitiator = 1;
    info.globalID.nUnitType = -100;
    info.globalID.nClusterId = 2;
    info.globalID.nUnitID = 99;
    return info;
}

// Compares the raw bytes of the whole object, including the array tails behind the text and any
// padding. Two records that merely read the same are not enough; the copy has to be exact.
bool SameRecord(const CONCISEINFO& a, const CONCISEINFO& b)
{
    return std::memcmp(&a, &b, sizeof(CONCISEINFO)) == 0;
}

// Goes through AsShown, like Picture below, because QImage equality also requires the same pixel
// format. A label's pixmap and its file can be compared only after both are converted.
QImage PixmapImage(const QLabel* label)
{
    return testsupport::AsShown(label->pixmap().toImage());
}

// A path Qt cannot load gives a null image rather than an error, so a mistyped resource name shows
// up as a failed comparison with a label that does have a picture.
QImage Picture(const QString& path)
{
    return testsupport::AsShown(QImage(path));
}

// Records URLs handed to the desktop instead of starting a browser.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls the handler by the slot name "open", so this must stay a slot with
    // that name and a single QUrl parameter. The lookup goes through the meta-object, hence
    // Q_OBJECT and the .moc include at the end.
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

// NoticeGeometry is called without a widget, so screen layouts that the test machine doesn't have
// can be checked too.
TEST(FadeInWidget, GeometryIsFlushWithTheWorkAreaCorner)
{
    struct Row
    {
        QRect area;
        QRect expected;
    };
    // The left edge is area x + area width - 250 and the top edge is area y + area height - 200.
    // For the panel at the top that is 0 + 1920 - 250 = 1670 and 27 + 1053 - 200 = 880; leaving
    // out the area's origin would break the last three rows.
    const Row table[] = {
        {{0, 0, 1280, 1024}, {1030, 824, 250, 200}},
        {{0, 0, 1280, 984}, {1030, 784, 250, 200}},      // task bar at the bottom
        {{0, 27, 1920, 1053}, {1670, 880, 250, 200}},    // panel at the top
        {{1920, 0, 1280, 1024}, {2950, 824, 250, 200}},  // primary right of another screen
        {{-1280, 100, 1280, 900}, {-250, 800, 250, 200}}, // primary left of another screen
    };
    for (const Row& row : table)
        EXPECT_EQ(FadeInWidget::NoticeGeometry(QSize(250, 200), row.area), row.expected) << row.area.x();
    // Right-to-left layouts mirror the corner.
    EXPECT_EQ(FadeInWidget::NoticeGeometry(QSize(250, 200), QRect(0, 0, 1280, 1024), Qt::RightToLeft),
              QRect(0, 824, 250, 200));
}

// Both ways of showing a notice must place it again each time, whatever its earlier position and
// whether or not another notice is already there.
TEST(FadeInWidget, ConstructionAndPlacementOnTheScreen)
{
    FadeInWidget first;
    EXPECT_EQ(first.size(), QSize(250, 200));
    EXPECT_FALSE(first.IsResizable());
    EXPECT_TRUE(SameRecord(first.Info(), CONCISEINFO()));
    EXPECT_EQ(first.IconLabel()->size(), QSize(64, 64));
    EXPECT_FALSE(first.TextLabel()->wordWrap());
    EXPECT_EQ(first.ViewLink()->height(), 20);
    EXPECT_EQ(first.ViewLink()->palette().color(QPalette::WindowText), QColor(255, 255, 255));

    first.SetText(QStringLiteral("You missed a call from Ada."));
    first.ShowFadeIn();
    const QRect expected = FadeInWidget::NoticeGeometry(QSize(250, 200), WorkArea());
    EXPECT_EQ(first.geometry(), expected);
    // The frame geometry includes whatever border the window system adds, so this holds only while
    // the notice has no such border around its 250 by 200 pixels.
    EXPECT_EQ(first.frameGeometry().bottomRight(), WorkArea().bottomRight());
    EXPECT_TRUE(first.isVisible());

    // A second notice lies on the same spot, on top.
    FadeInWidget second;
    second.ShowFade();
    EXPECT_EQ(second.geometry(), expected);
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(first.TextLabel()->text(), QStringLiteral("You missed a call from Ada."));

    // Moved away by the user, shown again: back in the corner.
    first.move(10, 10);
    first.ShowFadeIn();
    EXPECT_EQ(first.geometry(), expected);
}

// The window takes its final geometry at once, and the reveal only widens its mask. The test sets
// the animation's time by hand and reads the mask at the start, the middle and the end.
TEST(FadeInWidget, RevealGrowsUpwardFromTheBottomEdge)
{
    FadeInWidget notice;
    notice.ShowFadeIn();
    QVariantAnimation* reveal = notice.RevealAnimation();
    EXPECT_EQ(reveal->duration(), 2000);
    EXPECT_EQ(reveal->state(), QAbstractAnimation::Running);
    // A notice shown with plain show() runs no reveal, so its mask is the complete outline. The
    // region is returned by value and outlives the temporary notice.
    const QRegion full = [] {
        FadeInWidget plain;
        plain.show();
        return plain.mask();
    }();

    // While paused, the animation is not moved on by the clock, but setCurrentTime still applies
    // the value for the given time.
    reveal->pause();
    reveal->setCurrentTime(0);
    const QRect start = notice.mask().boundingRect();
    // Rows run from 0 to 199, so a reveal that begins at the bottom shows row 199 alone, one pixel
    // high.
    EXPECT_EQ(start.top(), 199);
    EXPECT_EQ(start.height(), 1);
    EXPECT_GT(start.width(), 240); // less the rounded corners
    reveal->setCurrentTime(1000);
    const QRect half = notice.mask().boundingRect();
    // The bottom edge stays put while the top moves up. Half of the 2000 ms should uncover about
    // 100 of the 200 rows; the limits of 80 and 120 leave room for rounding.
    EXPECT_EQ(half.bottom(), 199);
    EXPECT_GT(half.height(), 80);
    EXPECT_LT(half.height(), 120);
    // Reaching the full duration stops the animation even from the paused state, and the mask must
    // then equal the unanimated one, rounded corners included.
    reveal->setCurrentTime(2000);
    EXPECT_EQ(reveal->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(notice.mask(), full);
}

// Checks how the animation is set up and that it ends, not the opacity on the screen.
TEST(FadeInWidget, FadeRunsOverTwoSeconds)
{
    FadeInWidget notice;
    notice.ShowFade();
    QPropertyAnimation* fade = notice.FadeAnimation();
    EXPECT_EQ(fade->duration(), 2000);
    EXPECT_EQ(fade->propertyName(), QByteArray("windowOpacity"));
    EXPECT_EQ(fade->startValue().toDouble(), 0.0);
    EXPECT_EQ(fade->endValue().toDouble(), 1.0);
    fade->setCurrentTime(2000);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
}

// The signal must carry the record that is current at the moment of the click, so the test changes
// the record between two clicks.
TEST(FadeInWidget, ViewLinkReportsTheRecordOnLeftReleaseOnly)
{
    FadeInWidget notice;
    notice.ShowFadeIn();
    const CONCISEINFO info = Participant();
    notice.SetInfo(info);
    QSignalSpy spy(&notice, &FadeInWidget::signal_ViewBtnClicked);
    LabelButton* link = notice.ViewLink();
    // The link is 20 pixels high, so y = 10 is its middle; x follows the width, which depends on
    // the text and the font.
    const QPoint inside(link->width() / 2, 10);

    Mouse(link, QEvent::MouseButtonPress, inside, Qt::RightButton);
    Mouse(link, QEvent::MouseButtonRelease, inside, Qt::RightButton);
    EXPECT_EQ(spy.count(), 0);

    Mouse(link, QEvent::MouseButtonPress, inside);
    Mouse(link, QEvent::MouseButtonRelease, inside);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(SameRecord(spy.at(0).at(0).value<CONCISEINFO>(), info));
    // Following the link leaves the notice open; hiding it is up to other code.
    EXPECT_TRUE(notice.isVisible());

    CONCISEINFO other = Participant();
    other.nPictureIndex = 8;
    notice.SetInfo(other);
    Mouse(link, QEvent::MouseButtonPress, inside);
    Mouse(link, QEvent::MouseButtonRelease, inside);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).value<CONCISEINFO>().nPictureIndex, 8);
}

// The link reports even when SetInfo was never called, so receivers have to cope with an empty
// record.
TEST(FadeInWidget, WithoutInfoTheRecordIsAllZero)
{
    FadeInWidget notice;
    QSignalSpy spy(&notice, &FadeInWidget::signal_ViewBtnClicked);
    LabelButton* link = notice.ViewLink();
    notice.show();
    Mouse(link, QEvent::MouseButtonPress, QPoint(5, 5));
    Mouse(link, QEvent::MouseButtonRelease, QPoint(5, 5));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(SameRecord(spy.at(0).at(0).value<CONCISEINFO>(), CONCISEINFO()));
}

// An unknown type must change nothing: on a fresh notice the label stays without a picture, and
// later the last valid picture remains.
TEST(FadeInWidget, IconTypesAndUnknownTypesKeepTheIcon)
{
    FadeInWidget notice;
    notice.SetIconType(7);
    EXPECT_TRUE(notice.IconLabel()->pixmap().isNull());
    // The position in this array is the type number: 0 is information, 1 is warning, 2 is
    // attention.
    const char* names[] = {"information", "warning", "attention"};
    for (int type = 0; type < 3; ++type) {
        notice.SetIconType(type);
        EXPECT_EQ(PixmapImage(notice.IconLabel()),
                  Picture(QStringLiteral(":/MainFrame/Resources/%1.png").arg(QLatin1String(names[type]))))
            << type;
    }
    const QImage attention = PixmapImage(notice.IconLabel());
    // These are the nearest values outside the valid range 0 to 2, one on each side.
    notice.SetIconType(3);
    notice.SetIconType(-1);
    EXPECT_EQ(PixmapImage(notice.IconLabel()), attention);
    notice.SetIconPath(QStringLiteral(":/MainFrame/Resources/Getinfo.png"));
    EXPECT_EQ(PixmapImage(notice.IconLabel()), Picture(QStringLiteral(":/MainFrame/Resources/Getinfo.png")));
}

// What the icon comparisons above hold to. A pixmap keeps warning.png's
// faint 06d48000 as 06050300, and the way back to straight alpha lands
// halfway between two levels of green: one processor gives back 06d48000,
// another 06d47f00. Either is the icon shown; another icon is not.
TEST(ShownPicture, AProcessorsRoundingIsTheSameIconAnotherIconIsNot)
{
    const QString warning = QStringLiteral(":/MainFrame/Resources/warning.png");
    const QImage file = QImage(warning).convertToFormat(QImage::Format_ARGB32);
    // QImage shares its pixels until one copy is written to, so the first setPixel detaches this
    // image and leaves the original as it was.
    QImage rounded = file;
    int faint = 0;
    for (int y = 0; y < file.height(); ++y) {
        for (int x = 0; x < file.width(); ++x) {
            // Both values premultiply to the same pixel. With alpha 6, green 0x80 gives 128 * 6 /
            // 255 = 3.01 and 0x7f gives 127 * 6 / 255 = 2.99, and both round to 3.
            if (file.pixel(x, y) == 0x06d48000u) {
                rounded.setPixel(x, y, 0x06d47f00u);
                ++faint;
            }
        }
    }
    // Without at least one replaced pixel the two images would be identical from the start and the
    // comparison below would prove nothing.
    ASSERT_GT(faint, 0);
    EXPECT_EQ(testsupport::AsShown(rounded), Picture(warning));
    EXPECT_NE(testsupport::AsShown(rounded), Picture(QStringLiteral(":/MainFrame/Resources/attention.png")));
}

// A false result from close() means the close event was refused. The notice hides itself instead,
// so the object stays usable for the next message.
TEST(FadeInWidget, CloseOnlyHides)
{
    FadeInWidget notice;
    notice.ShowFadeIn();
    EXPECT_FALSE(notice.close());
    EXPECT_FALSE(notice.isVisible());
}

TEST(PopupWidget, LayoutAndTexts)
{
    PopupWidget popup;
    EXPECT_EQ(popup.size(), QSize(400, 300));
    EXPECT_FALSE(popup.IsResizable());
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("System Broadcast"));
    EXPECT_EQ(popup.HeadingLabel()->text(), QStringLiteral("System Broadcast"));
    EXPECT_EQ(popup.HeadingLabel()->font().pointSize(), 14);
    EXPECT_EQ(popup.CloseBtn()->text(), QStringLiteral("Close"));
    EXPECT_EQ(popup.IconLabel()->size(), QSize(64, 64));
    EXPECT_EQ(PixmapImage(popup.IconLabel()), Picture(QStringLiteral(":/MainFrame/Resources/Getinfo.png")));
    EXPECT_TRUE(popup.TextView()->isReadOnly());
    EXPECT_EQ(popup.TextView()->lineWrapMode(), QTextEdit::WidgetWidth);
}

// One window serves all broadcasts, so nothing of the previous one may remain: not its text, its
// scroll position or the place the user moved it to.
TEST(PopupWidget, EachBroadcastReplacesTheTextCentresAndScrollsToTop)
{
    PopupWidget popup;
    QString longText;
    // Eighty paragraphs are more than the 300 pixel high window can show, which gives the scroll
    // bar a range to test with.
    for (int i = 0; i < 80; ++i)
        longText += QStringLiteral("<p>Line %1 of the first broadcast</p>").arg(i);
    popup.SetHtml(longText);
    popup.ShowPopup();
    const QRect area = WorkArea();
    // 200 and 150 are half of the window's 400 by 300 pixels.
    const QPoint centred(area.width() / 2 - 200, area.height() / 2 - 150);
    EXPECT_EQ(popup.pos(), centred);
    EXPECT_TRUE(popup.isVisible());
    QScrollBar* bar = popup.TextView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);

    // Scrolls to the end and moves the window away, so the next SetHtml and ShowPopup have two
    // things to undo.
    bar->setValue(bar->maximum());
    popup.move(5, 5);
    // QString::replace changes longText in place, turning the word in every paragraph, so a
    // leftover "first" can only come from the old broadcast.
    popup.SetHtml(longText.replace(QStringLiteral("first"), QStringLiteral("second")));
    popup.ShowPopup();
    EXPECT_EQ(popup.pos(), centred);
    EXPECT_EQ(bar->value(), 0);
    const QString plain = popup.TextView()->toPlainText();
    EXPECT_TRUE(plain.startsWith(QStringLiteral("Line 0 of the second broadcast")))
        << plain.left(60).toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("first")));

    popup.SetHtml(QStringLiteral("<b>short</b>"));
    EXPECT_EQ(popup.TextView()->toPlainText(), QStringLiteral("short"));
}

TEST(PopupWidget, CloseButtonHides)
{
    PopupWidget popup;
    popup.ShowPopup();
    popup.CloseBtn()->click();
    EXPECT_FALSE(popup.isVisible());
    popup.ShowPopup();
    EXPECT_TRUE(popup.isVisible());
}

// ScopedMarking delivers the language change before its constructor and destructor return, so the
// labels can be checked right after the scope opens and right after it closes.
TEST(Popups, LanguageChangeRelabels)
{
    FadeInWidget notice;
    PopupWidget popup;
    const int plainWidth = notice.ViewLink()->width();
    {
        testsupport::ScopedMarking marking;
        EXPECT_EQ(notice.ViewLink()->TextLabel()->text(), QStringLiteral("[FadeInWidget]  View  "));
        // The link has to be resized along with its text; otherwise the longer translation would
        // be cut off or the clickable area would be wrong.
        EXPECT_EQ(notice.ViewLink()->width(), notice.ViewLink()->GetTextWidth());
        EXPECT_GT(notice.ViewLink()->width(), plainWidth);
        EXPECT_EQ(popup.windowTitle(), QStringLiteral("[PopupWidget]System Broadcast"));
        EXPECT_EQ(popup.HeadingLabel()->text(), QStringLiteral("[PopupWidget]System Broadcast"));
        EXPECT_EQ(popup.CloseBtn()->text(), QStringLiteral("[PopupWidget]Close"));
        // Relabelling must not reset the heading's font.
        EXPECT_EQ(popup.HeadingLabel()->font().pointSize(), 14);
        // The title-bar tool tips follow as well.
        EXPECT_EQ(popup.findChild<QWidget*>(QStringLiteral("closeBtn"))->toolTip(),
                  QStringLiteral("[PictureBkWndModel]Close"));
    }
    EXPECT_EQ(notice.ViewLink()->TextLabel()->text(), QStringLiteral("  View  "));
    EXPECT_EQ(notice.ViewLink()->width(), plainWidth);
    EXPECT_EQ(popup.CloseBtn()->text(), QStringLiteral("Close"));
}

TEST(LinkBrowser, OpensOnlyWebAndFtpLinks)
{
    struct Row
    {
        const char* url;
        bool opens;
    };
    const Row table[] = {
        {"http://example.org/news", true},
        {"HTTPS://example.org/a?b=c", true},
        {"ftp://files.example.org/pub", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"smb://host/share", false},
        {"/home/user/.bashrc", false},
        {"http:///no-host", false},
        {"", false},
    };
    UrlSink sink;
    // URL handlers apply to the whole process. They must be set before the first click, or a real
    // browser would start, and removed before the sink goes out of scope.
    for (const char* scheme : {"http", "https", "ftp"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &sink, "open");
    LinkBrowser browser;
    QSignalSpy opened(&browser, &LinkBrowser::signal_LinkOpened);
    int expected = 0;
    for (const Row& row : table) {
        const QUrl url(QString::fromLatin1(row.url));
        EXPECT_EQ(LinkBrowser::IsOpenableLink(url), row.opens) << row.url;
        // Emitting the signal stands in for a user's click, so the link takes the browser's usual
        // path from there.
        emit browser.anchorClicked(url);
        // A running total names the exact row that misbehaves. It reaches 3 after the first three
        // rows and must stay there for the other seven.
        expected += row.opens ? 1 : 0;
        EXPECT_EQ(opened.count(), expected) << row.url;
    }
    EXPECT_EQ(sink.urls.size(), expected);
    for (const char* scheme : {"http", "https", "ftp"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    // The view itself never navigates.
    EXPECT_TRUE(browser.source().isEmpty());
}

TEST(LinkBrowser, ContentCannotReadLocalFiles)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("secret.png"));
    // The picture is real and readable, so an empty result below means the browser refused it, not
    // that decoding failed.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));

    // Nothing of the file reaches the document, however the content names it.
    LinkBrowser browser;
    // Covers a file URL, a bare path without a scheme, and a device file that never ends, where an
    // attempt to read it all would not return.
    for (const QUrl& url : {QUrl::fromLocalFile(picture), QUrl(picture), QUrl(QStringLiteral("/dev/zero"))})
        EXPECT_TRUE(browser.loadResource(QTextDocument::ImageResource, url).toByteArray().isEmpty())
            << url.toString().toStdString();
    EXPECT_FALSE(browser.loadResource(QTextDocument::ImageResource,
                                      QUrl(QStringLiteral("qrc:/MainFrame/Resources/logo.png"))).value<QImage>().isNull());

    const QString css = dir.filePath(QStringLiteral("style.css"));
    {
        // The inner block closes the file, which writes its content to disk before the HTML refers
        // to it.
        QFile file(css);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("p { color: #ff0000; }");
    }
    browser.InsertHtml(QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%2\"></head>"
                                      "<body><p>before <img src=\"%1\"> middle <img src=\"file://%1\">"
                                      "<img src=\"qrc:/MainFrame/Resources/logo.png\"> after</p>"
                                      "<table style=\"background-image: url(%1)\"><tr><td>cell</td></tr></table>"
                                      "</body></html>")
                           .arg(picture, css));
    browser.resize(200, 100);
    browser.show();
    // Rendering forces the text layout, which is when a document asks for its images.
    testsupport::Render(&browser);
    for (const QUrl& url : {QUrl(picture), QUrl::fromLocalFile(picture)}) {
        const QVariant loaded = browser.document()->resource(QTextDocument::ImageResource, url);
        // The blank stand-in, never the file's picture nor a null value
        // (the text layout would then read the file itself).
        EXPECT_TRUE(loaded.toByteArray().isEmpty()) << url.toString().toStdString();
        EXPECT_EQ(loaded.value<QImage>(), RichTextRule::BlankPicture()) << url.toString().toStdString();
    }
    // Only the compiled-in picture is left; the text and the cell stay, in
    // the default colour.
    QStringList images;
    // Walking the blocks with next() also enters the table's cells. An image is a fragment whose
    // character format is an image format, with the source as its name.
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                images << format.toImageFormat().name();
            if (it.fragment().text().contains(QStringLiteral("before"))) {
                // Red would mean that the linked style sheet had been read from disk and applied.
                EXPECT_NE(format.foreground().color(), QColor(255, 0, 0));
            }
        }
    // Comparing the whole list shows that both local images are gone from the document, not just
    // drawn blank.
    EXPECT_EQ(images, QStringList{QStringLiteral("qrc:/MainFrame/Resources/logo.png")});
    const QString plain = browser.toPlainText();
    EXPECT_TRUE(plain.contains(QStringLiteral("before")));
    EXPECT_TRUE(plain.contains(QStringLiteral("after")));
    EXPECT_TRUE(plain.contains(QStringLiteral("cell")));
}

#include "popups_test.moc"
