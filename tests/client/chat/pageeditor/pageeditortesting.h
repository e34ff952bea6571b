// Shared helpers of the page editor tests: one QApplication, an editor whose
// beeps and drags can be observed, and a scratch working folder (the editor
// reads "index.html" from the current folder).
#pragma once

#include "client/chat/pageeditor/editarea.h"
#include "client/chat/pageeditor/pdocument.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

inline QApplication* TestApp()
{
    static int argc = 1;
    static char name[] = "pageeditor_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("oxu.pageeditor.debug=false"));
        auto* application = new QApplication(argc, argv);
        // A fresh selection may be dragged for this long; generous, so a
        // loaded machine does not let it lapse between two test steps.
        QApplication::setDoubleClickInterval(5000);
        return application;
    }();
    return app;
}

// Makes a fresh folder the current one for the lifetime of the object,
// optionally with an "index.html".
class ScratchFolder
{
public:
    explicit ScratchFolder(const QByteArray& indexHtml = QByteArray(), bool writeIndex = false)
        : previous(QDir::currentPath())
    {
        if (writeIndex || !indexHtml.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("index.html")));
            if (file.open(QIODevice::WriteOnly))
                file.write(indexHtml);
        }
        QDir::setCurrent(dir.path());
    }
    ~ScratchFolder() { QDir::setCurrent(previous); }
    QString path() const { return dir.path(); }
    QString filePath(const QString& name) const { return dir.filePath(name); }

private:
    QTemporaryDir dir;
    QString previous;
};

class TestEditArea : public EditArea
{
public:
    using EditArea::adjustScrollbars;
    using EditArea::cellAt;
    using EditArea::isEditable;
    using EditArea::pageContains;
    using EditArea::paintRuler;
    using EditArea::rectForPosition;
    using EditArea::setCursorPosition;
    using EditArea::startDrag;
    // Synthetic drag events do not pass QApplication's dispatch outside a
    // real drag; the handlers take viewport positions, as from the viewport.
    using EditArea::dragEnterEvent;
    using EditArea::dragMoveEvent;
    using EditArea::dropEvent;

    int beeps = 0;
    int drags = 0;
    std::function<Qt::DropAction(QDrag*)> onDrag;

    // Viewport point at the middle of the character after `pos`.
    QPoint viewportPointOf(int pos) const
    {
        const QRectF r = rectForPosition(pos);
        return mapFromDocument(QPointF(r.x() + 1.5, r.center().y())).toPoint();
    }

protected:
    void beep() override { ++beeps; }
    Qt::DropAction execDrag(QDrag* drag) override
    {
        ++drags;
        return onDrag ? onDrag(drag) : Qt::IgnoreAction;
    }
};

// Shows the editor with a viewport of the given size and lets the first
// paints (layout and fit) run.
inline void ShowWithViewport(EditArea& editor, int width, int height)
{
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        qWarning("editor window not exposed");
    const int dw = editor.width() - editor.viewport()->width();
    const int dh = editor.height() - editor.viewport()->height();
    editor.resize(width + dw, height + dh);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    editor.viewport()->repaint();
    editor.viewport()->repaint();
}
