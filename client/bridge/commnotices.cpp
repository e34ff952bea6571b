#include "client/bridge/commnotices.h"

#include "client/shell/widgets/messagewindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>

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
        m_broadcast = new QTextBrowser();
        m_broadcast->setWindowTitle(QCoreApplication::translate("CommMgr", "System Broadcast"));
        // Service text is shown, never followed: no links, no remote content.
        m_broadcast->setOpenLinks(false);
        m_broadcast->setOpenExternalLinks(false);
        m_broadcast->resize(400, 300);
    }
    m_broadcast->clear();
    m_broadcast->insertHtml(html);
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
