#include "client/shell/widgets/storenotice.h"

#include "client/shell/widgets/messagewindow.h"

#include <QCoreApplication>

#include <utility>

StoreNotice::~StoreNotice()
{
    // A notice kept for the process ends after the application: its box is
    // left to the end of the process then.
    if (QCoreApplication::instance())
        delete m_box.data();
}

MessageWindow* StoreNotice::box()
{
    if (!m_box)
        m_box = new MessageWindow();
    return m_box;
}

void StoreNotice::show(const QString& text)
{
    MessageWindow* notice = box();
    notice->SetType(0);
    notice->SetText(text);
    // A notice still open is brought up to date, not shown a second time;
    // it comes to the front again (without taking the keyboard).
    if (notice->isVisible()) {
        notice->raise();
        return;
    }
    ++m_timesTold;
    notice->ShowWithoutFocus();
}

void StoreNotice::failed(const std::function<QString()>& text)
{
    if (m_told)
        return;
    m_told = true;
    show(text());
}

void StoreNotice::written(const QString& text)
{
    const bool wasTold = std::exchange(m_told, false);
    if (wasTold && !text.isEmpty() && m_box && m_box->isVisible()) {
        m_box->SetText(text);
        m_box->raise();
    }
}
