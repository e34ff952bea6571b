#include "client/bridge/commnotices.h"

#include "client/shell/widgets/linkbrowser.h"
#include "client/shell/widgets/messagewindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

CommNotices::~CommNotices()
{
    CloseBroadcast();
}

void CommNotices::ShowMessage(const QString& text)
{
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    // An earlier user of the shared box must not get this box's click.
    QObject::disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(0);
    box->SetText(text);
    box->ShowMessage();
}

void CommNotices::ShowBroadcast(const QString& html)
{
    if (!m_broadcast) {
        // Service text is shown, never followed; it reads no file and is
        // refused past the rich-text bounds. Web links open in the browser.
        m_broadcast = new LinkBrowser();
        m_broadcast->setWindowTitle(QCoreApplication::translate("CommMgr", "System Broadcast"));
        m_broadcast->resize(400, 300);
    }
    m_broadcast->clear();
    if (!m_broadcast->InsertHtml(html)) {
        m_broadcast->hide();
        return;
    }
    m_broadcast->moveCursor(QTextCursor::Start);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_broadcast->move(area.center() - QPoint(200, 150));
    }
    m_broadcast->show();
}

void CommNotices::CloseBroadcast()
{
    delete m_broadcast.data();
}

void CommNotices::PlaySound(const QString& path)
{
    if (m_player)
        m_player(path);
}

void CommNotices::ReloadChatContacts()
{
    if (m_reloader)
        m_reloader();
}
