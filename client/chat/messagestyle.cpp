/*
 * Reads the chat style templates from the program's Qt resources into members on load(), then
 * hands out the content template for a message's direction and place in a run, so load() has to
 * run before content() can return any text.
 */
#include "client/chat/messagestyle.h"

#include "client/shell/commonlog.h"

#include <QFile>

namespace {

QString readStyle(const QString& name)
{
    QFile file(QStringLiteral(":/MainFrame/Resources/css/chat/") + name);
    // A resource that cannot be opened counts as an empty template.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

void MessageStyle::load()
{
    m_incomingContent = readStyle(QStringLiteral("incoming/content.html"));
    m_incomingNextContent = readStyle(QStringLiteral("incoming/nextcontent.html"));
    m_outgoingContent = readStyle(QStringLiteral("outgoing/content.html"));
    m_outgoingNextContent = readStyle(QStringLiteral("outgoing/nextcontent.html"));
    m_footer = readStyle(QStringLiteral("footer.html"));
    m_status = readStyle(QStringLiteral("status.html"));
    m_mainCss = readStyle(QStringLiteral("main.css"));
}

QString MessageStyle::content(int direction, int position) const
{
    if (direction == 0 && position == 0)
        return m_incomingContent;
    if (direction == 0 && position == 1)
        return m_incomingNextContent;
    if (direction == 1 && position == 0)
        return m_outgoingContent;
    if (direction == 1 && position == 1)
        return m_outgoingNextContent;
    // Reached by a pair such as direction 2, position 0; the caller then gets an empty template.
    WriteCommonLog(nullptr, COMMON_LOG_MIN_LEVEL, u"Unknown combination of direction and position");
    return {};
}
