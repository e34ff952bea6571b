/*
 * Runs a frameless window that paints its own caption, frame and rounded shape. A press stores
 * where the pointer went down and which edge it hit, and later moves shift or resize the window
 * from that, unless the compositor takes over. Each resize rebuilds the gradient, mask and title,
 * in that order. Keys go through a fixed chain, from clearing a typed line to closing the window
 * or pressing its default button. Closing only hides the window, so the same object can be shown
 * again, and subclasses join in through hooks.
 */
#include "client/shell/widgets/picturebkwndmodel.h"

#include "client/shell/richtextrule.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/cachedpixmap.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QSpacerItem>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>

namespace {

const char kResourceDir[] = ":/MainFrame/Resources/";

QString Resource(const QString& name)
{
    return QLatin1String(kResourceDir) + name;
}

QRect AvailableArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen a fixed area is returned, so callers still get a usable size.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

PictureBkWndModel::PictureBkWndModel(QWidget* parent, Qt::WindowFlags flags)
    // The window paints its own caption and frame; the window manager's would
    // show around the rounded shape.
    : QWidget(parent, flags | Qt::FramelessWindowHint)
{
    // Created first because LayoutTitleBar fills it; it has no owner until setLayout hands it to
    // the window.
    m_grid = new QGridLayout;

    m_logoLabel = new QLabel(this);
    m_logoLabel->setObjectName(QStringLiteral("logoLabel"));
    m_logoLabel->setFixedSize(24, 24);
    m_logoLabel->setPixmap(QPixmap(Resource(QStringLiteral("logo.png"))));

    m_titleLabel = new QLabel(this);
    // Titles may carry a peer's name: text, never markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFixedSize(kTitleWidth, 18);
    QPalette titlePalette = m_titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    m_titleLabel->setPalette(titlePalette);

    m_closeBtn = MakeTitleButton(QStringLiteral("close"));
    m_minBtn = MakeTitleButton(QStringLiteral("min"));
    m_maxBtn = MakeTitleButton(QStringLiteral("max"));
    m_restoreBtn = MakeTitleButton(QStringLiteral("normal"));
    // The window starts in its normal size, so Maximize is the one of the pair on show.
    m_restoreBtn->hide();

    connect(m_maxBtn, &AbstractBtn::MouseReleased, this, &PictureBkWndModel::DoClickMaxBtn);
    connect(m_restoreBtn, &AbstractBtn::MouseReleased, this, &PictureBkWndModel::DoClickRestoreBtn);
    connect(m_minBtn, &AbstractBtn::MouseReleased, this, &PictureBkWndModel::DoClickMinBtn);
    connect(m_closeBtn, &AbstractBtn::MouseReleased, this, &PictureBkWndModel::DoClickCloseBtn);

    // Base versions on purpose: subclasses are not constructed yet.
    PictureBkWndModel::UpdateBackground();
    PictureBkWndModel::UpdateMask();
    PictureBkWndModel::UpdateWindowIcon();
    // Style 0 reaches the default case and changes nothing: every caption part stays and the edges
    // still resize.
    SetWindowStyle(0);
    // Delivers moves without a button held, so the cursor can change over an edge before it is
    // pressed.
    setMouseTracking(true);
    LayoutTitleBar();
    PictureBkWndModel::RetranslateTitleButtons();
}

AbstractBtn* PictureBkWndModel::MakeTitleButton(const QString& stem)
{
    auto* button = new AbstractBtn(this);
    button->setObjectName(stem + QStringLiteral("Btn"));
    button->setFixedSize(24, 18);
    button->SetNormalPixmap(Resource(stem + QStringLiteral("_normal.png")));
    button->SetHoverPixmap(Resource(stem + QStringLiteral("_hover.png")));
    button->SetPressPixmap(Resource(stem + QStringLiteral("_press.png")));
    return button;
}

// Styles only hide parts and never show them again, so the effects of several calls add up. Styles
// 1 and 3 keep Minimize and Close, 4 keeps the title and Close, 5 adds the logo to those, and 2
// leaves no caption at all. Each of these also turns off edge resizing and the double click on the
// caption, while an unknown style returns early and leaves both alone.
void PictureBkWndModel::SetWindowStyle(int style)
{
    switch (style) {
    case 1:
    case 3:
        m_maxBtn->hide();
        m_restoreBtn->hide();
        break;
    case 2:
        m_logoLabel->hide();
        m_titleLabel->hide();
        m_minBtn->hide();
        m_maxBtn->hide();
        m_restoreBtn->hide();
        m_closeBtn->hide();
        break;
    case 4:
        m_logoLabel->hide();
        m_minBtn->hide();
        m_maxBtn->hide();
        m_restoreBtn->hide();
        break;
    case 5:
        m_minBtn->hide();
        m_maxBtn->hide();
        m_restoreBtn->hide();
        break;
    default:
        return;
    }
    m_resizable = false;
}

void PictureBkWndModel::LayoutTitleBar()
{
    // A second call replaces the title-bar grid instead of stacking an empty
    // one in the same cell.
    if (m_titleGrid) {
        // removeItem only detaches the nested layout, so it is deleted here. The widgets are
        // children of the window, not of the layout, and outlive it.
        m_grid->removeItem(m_titleGrid);
        for (QWidget* w : {static_cast<QWidget*>(m_logoLabel), static_cast<QWidget*>(m_titleLabel),
                           static_cast<QWidget*>(m_minBtn), static_cast<QWidget*>(m_maxBtn),
                           static_cast<QWidget*>(m_restoreBtn), static_cast<QWidget*>(m_closeBtn)})
            m_titleGrid->removeWidget(w);
        delete m_titleGrid;
    }
    m_titleGrid = new QGridLayout;
    m_titleGrid->setSpacing(0);
    m_titleGrid->setContentsMargins(0, 0, 0, 0);
    m_titleGrid->addWidget(m_logoLabel, 0, 0, Qt::AlignTop);
    m_titleGrid->addItem(new QSpacerItem(kTitleGap, 1, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 1, 1, 1, Qt::AlignTop);
    m_titleGrid->addWidget(m_titleLabel, 0, 2);
    m_titleGrid->addItem(new QSpacerItem(20, 1, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3, 1, 1, Qt::AlignTop);
    m_titleGrid->addWidget(m_minBtn, 0, 4, Qt::AlignTop);
    m_titleGrid->addWidget(m_maxBtn, 0, 5, Qt::AlignTop);
    // Shares column 5 with Maximize; as one of the two is hidden, swapping them does not shift the
    // other buttons.
    m_titleGrid->addWidget(m_restoreBtn, 0, 5, Qt::AlignTop);
    m_titleGrid->addWidget(m_closeBtn, 0, 6, Qt::AlignTop);
    m_grid->addLayout(m_titleGrid, 0, 0, Qt::AlignTop);
    // On a second call the window already has this layout, and Qt then does nothing.
    setLayout(m_grid);
}

void PictureBkWndModel::SetTitle(const QString& title)
{
    // The whole title is kept, because the label may hold a shortened one and a wider window must
    // be able to show more of it.
    m_title = title;
    ShowTitle();
}

void PictureBkWndModel::SetTitleFont(const QFont& font)
{
    m_titleLabel->setFont(font);
    ShowTitle();
}

// Works out how wide the title may become. With a width of 300, side margins of 9, the 24 wide
// logo and two shown buttons of 24, 210 less kTitleGap remain.
int PictureBkWndModel::TitleRoom() const
{
    const QMargins margins = m_grid->contentsMargins();
    int room = width() - margins.left() - margins.right() - m_logoLabel->width() - kTitleGap;
    for (const QWidget* button : {static_cast<QWidget*>(m_minBtn), static_cast<QWidget*>(m_maxBtn),
                                  static_cast<QWidget*>(m_restoreBtn), static_cast<QWidget*>(m_closeBtn)}) {
        // Asks isHidden rather than isVisible, since before the window is first shown no button is
        // visible although it will take its room.
        if (!button->isHidden())
            room -= button->width();
    }
    return room;
}

void PictureBkWndModel::ShowTitle()
{
    // The title gets the width it needs, as far as the caption between the
    // logo and the buttons allows; a title longer than that ends in an
    // ellipsis rather than a glyph cut in half, and the whole of it is in
    // the tool tip.
    const QFontMetrics metrics = m_titleLabel->fontMetrics();
    const int needed = metrics.horizontalAdvance(m_title) + 1;
    // kTitleWidth is the lower limit even when there is less room than that. A title needing 400
    // with room for 250 gets 250, provided kTitleWidth is no larger.
    m_titleLabel->setFixedWidth(qMax(kTitleWidth, qMin(needed, TitleRoom())));
    const QString shown = metrics.elidedText(m_title, Qt::ElideRight, m_titleLabel->width());
    m_titleLabel->setText(shown);
    // A tool tip appears only for a shortened title. Qt may take tool tip text for markup, so the
    // title goes through PlainTip first.
    m_titleLabel->setToolTip(shown == m_title ? QString() : RichTextRule::PlainTip(m_title));
}

void PictureBkWndModel::MoveToScreenCenter(int width, int height)
{
    const QRect area = AvailableArea();
    // Uses the size passed in, not the current one, so the caller need not have resized the window
    // yet. A box of 300 by 200 on an area of 1920 by 1040 goes to 810, 420.
    move(area.width() / 2 - width / 2, area.height() / 2 - height / 2);
}

void PictureBkWndModel::SetCloseBtnToolTip(const QString& tip) { m_closeBtn->setToolTip(tip); }
void PictureBkWndModel::SetMinBtnToolTip(const QString& tip) { m_minBtn->setToolTip(tip); }
void PictureBkWndModel::SetMaxBtnToolTip(const QString& tip) { m_maxBtn->setToolTip(tip); }
void PictureBkWndModel::SetRestoreBtnToolTip(const QString& tip) { m_restoreBtn->setToolTip(tip); }

void PictureBkWndModel::DoClickMaxBtn(QMouseEvent* event)
{
    // The title buttons report the release of any mouse button, so each handler drops all but the
    // left one itself.
    if (!event || event->button() != Qt::LeftButton)
        return;
    m_maxBtn->hide();
    m_restoreBtn->show();
    MaximizeWindow();
}

void PictureBkWndModel::DoClickRestoreBtn(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton)
        return;
    m_restoreBtn->hide();
    m_maxBtn->show();
    RestoreNormalGeometry();
}

void PictureBkWndModel::DoClickMinBtn(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton)
        return;
    showMinimized();
}

void PictureBkWndModel::DoClickCloseBtn(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton)
        return;
    // Leads to closeEvent, which hides the window.
    close();
}

void PictureBkWndModel::MaximizeWindow()
{
    // Saved before setGeometry overwrites it, as this is the only record of the size to go back
    // to.
    m_normalGeometry = geometry();
    setGeometry(AvailableArea());
    m_maximized = true;
    // Repeated here so that the two buttons also match the state when this is called without a
    // click.
    m_restoreBtn->show();
    m_maxBtn->hide();
}

void PictureBkWndModel::RestoreNormalGeometry()
{
    // Empty until the window has been maximized once, so there is nothing to go back to.
    if (m_normalGeometry.isEmpty())
        return;
    setGeometry(m_normalGeometry);
    m_maximized = false;
    m_restoreBtn->hide();
    m_maxBtn->show();
}

// Names the edge or corner under a point, both in global coordinates. Edges react up to 5 pixels
// in and corners up to 10. For a window at 0, 0 of 300 by 200, the point 4, 100 is the left edge,
// 8, 100 is none, and 8, 8 is the top left corner.
PictureBkWndModel::ResizeRegion PictureBkWndModel::HitTest(const QRect& g, const QPoint& p)
{
    const int left = g.left();
    const int top = g.top();
    // The last column inside the window, not the one after it: 299 for a window at 0 that is 300
    // wide.
    const int right = g.left() + g.width() - 1;
    const int bottom = g.top() + g.height() - 1;
    const int x = p.x();
    const int y = p.y();
    if (top + 10 < y && y < bottom - 10) {
        if (left <= x && x <= left + 5)
            return RegionLeft;
        if (right - 5 <= x && x <= right)
            return RegionRight;
        return RegionNone;
    }
    if (left + 10 < x && x < right - 10) {
        if (top <= y && y <= top + 5)
            return RegionTop;
        if (bottom - 5 <= y && y <= bottom)
            return RegionBottom;
        return RegionNone;
    }
    // Only points outside both middle bands get here. The tests have no outer limit, so a point
    // beyond a corner still counts as that corner.
    if (x <= left + 10 && y <= top + 10)
        return RegionTopLeft;
    if (x >= right - 10 && y <= top + 10)
        return RegionTopRight;
    if (x <= left + 10 && y >= bottom - 10)
        return RegionBottomLeft;
    if (x >= right - 10 && y >= bottom - 10)
        return RegionBottomRight;
    return RegionNone;
}

Qt::CursorShape PictureBkWndModel::CursorForRegion(int region)
{
    switch (region) {
    case RegionTop:
    case RegionBottom:
        return Qt::SizeVerCursor;
    case RegionLeft:
    case RegionRight:
        return Qt::SizeHorCursor;
    case RegionTopLeft:
    case RegionBottomRight:
        return Qt::SizeFDiagCursor;
    case RegionTopRight:
    case RegionBottomLeft:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Computes from the geometry and pointer at the press, not from the previous move, so a drag past
// a size limit and back returns to the same size.
QRect PictureBkWndModel::ResizedGeometry(int region, const QRect& start, const QPoint& press, const QPoint& now,
                                         const QSize& minSize, const QSize& maxSize)
{
    int dx = 0; // growth to the left or right
    int dy = 0; // growth upward or downward
    switch (region) {
    case RegionTop: dy = press.y() - now.y(); break;
    case RegionBottom: dy = now.y() - press.y(); break;
    case RegionLeft: dx = press.x() - now.x(); break;
    case RegionRight: dx = now.x() - press.x(); break;
    case RegionTopLeft: dx = press.x() - now.x(); dy = press.y() - now.y(); break;
    case RegionTopRight: dx = now.x() - press.x(); dy = press.y() - now.y(); break;
    case RegionBottomLeft: dx = press.x() - now.x(); dy = now.y() - press.y(); break;
    case RegionBottomRight: dx = now.x() - press.x(); dy = now.y() - press.y(); break;
    default:
        return start;
    }
    // Dragging the left edge 150 to the right on a window at x 100, 300 wide with a minimum of
    // 200, asks for 150 and gets 200. x becomes 200, and the right side stays at 400.
    const int width = qBound(minSize.width(), start.width() + dx, maxSize.width());
    const int height = qBound(minSize.height(), start.height() + dy, maxSize.height());
    // A dragged left or top edge moves by what the size really changed, so the
    // opposite edge stays put when the size is bounded.
    const int x = (region & RegionLeft) ? start.x() - (width - start.width()) : start.x();
    // The bit tests need each corner value to contain the bits of its two edges.
    const int y = (region & RegionTop) ? start.y() - (height - start.height()) : start.y();
    return QRect(x, y, width, height);
}

// A true result also means windowHandle is not null, so callers use it without a further check. It
// is null until the native window has been created.
bool PictureBkWndModel::UseSystemMoveResize() const
{
    // Wayland ignores client-side moves of top-level windows; the compositor
    // moves and resizes them instead.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && windowHandle();
}

void PictureBkWndModel::mousePressEvent(QMouseEvent* event)
{
    // Global coordinates, because the window moves under the pointer during a drag and local ones
    // would shift along with it.
    const QPoint global = event->globalPosition().toPoint();
    if (m_maximized) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (!m_resizable) {
        setCursor(Qt::ArrowCursor);
        if (event->button() == Qt::LeftButton) {
            // The distance from the frame's corner to the pointer. Pressed at 500, 300 with the
            // frame at 400, 250 it is 100, 50, so a move to 520, 310 puts the window at 420, 260.
            m_dragOffset = global - frameGeometry().topLeft();
            if (UseSystemMoveResize())
                windowHandle()->startSystemMove();
        } else if (event->button() == Qt::RightButton) {
            OnRightButtonPress();
        }
        event->accept();
        return;
    }
    // Stored for the moves that follow, which act on the region hit here.
    m_pressRegion = HitTest(geometry(), global);
    setCursor(CursorForRegion(m_pressRegion));
    if (event->button() == Qt::LeftButton) {
        if (m_pressRegion == RegionNone) {
            m_dragOffset = global - frameGeometry().topLeft();
            if (UseSystemMoveResize())
                windowHandle()->startSystemMove();
        } else {
            m_pressPos = global;
            m_pressGeometry = geometry();
            if (UseSystemMoveResize()) {
                // A corner sets two edges, so the compositor resizes in both directions.
                Qt::Edges edges;
                if (m_pressRegion & RegionTop) edges |= Qt::TopEdge;
                if (m_pressRegion & RegionBottom) edges |= Qt::BottomEdge;
                if (m_pressRegion & RegionLeft) edges |= Qt::LeftEdge;
                if (m_pressRegion & RegionRight) edges |= Qt::RightEdge;
                windowHandle()->startSystemResize(edges);
            }
        }
    } else if (event->button() == Qt::RightButton) {
        OnRightButtonPress();
    }
    event->ignore();
}

void PictureBkWndModel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (m_maximized) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (!m_resizable) {
        if (event->buttons() & Qt::LeftButton) {
            setCursor(Qt::ArrowCursor);
            move(global - m_dragOffset);
        }
        event->accept();
        return;
    }
    // Tested afresh on every move, so the cursor follows the pointer over the edges even with no
    // button held.
    setCursor(CursorForRegion(HitTest(geometry(), global)));
    if (event->buttons() & Qt::LeftButton) {
        // The region at the press decides, not the one under the pointer now, so a drag that
        // leaves the edge goes on resizing.
        if (m_pressRegion == RegionNone)
            move(global - m_dragOffset);
        else if (m_pressRegion > 0)
            setGeometry(ResizedGeometry(m_pressRegion, m_pressGeometry, m_pressPos, global, minimumSize(),
                                        maximumSize()));
    }
    event->ignore();
}

void PictureBkWndModel::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_maximized)
        return;
    const QRect frame = frameGeometry();
    // A window dropped with its top more than 30 above the screen's origin would have its caption
    // out of reach, so it comes back to y 10. At -30 it stays.
    if (frame.y() < -30)
        move(frame.x(), 10);
    event->ignore();
}

void PictureBkWndModel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_resizable)
        return;
    // The caption counts as the top 30 pixels: with the window's top at 100, a double click at 129
    // works and one at 130 does not. The handlers called here check for the left button.
    if (event->globalPosition().toPoint().y() < geometry().top() + 30) {
        if (m_maximized)
            DoClickRestoreBtn(event);
        else
            DoClickMaxBtn(event);
    }
    event->ignore();
}

// Handles Escape and Return only without modifiers. Escape first clears the focused line, then
// closes the window unless typed work would be lost. Return presses the focused button, or else
// the default one. Keys not used here go to QWidget.
void PictureBkWndModel::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries the keypad modifier, which would otherwise make it look like
    // a key combination.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        if (event->key() == Qt::Key_Escape) {
            if (ClearTypedLine(focusWidget())) {
                event->accept();
                return;
            }
            if (AcceptsEscape()) {
                event->accept();
                // With typed work in the window the key is still accepted but does nothing, so a
                // stray Escape loses no text.
                if (!HoldsTypedWork())
                    RejectByKey();
                return;
            }
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            QWidget* focus = focusWidget();
            // A CommonButton has already clicked itself and passed the key on.
            if (qobject_cast<CommonButton*>(focus)) {
                event->accept();
                return;
            }
            if (auto* button = qobject_cast<QPushButton*>(focus); button && button->isEnabled()) {
                event->accept();
                button->click();
                return;
            }
            // Reached when no push button that can be clicked has the focus. Without a usable
            // default button the key falls through to QWidget.
            if (AcceptByKey()) {
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

// Escape closes only windows that offer a Close button. isHidden gives the button's own setting,
// whether or not the window is on screen.
bool PictureBkWndModel::AcceptsEscape() const
{
    return !m_closeBtn->isHidden();
}

bool PictureBkWndModel::HoldsTypedWork() const
{
    for (const QLineEdit* edit : findChildren<QLineEdit*>()) {
        // findChildren also reaches into nested windows, which the window test leaves out. Text
        // set by the program does not count, as only editing marks a line modified.
        if (edit->window() == this && !edit->isReadOnly() && edit->isModified() && !edit->text().isEmpty()) {
            const auto* withClear = qobject_cast<const ClearLineEdit*>(edit);
            // A ClearLineEdit has the last word on whether its content counts as typed.
            if (!withClear || withClear->HoldsText())
                return true;
        }
    }
    for (const QTextEdit* edit : findChildren<QTextEdit*>()) {
        if (edit->window() == this && !edit->isReadOnly() && edit->document()->isModified()
            && !edit->document()->isEmpty())
            return true;
    }
    for (const QPlainTextEdit* edit : findChildren<QPlainTextEdit*>()) {
        if (edit->window() == this && !edit->isReadOnly() && edit->document()->isModified()
            && !edit->document()->isEmpty())
            return true;
    }
    return false;
}

bool PictureBkWndModel::ClearTypedLine(QWidget* widget)
{
    // The cast gives null for a null widget too, so a window without a focused field returns
    // false.
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit || edit->isReadOnly() || !edit->isEnabled())
        return false;
    if (auto* withClear = qobject_cast<ClearLineEdit*>(edit)) {
        if (!withClear->HoldsText())
            return false;
        withClear->ClearText();
        return true;
    }
    if (!edit->isModified() || edit->text().isEmpty())
        return false;
    // Undoable (Ctrl+Z brings the text back), also in a field that allows
    // no selection; textEdited tells the listeners, as for a user's edit.
    edit->clear();
    emit edit->textEdited(edit->text());
    return true;
}

// Subclasses override this when Escape must do more than close, as MessageWindow does to report
// Cancel.
void PictureBkWndModel::RejectByKey()
{
    close();
}

bool PictureBkWndModel::AcceptByKey()
{
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        // The window test keeps a nested window's default button from being pressed. The first
        // match is clicked and the search ends.
        if (button->isDefault() && button->window() == this && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}

void PictureBkWndModel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap left = CachedPixmap(Resource(QStringLiteral("bk_left.png")));
    const QPixmap mid = CachedPixmap(Resource(QStringLiteral("bk_mid.png")));
    const QPixmap right = CachedPixmap(Resource(QStringLiteral("bk_right.png")));
    const int w = width();
    const int h = height();
    painter.drawPixmap(0, 0, left);
    // The middle fills what the side slices leave: 280 for a 300 wide window with slices of 10. In
    // a window too narrow for both it is skipped.
    const int midWidth = w - left.width() - right.width();
    if (!mid.isNull() && midWidth > 0 && left.height() > 0)
        painter.drawTiledPixmap(QRect(left.width(), 0, midWidth, left.height()), mid);
    painter.drawPixmap(w - right.width(), 0, right);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // One less than the size, so the line falls on the last row and column. At a width of 300 the
    // dark line runs from 0 to 299 and the light one inside it from 1 to 298.
    painter.drawRoundedRect(QRectF(0, 0, w - 1, h - 1), 2, 2, Qt::RelativeSize);
    painter.setPen(QPen(QColor(219, 243, 251), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRoundedRect(QRectF(1, 1, w - 3, h - 3), 2, 2, Qt::RelativeSize);
    // Called last, so a subclass paints over the background and frame.
    PaintExtra(&painter);
}

// The hook comes last, so a subclass finds the background, mask and title already fitted to the
// new size.
void PictureBkWndModel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateBackground();
    UpdateMask();
    ShowTitle();
    OnResized();
}

void PictureBkWndModel::closeEvent(QCloseEvent* event)
{
    // The window hides itself and refuses the close event, so Qt does not delete it even if it was
    // set to go on closing. OnClosed runs with the window already hidden.
    hide();
    OnClosed();
    event->ignore();
}

void PictureBkWndModel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The base tips are set first, so a subclass can replace them in its own retranslateUi.
        RetranslateTitleButtons();
        retranslateUi();
    }
    QWidget::changeEvent(event);
}

void PictureBkWndModel::UpdateBackground()
{
    // The gradient ends at the current height, so it must be made again after each resize. At a
    // height of 200 the lightest band runs from 100 to 140.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, QColor(206, 237, 247));
    gradient.setColorAt(0.5, QColor(245, 250, 252));
    gradient.setColorAt(0.7, QColor(245, 250, 252));
    gradient.setColorAt(1.0, QColor(206, 237, 247));
    QPalette pal = palette();
    pal.setBrush(backgroundRole(), QBrush(gradient));
    setPalette(pal);
}

// Rounds the window by cutting a square out of each corner and putting back the part of it that
// lies inside an ellipse. With a corner size of 8 and no offset, 4 by 4 squares are cut and a
// quarter of an 8 by 8 circle is returned to each.
void PictureBkWndModel::UpdateMask()
{
    const int r = int(m_cornerSize);
    const int half = int(m_cornerSize / 2);
    const int m = int(m_maskOffset);
    const int w = width();
    const int h = height();
    const QRegion full(m, m, w, h);
    const QRect squares[4] = {QRect(m, m, half, half), QRect(m, h - half, half, half),
                              QRect(w - half, h - half, half, half), QRect(w - half, m, half, half)};
    const QRect ellipses[4] = {QRect(m, m, r, r), QRect(m, h - r, r, r), QRect(w - r, h - r, r, r),
                               QRect(w - r, m, r, r)};
    QRegion cut;
    QRegion rounded;
    for (int i = 0; i < 4; ++i) {
        cut += QRegion(squares[i]);
        // Limited to the square, so only the outer quarter of the ellipse is used.
        rounded += QRegion(squares[i]).intersected(QRegion(ellipses[i], QRegion::Ellipse));
    }
    // The mask also limits the mouse: clicks in the cut corners go to whatever lies behind the
    // window.
    setMask(full.subtracted(cut).united(rounded));
}

void PictureBkWndModel::UpdateWindowIcon()
{
    setWindowIcon(QIcon(Resource(QStringLiteral("logo.png"))));
}

void PictureBkWndModel::RetranslateTitleButtons()
{
    SetCloseBtnToolTip(tr("Close"));
    SetMinBtnToolTip(tr("Minimize"));
    SetMaxBtnToolTip(tr("Maximize"));
    SetRestoreBtnToolTip(tr("Restore"));
}

// These hooks do nothing by default, so a subclass overrides only the ones it needs and has no
// base version to call.
void PictureBkWndModel::PaintExtra(QPainter*) {}
void PictureBkWndModel::OnRightButtonPress() {}
void PictureBkWndModel::retranslateUi() {}
void PictureBkWndModel::OnResized() {}
void PictureBkWndModel::OnClosed() {}
