/*
 * Takes the place of a browser with one string as its state, and counts its live objects.
 */
#include "client/settings/nullbrowser.h"

#include <atomic>

namespace {
std::atomic<int> g_live{0};
}

NullBrowser::NullBrowser()
{
    ++g_live;
}

NullBrowser::~NullBrowser()
{
    --g_live;
}

int NullBrowser::LiveCount()
{
    return g_live;
}

bool NullBrowser::Embed(QWidget*)
{
    // Reports success, so that callers go on to navigate.
    return true;
}

void NullBrowser::Navigate(const QString& url)
{
    m_address = url;
}

void NullBrowser::DisplayHtml(const QString&)
{
    m_address = QStringLiteral("about:blank");
}
