// The one notice the user gets when a store cannot be written (the chat
// history, the messages waiting to be delivered, the settings): told
// once each time the store stops being written, not again while it stays
// so, and brought up to date (not shown twice) while it is still open. A
// notice still open when the store is written again gives way to the newer
// word, when there is one. It has its own information box, so that a
// question open in the shared box is never replaced, and it never takes the
// keyboard from what the user is typing. GUI thread; the box lives as long
// as the notice (one kept for the process is never deleted).
#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class MessageWindow;

class StoreNotice
{
public:
    StoreNotice() = default;
    ~StoreNotice();
    StoreNotice(const StoreNotice&) = delete;
    StoreNotice& operator=(const StoreNotice&) = delete;

    // The store could not be written: the user is told `text` (asked for
    // only then), unless told since it was last written.
    void failed(const std::function<QString()>& text);
    // The store was written: a failure after it is told again. A notice
    // still open says `text` instead, when given.
    void written(const QString& text = QString());

    bool told() const { return m_told; }
    // The box (created on first use), and how often it was shown.
    MessageWindow* box();
    int timesTold() const { return m_timesTold; }

private:
    void show(const QString& text);

    QPointer<MessageWindow> m_box;
    bool m_told = false;
    int m_timesTold = 0;
};
