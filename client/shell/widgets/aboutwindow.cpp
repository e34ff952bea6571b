/*
 * Shows a frameless about box that fades in and goes away on a click, Escape or its close button.
 * ShowAbout places the window and starts the fade; the ways out all call close(), which ends in
 * closeEvent. There the window is hidden, not closed, so the same object can be shown again.
 */
#include "client/shell/widgets/aboutwindow.h"

#include "client/shell/widgets/abstractbtn.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent)
{
    setupUi();
    QPalette pal = palette();
    pal.setBrush(backgroundRole(), QBrush(QPixmap(QStringLiteral(":/MainFrame/Resources/about.png"))));
    setPalette(pal);
    setWindowFlags(Qt::FramelessWindowHint);
    // Replaces the 400 by 300 size from setupUi. It has to come before the close button is placed,
    // which reads width().
    setFixedSize(403, 303);

    // A visible way out besides the click anywhere: the title bar's close
    // button in the top right corner, inside the outline.
    m_closeBtn = new AbstractBtn(this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    // With a width of 403 the button starts at x 378 and covers columns up to 401, leaving column
    // 402 and row 0 to the outline drawn in paintEvent.
    m_closeBtn->setGeometry(width() - 1 - 24, 1, 24, 18);
    m_closeBtn->SetNormalPixmap(QStringLiteral(":/MainFrame/Resources/close_normal.png"));
    m_closeBtn->SetHoverPixmap(QStringLiteral(":/MainFrame/Resources/close_hover.png"));
    m_closeBtn->SetPressPixmap(QStringLiteral(":/MainFrame/Resources/close_press.png"));
    m_closeBtn->setToolTip(tr("Close"));
    connect(m_closeBtn, &AbstractBtn::MouseReleased, this, &QWidget::close);

    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(kFadeMsec);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
}

void AboutWindow::setupUi()
{
    setObjectName(QStringLiteral("AboutWindowClass"));
    resize(400, 300);
    QFont font;
    font.setFamily(QStringLiteral("微软雅黑"));
    font.setPointSize(9);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setWeight(QFont::Normal);
    font.setStrikeOut(false);

    m_softwareName = new QLabel(this);
    m_softwareName->setObjectName(QStringLiteral("label_softwarename"));
    m_softwareName->setGeometry(QRect(160, 170, 51, 16));
    m_softwareName->setFont(font);
    m_about = new QLabel(this);
    m_about->setObjectName(QStringLiteral("label_about"));
    m_about->setGeometry(QRect(160, 190, 231, 21));
    m_about->setFont(font);
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("label"));
    m_version->setGeometry(QRect(210, 170, 54, 13));

    retranslateUi();
    QMetaObject::connectSlotsByName(this);
}

// These texts use the translation context "AboutWindowClass", while tr() in this class looks in
// the class's own, so a translation needs both.
void AboutWindow::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("AboutWindowClass", "About"));
    m_softwareName->setText(QCoreApplication::translate("AboutWindowClass", "OXU"));
    m_about->setText(QCoreApplication::translate("AboutWindowClass", "Made by the Oxu team"));
    m_version->setText(QCoreApplication::translate("AboutWindowClass", "1.12.0.2"));
}

QRect AboutWindow::AboutGeometry(const QSize& size, const QRect& area, Qt::LayoutDirection direction)
{
    // Measured from the work area's own corner, so a work area that does not
    // start at (0, 0) (a top panel, a primary screen right of another) still
    // gets the box in its middle.
    QRect bounds = area;
    // For a 1920 by 1080 area at (0, 0) the corner is (1160, 690). Aligning a 403 by 303 box to
    // it, left to right, puts its top left at (758, 388), the middle of the area.
    bounds.setBottomRight(area.topLeft() + QPoint(area.width() / 2 + 200, area.height() / 2 + 150));
    return QStyle::alignedRect(direction, Qt::AlignRight | Qt::AlignBottom, size, bounds);
}

void AboutWindow::ShowAbout()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(AboutGeometry(size(), screen->availableGeometry(), layoutDirection()));
    // A fade still running from an earlier call is stopped first, and the opacity is zero before
    // show(), so the window does not flash up fully opaque.
    m_fade->stop();
    setWindowOpacity(0.0);
    show();
    raise();
    // Active, so that Escape reaches it.
    activateWindow();
    m_fade->start();
}

void AboutWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        // Not part of retranslateUi, because that first runs from setupUi, before the button is
        // made.
        if (m_closeBtn)
            m_closeBtn->setToolTip(tr("Close"));
    }
    QWidget::changeEvent(event);
}

void AboutWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A press on one of the plain-text labels lands here too, as QLabel passes it on to its parent.
void AboutWindow::mousePressEvent(QMouseEvent*)
{
    close();
}

void AboutWindow::closeEvent(QCloseEvent* event)
{
    emit signal_AboutWidgetClose();
    hide();
    // Ignoring the event cancels the close itself, so close() returns false and the window is only
    // hidden. The signal goes out before that, while the window is still visible.
    event->ignore();
}

void AboutWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(127, 157, 185), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen covers one column and row more than the rectangle's size, so without the
    // minus one the right and bottom edges would fall outside the window.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
