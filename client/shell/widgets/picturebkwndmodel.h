// Base of every top-level window of the client: painted gradient background
// with a picture strip along the top, rounded window shape, a title bar of
// logo, title and Minimize/Maximize/Restore/Close picture buttons, moving and
// resizing by mouse, a window style that hides title-bar parts, and the
// retranslateUi hook called on every language change.
//
// The window draws its own caption, so it asks the window system for no frame.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class AbstractBtn;
class QGridLayout;
class QLabel;
class QMouseEvent;
class QPainter;

class PictureBkWndModel : public QWidget
{
    Q_OBJECT
public:
    enum ResizeRegion {
        RegionNone = 0,
        RegionTop = 1,
        RegionBottom = 2,
        RegionLeft = 4,
        RegionTopLeft = 5,
        RegionBottomLeft = 6,
        RegionRight = 8,
        RegionTopRight = 9,
        RegionBottomRight = 10,
    };

    explicit PictureBkWndModel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void SetWindowStyle(int style);
    QGridLayout* GetGridLayout() const { return m_grid; }
    void LayoutTitleBar();
    void SetTitle(const QString& title);
    void SetTitleFont(const QFont& font);
    void MoveToScreenCenter(int width, int height);
    bool IsMaximized() const { return m_maximized; }
    bool IsResizable() const { return m_resizable; }

    void SetCloseBtnToolTip(const QString& tip);
    void SetMinBtnToolTip(const QString& tip);
    void SetMaxBtnToolTip(const QString& tip);
    void SetRestoreBtnToolTip(const QString& tip);

    void MaximizeWindow();
    void RestoreNormalGeometry();

    // Region of a window with geometry `g` (global coordinates) under the
    // global point `p`; edges are 5 pixels wide (plus the edge pixel), corner
    // zones 10.
    static ResizeRegion HitTest(const QRect& g, const QPoint& p);
    static Qt::CursorShape CursorForRegion(int region);
    // Geometry after dragging `region` from press point `press` (window then
    // at `start`) to `now`. Edges that are not dragged stay where they are,
    // also when the size hits `minSize` or `maxSize`.
    static QRect ResizedGeometry(int region, const QRect& start, const QPoint& press, const QPoint& now,
                                 const QSize& minSize = QSize(0, 0),
                                 const QSize& maxSize = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // Hooks, in this order after QWidget's virtual functions.
    virtual void UpdateBackground();
    virtual void UpdateMask();
    virtual void UpdateWindowIcon();
    virtual void RetranslateTitleButtons();
    virtual void PaintExtra(QPainter* painter);
    virtual void OnRightButtonPress();
    virtual void retranslateUi();
    virtual void OnResized();
    virtual void OnClosed();
    // Keyboard answers of every framed window. Escape never throws away
    // what the user typed: it first empties the focused line edit that holds
    // typed text (ClearTypedLine); only with none it runs RejectByKey, by
    // default what the close button does, and only in a window that accepts
    // it (AcceptsEscape) and holds no typed work (HoldsTypedWork). Enter or
    // Return presses the focused push button, else runs AcceptByKey, by
    // default a click on the window's visible, enabled default push button
    // (QPushButton::setDefault); it returns false when nothing answered.
    virtual void RejectByKey();
    virtual bool AcceptByKey();
    // Escape may close a window that shows a close button.
    virtual bool AcceptsEscape() const;
    // Typed work a close would lose: by default an editable line or text
    // edit of this window (also on a page not shown) that holds text the user
    // changed since the program last set it.
    virtual bool HoldsTypedWork() const;
    // Empties `edit` as the user would (undoable; a field with a clear
    // button as by that button) when it is editable and holds text the user
    // typed, or any text of its own in a field with a clear button; false
    // when it left the field as it was.
    static bool ClearTypedLine(QWidget* edit);

public slots:
    // Act for the left button only.
    virtual void DoClickMaxBtn(QMouseEvent* event);
    virtual void DoClickRestoreBtn(QMouseEvent* event);
    virtual void DoClickMinBtn(QMouseEvent* event);
    virtual void DoClickCloseBtn(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

    AbstractBtn* CloseButton() const { return m_closeBtn; }
    AbstractBtn* MinButton() const { return m_minBtn; }
    AbstractBtn* MaxButton() const { return m_maxBtn; }
    AbstractBtn* RestoreButton() const { return m_restoreBtn; }
    QLabel* LogoLabel() const { return m_logoLabel; }
    QLabel* TitleLabel() const { return m_titleLabel; }

private:
    AbstractBtn* MakeTitleButton(const QString& stem);
    bool UseSystemMoveResize() const;
    // Width left for the title between the logo and the shown buttons.
    int TitleRoom() const;
    void ShowTitle();

    // The title label is never narrower than this, and keeps this gap to
    // the logo.
    static constexpr int kTitleWidth = 120;
    static constexpr int kTitleGap = 10;

    double m_cornerSize = 10.0;
    double m_maskOffset = 0.0;
    QPoint m_dragOffset;
    QPoint m_pressPos;
    QRect m_pressGeometry;
    int m_pressRegion = -1;
    QLabel* m_logoLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QString m_title;
    AbstractBtn* m_closeBtn = nullptr;
    AbstractBtn* m_minBtn = nullptr;
    AbstractBtn* m_maxBtn = nullptr;
    AbstractBtn* m_restoreBtn = nullptr;
    bool m_maximized = false;
    bool m_resizable = true;
    QRect m_normalGeometry;
    QGridLayout* m_grid = nullptr;
    QGridLayout* m_titleGrid = nullptr;
};
