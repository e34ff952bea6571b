// Gives a top-level window back the size it had before its layout forced it
// bigger, once the layout no longer needs the room: a panel shown for a
// while (a rules text, a picture check after a failed sign-in) must not
// leave the window grown after it is hidden again. The window's last size
// that the layout did not force (set by the program or by the user) is the
// wanted size; after every layout pass the window is shrunk towards it, never
// below the layout's minimum and never grown. Install it on the window; it
// is the window's child. GUI thread only.
#pragma once

#include <QObject>
#include <QSize>

class QWidget;

class TransientGrowth : public QObject
{
    Q_OBJECT
public:
    explicit TransientGrowth(QWidget* window);

    // The size the window goes back to; invalid before its first resize.
    QSize WantedSize() const { return m_wanted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShrinkBack();

    QWidget* m_window;
    QSize m_wanted;
    bool m_shrinking = false;
};
