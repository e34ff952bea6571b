// The embedded browser where none can show anything: it remembers the
// address it was sent to and shows nothing. GUI thread.
#pragma once

#include "client/settings/iembeddedbrowser.h"

class NullBrowser : public IEmbeddedBrowser
{
public:
    NullBrowser();
    ~NullBrowser() override;

    bool Embed(QWidget* host) override;
    void Navigate(const QString& url) override;
    void DisplayHtml(const QString& html) override;
    QString Address() const override { return m_address; }

    // Objects alive now (leak checks).
    static int LiveCount();

private:
    QString m_address;
};
