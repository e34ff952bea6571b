// Group title band, link tile, head-portrait list, plain dialog and the
// pass-through label.
#include "client/shell/widgets/dlgmodel.h"
#include "client/shell/widgets/grouptitleitem.h"
#include "client/shell/widgets/headlist.h"
#include "client/shell/widgets/iconlistwidgetitem.h"
#include "client/shell/widgets/noresponseclickedlabel.h"
#include "tests/client/shell/widgets2/testsupport.h"

#include <QLabel>
#include <QLayout>
#include <QLinearGradient>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using testinput::Enter;
using testinput::Leave;
using testinput::Mouse;

namespace {

// Receives what its labels pass on.
class Recorder : public QWidget
{
public:
    // The counters show how often an event arrived, so a test can tell one delivery from none and
    // from two.
    int presses = 0;
    int releases = 0;
    int moves = 0;

protected:
    // The handlers do not call the base class, whose version ignores mouse events. The event stays
    // accepted and goes no further up.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

// Reads the gradient out of the palette's background brush and checks on the way that it runs
// straight down over the widget's current height. A gradient that was not rebuilt after a change
// of height would fail here.
QVector<QPair<qreal, QColor>> Stops(const QWidget& w)
{
    const QBrush brush = w.palette().brush(w.backgroundRole());
    // gradient() returns null for a brush of another kind. The result is then an empty list, so
    // the caller's comparison fails instead of crashing.
    const auto* gradient = static_cast<const QLinearGradient*>(brush.gradient());
    if (!gradient)
        return {};
    EXPECT_EQ(gradient->start(), QPointF(0, 0));
    EXPECT_EQ(gradient->finalStop(), QPointF(0, w.height()));
    QVector<QPair<qreal, QColor>> stops;
    for (const auto& s : gradient->stops())
        stops.append({s.first, s.second});
    return stops;
}

// Both ends have the same colour and the lighter one lies halfway, so the band looks the same from
// above and below.
const QVector<QPair<qreal, QColor>> kLightStops = {
    {0.0, QColor(219, 241, 249)}, {0.5, QColor(243, 250, 252)}, {1.0, QColor(219, 241, 249)}};

} // namespace

TEST(GroupTitleItem, BandWithTitleAtTheLeft)
{
    GroupTitleItem band;
    band.SetTitle(QStringLiteral("My account"));
    band.resize(200, 20);
    band.show();
    EXPECT_EQ(band.height(), 20);
    // With the minimum and maximum both at 20, a layout can stretch the band only in width.
    EXPECT_EQ(band.minimumHeight(), 20);
    EXPECT_EQ(band.maximumHeight(), 20);
    EXPECT_TRUE(band.autoFillBackground());
    EXPECT_EQ(band.TitleLabel()->text(), QStringLiteral("My account"));
    band.setText(QStringLiteral("Services"));
    EXPECT_EQ(band.TitleLabel()->text(), QStringLiteral("Services"));
    EXPECT_EQ(band.layout()->contentsMargins(), QMargins(5, 0, 5, 0));
    EXPECT_LT(band.TitleLabel()->x(), 10);
    // Stops also checks the end point, which is (0, 20) for this height.
    EXPECT_EQ(Stops(band), kLightStops);

    QFont bold = band.font();
    bold.setBold(true);
    band.SetTitleFont(bold);
    EXPECT_TRUE(band.TitleLabel()->font().bold());

    // The middle row shows the lighter middle colour.
    const QImage image = testsupport::Render(&band);
    // Column 190 is near the right end, clear of the short title at the left. Row 10 of 20 falls
    // at the 0.5 stop and row 0 at the 0.0 stop. Pixels are sampled at their centres, so the
    // colours are compared with some slack.
    EXPECT_TRUE(testsupport::Near(image.pixelColor(190, 10), QColor(243, 250, 252), 4));
    EXPECT_TRUE(testsupport::Near(image.pixelColor(190, 0), QColor(219, 241, 249), 4));
}

TEST(IconListWidgetItem, AnyReleaseAnywhereClicks)
{
    struct Row
    {
        Qt::MouseButton button;
        QPoint release;
    };
    // Neither the button nor the place of the release matters. Qt keeps sending mouse events to
    // the pressed widget while a button is down, so a release far outside can reach the tile in
    // real use too.
    const Row table[] = {
        {Qt::LeftButton, {40, 30}},
        {Qt::RightButton, {40, 30}},
        {Qt::LeftButton, {500, -80}}, // far outside the tile
        {Qt::MiddleButton, {0, 0}},
    };
    for (const Row& row : table) {
        // A new tile for each row keeps the pressed and hovered state of one case out of the next.
        IconListWidgetItem tile(QStringLiteral(":/MainFrame/Resources/information.png"), QStringLiteral("Balance"));
        tile.resize(80, 100);
        tile.show();
        QSignalSpy spy(&tile, &IconListWidgetItem::signal_clicked);
        Enter(&tile);
        Mouse(&tile, QEvent::MouseButtonPress, QPoint(40, 30), row.button);
        EXPECT_TRUE(tile.IsPressed());
        // The release gives the click but does not clear the pressed state. Only the leave event
        // below resets it, together with the hover.
        Mouse(&tile, QEvent::MouseButtonRelease, row.release, row.button);
        EXPECT_EQ(spy.count(), 1) << row.button;
        // Stays dark until the mouse leaves.
        EXPECT_TRUE(tile.IsPressed());
        EXPECT_TRUE(tile.IsHovered());
        Leave(&tile);
        EXPECT_FALSE(tile.IsPressed());
        EXPECT_FALSE(tile.IsHovered());
    }
}

TEST(IconListWidgetItem, PictureAndCaptionPassClicksToTheTile)
{
    QWidget parent;
    auto* tile = new IconListWidgetItem(QStringLiteral(":/MainFrame/Resources/information.png"),
                                        QStringLiteral("Call rates and orders"), &parent);
    tile->resize(90, 110);
    parent.resize(100, 120);
    parent.show();
    // The checks on positions below need the layout to have been applied, which happens once the
    // window is really shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_TRUE(tile->CaptionLabel()->wordWrap());
    EXPECT_EQ(tile->CaptionLabel()->text(), QStringLiteral("Call rates and orders"));
    EXPECT_EQ(tile->PictureLabel()->pixmap().size(), QSize(64, 64));
    tile->setIcon(QStringLiteral(":/MainFrame/Resources/Getinfo.png"));
    // An image taken from a pixmap can have another pixel format than the decoded file, so both
    // sides go through the same conversion before they are compared.
    EXPECT_EQ(testsupport::AsShown(tile->PictureLabel()->pixmap().toImage()),
              testsupport::AsShown(QImage(QStringLiteral(":/MainFrame/Resources/Getinfo.png"))));
    tile->SetText(QStringLiteral("Call rates"));
    EXPECT_EQ(tile->CaptionLabel()->text(), QStringLiteral("Call rates"));
    // Centred horizontally, picture above the caption.
    const QRect picture = tile->PictureLabel()->geometry();
    // Whole-pixel rounding can cost one pixel. A 64 wide picture at x 13 ends at 76 and has its
    // centre at 44, while half of the tile's 90 is 45.
    EXPECT_LE(qAbs(picture.center().x() - tile->width() / 2), 1);
    // bottom() is the last row inside the rectangle, so labels that touch have a bottom one less
    // than the next top.
    EXPECT_LT(picture.bottom(), tile->CaptionLabel()->geometry().top() + 1);

    for (QLabel* label : {static_cast<QLabel*>(tile->PictureLabel()), static_cast<QLabel*>(tile->CaptionLabel())}) {
        QSignalSpy spy(tile, &IconListWidgetItem::signal_clicked);
        Enter(tile);
        // The event goes to the label and reaches the tile only if the label lets it through. The
        // position is in the label's own coordinates.
        Mouse(label, QEvent::MouseButtonPress, QPoint(3, 3));
        EXPECT_TRUE(tile->IsPressed());
        Mouse(label, QEvent::MouseButtonRelease, QPoint(3, 3));
        EXPECT_EQ(spy.count(), 1);
        // Clears the pressed state, so the check for the second label cannot pass on what the
        // first one left behind.
        Leave(tile);
    }
}

TEST(IconListWidgetItem, PaintsPlainLightAndDark)
{
    QWidget parent;
    QPalette pal;
    // The strong green appears in none of the tile's own colours, so seeing it means that the tile
    // painted no background there.
    pal.setColor(QPalette::Window, QColor(10, 200, 10));
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    parent.resize(100, 100);
    auto* tile = new IconListWidgetItem(QString(), QString(), &parent);
    tile->setGeometry(0, 0, 100, 100);
    tile->SetText(QString());
    parent.show();
    // Near the right edge the point stays clear of centred content, and row 50 of 100 is the
    // middle of the gradient.
    const QPoint middle(95, 50);
    EXPECT_TRUE(testsupport::Near(testsupport::Render(&parent).pixelColor(middle), QColor(10, 200, 10)));
    Enter(tile);
    // This is the middle colour of kLightStops, so a hovered tile matches the title band.
    EXPECT_TRUE(testsupport::Near(testsupport::Render(&parent).pixelColor(middle), QColor(243, 250, 252), 4));
    Mouse(tile, QEvent::MouseButtonPress, QPoint(50, 50));
    const QImage dark = testsupport::Render(&parent);
    EXPECT_TRUE(testsupport::Near(dark.pixelColor(middle), QColor(58, 114, 135), 4))
        << dark.pixelColor(middle).name().toStdString();
    // The top row is checked as well, because the pressed look is a gradient too and the middle
    // alone would not show that.
    EXPECT_TRUE(testsupport::Near(dark.pixelColor(95, 0), QColor(197, 231, 246), 4));
    Leave(tile);
    // One leave event takes the tile from pressed straight back to plain, without stopping at the
    // light hover look.
    EXPECT_TRUE(testsupport::Near(testsupport::Render(&parent).pixelColor(middle), QColor(10, 200, 10)));
}

TEST(HeadList, EntriesKeepTheirPicturePath)
{
    HeadList list;
    EXPECT_EQ(list.viewMode(), QListView::IconMode);
    EXPECT_EQ(list.iconSize(), QSize(48, 48));
    EXPECT_EQ(list.spacing(), 10);
    const QStringList paths = {QStringLiteral(":/MainFrame/Resources/avatar/64x64/default_big_1.png"),
                               QStringLiteral(":/MainFrame/Resources/avatar/64x64/default_big_2.png")};
    for (const QString& path : paths)
        list.AddHead(path);
    ASSERT_EQ(list.count(), 2);
    for (int i = 0; i < 2; ++i) {
        QListWidgetItem* item = list.item(i);
        // An icon cannot give back the path it was loaded from, so the path is kept in the item's
        // user data for whoever reads the selection.
        EXPECT_EQ(item->data(Qt::UserRole).toString(), paths[i]);
        EXPECT_EQ(item->type(), 0);
        // The comparison is exact. Items of a QListWidget can normally be dragged as well, and
        // that must be switched off here.
        EXPECT_EQ(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        EXPECT_FALSE(item->icon().isNull());
    }
}

TEST(DlgModel, FramedDialogWithCloseOnly)
{
    DlgModel dialog;
    // isVisible() is true only when the parents are shown too. Without this call the checks for
    // the hidden buttons would pass whatever their state.
    dialog.show();
    EXPECT_FALSE(dialog.IsResizable());
    EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("closeBtn"))->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("minBtn"))->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("maxBtn"))->isVisible());
    EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("logoLabel"))->isVisible());
}

TEST(NoResponseClickedLabel, MouseEventsReachTheParent)
{
    Recorder row;
    row.resize(100, 40);
    auto* label = new NoResponseClickedLabel(&row);
    label->setGeometry(10, 10, 50, 20);
    row.show();
    Mouse(label, QEvent::MouseButtonPress, QPoint(5, 5));
    // The held button is needed. Qt drops a move without buttons for a widget that does not track
    // the mouse, and then nothing would reach the parent.
    Mouse(label, QEvent::MouseMove, QPoint(6, 5), Qt::NoButton, Qt::LeftButton);
    Mouse(label, QEvent::MouseButtonRelease, QPoint(6, 5));
    // Exactly one of each is expected, so an event must not arrive twice, once passed on by hand
    // and once by Qt.
    EXPECT_EQ(row.presses, 1);
    EXPECT_EQ(row.moves, 1);
    EXPECT_EQ(row.releases, 1);
}
