// A rich-text editor that shows the first page of a PDocument as a white
// sheet on a grey desk, with a ruler above and one left of the sheet whose
// margin markers can be dragged. Typing, mouse selection, clipboard, drag and
// drop, zoom and a portrait/landscape swap.
//
// Implementation spread over editarea.cpp (view, mouse, rulers),
// editareakeys.cpp (keyboard), editareapaint.cpp (painting) and
// editareaclipboard.cpp (clipboard, images, drag and drop).
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPair>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextTableCell>
#include <QTransform>

#include <array>

class PDocument;
class QClipboard;
class QDrag;
class QImage;
class QMimeData;
class QPixmap;
class QScrollBar;

class EditArea : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Fixed geometry of the view, in viewport pixels.
    static constexpr qreal RulerThickness = 20.0;
    static constexpr qreal RulerInset = 2.5;
    static constexpr qreal RulerBand = RulerThickness + RulerInset + RulerInset;
    static constexpr qreal SheetTop = RulerBand + 1.0;
    static constexpr qreal RulerHitDepth = RulerBand * 1.111;
    // Fit to Window leaves this much of the viewport's width beside the sheet.
    static constexpr qreal FitMargin = 25.0;
    static constexpr qreal MinimumZoom = 0.45;
    static constexpr qreal MaximumZoom = 10.0;
    static constexpr qreal ZoomStep = 0.05555555555;
    static constexpr qreal InitialZoom = 1.3;
    // One millimetre in points.
    static constexpr qreal Millimetre = 2.83465058;
    static constexpr int AutoReloadDelay = 15;

    explicit EditArea(QWidget* parent = nullptr);
    ~EditArea() override;

    // Read access for hosts and tests.
    PDocument* pageDocument() const { return document; }
    QTextCursor textCursor() const { return cursor; }
    void setTextCursor(const QTextCursor& c);
    qreal zoomFactor() const { return zoom; }
    bool isPortrait() const { return portrait; }
    qreal pageOriginX() const { return originX; }
    QRectF pageRectangle() const { return pageRect; }
    QSize scaledPageSizeValue() const { return scaledPageSize; }
    QTransform pageTransformValue() const { return pageTransform; }
    QRectF cursorRectangle() const { return cursorRect; }
    QRectF horizontalRulerRectangle() const { return horizontalRulerRect; }
    QRectF verticalRulerRectangle() const { return verticalRulerRect; }
    QRectF rulerZone(int index) const;
    qint64 paintEvents() const { return paintCount; }
    bool isOverwriteMode() const { return overwriteMode; }
    bool isCursorOn() const { return cursorOn; }
    bool isSelectionTimerActive() const { return selectionTimer.isActive(); }
    int selectionStartPosition() const { return selectionStart; }
    QPair<int, int> draggedRange() const { return dragRange; }
    QPointF mapFromDocument(const QPointF& documentPoint) const;
    QPointF mapToDocument(const QPointF& viewportPoint) const;

    QMimeData* createMimeDataFromSelection() const;
    void insertFromMimeData(const QMimeData* source);
    void insertImage(const QImage& image);
    void insertPixmap(const QPixmap& pixmap);
    QPixmap dragPixmap(const QMimeData* mime) const;
    bool isInsideDraggedRange() const;

    static QColor selectionColor();

signals:
    void txtcursorChanged(const QTextCursor& cursor);

public slots:
    void triggerFormat();
    void fitToLarge();
    void setZoom(qreal z);
    void zoomIn();
    void zoomOut();
    void update(const QRectF& rect);
    void update();
    void selectAll();
    void cut();
    void copy();
    void paste();
    void undo();
    void redo();
    void EnsureVisibleCursor();
    void ensureVisible(const QRectF& rect);
    void AutoReload();

private slots:
    void verticalValue(int value);
    void clipboard_new();
    void cursorPosition(const QTextCursor& changed);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The picture is drawn from the scroll values, never blitted: the rulers
    // stay put while the sheet moves.
    void scrollContentsBy(int dx, int dy) override;

    void adjustScrollbars();
    bool isEditable() const;
    void setBlinkingCursorEnabled(bool on);
    void setCursorPosition(const QPointF& p);
    QRectF rectForPosition(int pos) const;
    void repaintCursor(bool all);
    void stopSelectionTimer();
    bool pageContains(const QPointF& p);
    void toggleOverwriteMode();
    QTextTableCell cellAt(int pos) const;
    void gotoNextTableCell();
    void gotoPreviousTableCell();
    bool isInRulerZone(const QPointF& p) const;
    static QRectF rectAtOrigin(const QRectF& r);

    // Keyboard.
    void processKey(QKeyEvent* event);
    bool cursorMoveKeyEvent(QKeyEvent* event);

    // Painting.
    void paintPage(int page, QPainter* painter, const QRectF& rect);
    void paintPageFrame(QPainter* painter, const QRectF& page);
    void paintRulerBand(QPainter* painter, const QRectF& rect);
    void paintRuler(QPainter* painter, const QRectF& ruler, QPair<qreal, qreal> margins,
                    const QTransform& transform);
    void paintMarginMarker(QPainter* painter, const QRectF& marker);
    void paintCursor(QPainter* painter, const QRectF& rect, const QColor& colour);
    void updateRulerZones();

    // Drag and drop.
    void startDrag();
    // Runs the drag's own event loop; a seam so tests can drop while it runs.
    virtual Qt::DropAction execDrag(QDrag* drag);
    // Every refusal goes through here, so a test can count them.
    virtual void beep();

private:
    void extendSelectionTo(const QPointF& point);
    void selectWordAt(const QPointF& point);
    bool handleRulerMouse(const QPointF& p);
    QPointF mapRulerToDocument(const QPointF& p, bool horizontal) const;
    bool dragMargin(const QPointF& q, bool horizontal);
    void resetOverrideCursor();
    static QRectF halfRect(const QRectF& r, int part);
    int hitTest(const QPointF& documentPoint) const;
    // Inserts the mime data; false when nothing usable was in it.
    bool insertMimeData(const QMimeData* source);
    bool positionInsideDraggedRange(int position) const;
    QString newImageName();
    void applyCharFormat();
    void backspaceRule();
    void enterRule();
    bool textRule(QKeyEvent* event);

    PDocument* document = nullptr;
    QTextCursor cursor;
    QTextCharFormat charFormat;
    qreal zoom = InitialZoom;
    bool portrait = true;
    QRectF pageRect;
    QSize scaledPageSize;
    qreal originX = RulerBand;
    QTransform pageTransform;
    std::array<QRectF, 6> rulerZones;
    QRectF horizontalRulerRect;
    QRectF verticalRulerRect;
    QRectF cursorRect;
    qint64 paintCount = 0;
    QBasicTimer blinkTimer;
    QBasicTimer selectionTimer;
    bool cursorOn = false;
    bool overwriteMode = false;
    bool selectionPainted = false;
    int selectionStart = -1;
    QPair<int, int> dragRange{-1, -1};
    // Horizontal scroll adjustments are mirrored in right-to-left layouts only.
    bool mirroredScroll = true;
    // True while this editor's resize cursor is on the application's stack.
    bool overrideCursorSet = false;
    // True while a drag that this editor started is running.
    bool ownDragActive = false;
    QPointer<QClipboard> clipboard;
    QScrollBar* verticalBar = nullptr;
    QScrollBar* horizontalBar = nullptr;
    // Image resource names handed out, so two images never share one.
    QSet<QString> imageNames;
    int imageSerial = 0;
};
