// Which place the main window takes among the clients that one user runs on
// one display, so that a second client does not open exactly on top of the
// first. Places are numbered from 0; a client holds the first free one for
// its whole life with an exclusive lock on a file, which the system drops
// when the process ends, however it ends. The files lie in
// "<temporary folder>/oxu-windows-<user id>", shared by every client of the
// user whatever its program, runtime or settings folder; the display's name
// is part of each file's name, so clients on other displays do not count.
// A display that every process has to itself (offscreen) has no places to
// share: there the number is 0 and nothing is locked.
#pragma once

#include <QPoint>
#include <QString>

class WindowSlot
{
public:
    static constexpr int kSlots = 16;
    // How far each place lies from the one before it.
    static constexpr int kStep = 30;

    // Takes the first free place of the display named `display` (empty: the
    // place 0, nothing locked).
    explicit WindowSlot(const QString& display);
    ~WindowSlot();
    WindowSlot(const WindowSlot&) = delete;
    WindowSlot& operator=(const WindowSlot&) = delete;

    // The display this process shows its windows on, as a file-name-safe
    // text: the platform plugin's name and the display it connects to;
    // empty for a display of the process's own (offscreen, minimal).
    static QString CurrentDisplay();

    // 0 for the first client; 0 too when every place is taken or the lock
    // folder cannot be used.
    int Number() const { return m_number; }
    // Where the window goes relative to the first client's: left and down,
    // as the first opens near the right edge of the screen.
    QPoint Offset() const { return QPoint(-m_number * kStep, m_number * kStep); }

private:
    int m_number = 0;
    int m_fd = -1;
};
