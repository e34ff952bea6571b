// Synthetic input for widget tests: events with exact local and global
// positions, delivered straight to the widget.
#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace testinput {

inline void Mouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons held = Qt::NoButton, QPoint global = QPoint(-1, -1))
{
    // The point (-1, -1) stands for "work it out from the local position", so a caller cannot ask
    // for exactly that global point.
    if (global == QPoint(-1, -1))
        global = w->mapToGlobal(local);
    // Qt counts the pressed button among the held ones during a press but not during a release. A
    // drag move therefore has to pass its held buttons itself.
    if (held == Qt::NoButton && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick))
        held = button;
    QMouseEvent event(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A mouse event at a global position on a top-level window.
inline bool MouseAt(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::LeftButton,
                    Qt::MouseButtons held = Qt::NoButton)
{
    if (held == Qt::NoButton && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick))
        held = button;
    // geometry() is in screen coordinates only for a top-level window, hence the limit to those.
    // With the window at (30, 30), global (35, 40) becomes local (5, 10).
    QMouseEvent event(type, QPointF(global - w->geometry().topLeft()), QPointF(global), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
    return event.isAccepted();
}

inline void Enter(QWidget* w, QPoint local = QPoint(2, 2))
{
    // The real cursor does not move. The local point also fills the scene position.
    QEnterEvent event{QPointF(local), QPointF(local), QPointF(w->mapToGlobal(local))};
    QApplication::sendEvent(w, &event);
}

inline void Leave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

inline bool Key(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                const QString& text = QString())
{
    QKeyEvent event(type, key, mods, text);
    QApplication::sendEvent(w, &event);
    // An ignored key event travels up to the parents, so true can also mean that an ancestor took
    // it.
    return event.isAccepted();
}

} // namespace testinput
