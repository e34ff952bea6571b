// The chat style templates of a message display.
#pragma once

#include <QString>

class MessageStyle
{
public:
    void load();

    // direction 0 incoming, 1 outgoing; position 0 first of a run, 1 next.
    QString content(int direction, int position) const;
    QString footer() const { return m_footer; }
    QString status() const { return m_status; }
    QString mainCss() const { return m_mainCss; }

private:
    QString m_incomingContent;
    QString m_incomingNextContent;
    QString m_outgoingContent;
    QString m_outgoingNextContent;
    QString m_footer;
    QString m_status;
    QString m_mainCss;
};
