#include "client/calls/eboxmodulemgr.h"

#include "client/calls/eboxthread.h"
#include "platform/libraryloader.h"
#include "platform/programdir.h"
#include "platform/wintext.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// The box's copy of the client's contacts and account is this fresh.
constexpr int kProviderRefreshMs = 1000;
// A number from the box is read no further than this.
constexpr size_t kMaxNumberChars = 128;

} // namespace

EBoxModuleMgr::EBoxModuleMgr(QWidget* parent)
    : QWidget(parent)
{
    m_provider.store(&m_ownProvider);
    m_ownProvider.Refresh();
    LoadChip();
    if (!m_chip)
        return;
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(kProviderRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { m_ownProvider.Refresh(); });
    m_refreshTimer->start();
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { StopDeviceLoop(); });
}

EBoxModuleMgr::~EBoxModuleMgr()
{
    if (!m_chip || StopDeviceLoop())
        return;
    // The loop did not return in time: the box must not call into what is
    // destroyed next.
    m_chip->SetCallback(nullptr);
    qWarning("EBoxModuleMgr: the telephone box's device loop did not stop in time");
}

void EBoxModuleMgr::LoadChip()
{
    // "Quillon.dll" by its bare file name: the program folder first, as the
    // system's search finds a library beside the program, then the loader's
    // own search path.
    const QString file = QString::fromStdString(platform::LibraryFileName("Quillon.dll"));
    m_library.setFileName(QString::fromStdString(platform::ProgramDir()) + QLatin1Char('/') + file);
    if (!m_library.load()) {
        m_library.setFileName(file);
        if (!m_library.load())
            return;
    }
    auto create = reinterpret_cast<CreateQuillonObjectFunc>(m_library.resolve(QUILLON_CREATE_SYMBOL));
    if (!create)
        return;
    m_chip = create();
    if (!m_chip)
        return;
    m_chip->SetCallback(this);
    // Like the chip object, the thread object stays with the process: no
    // parent deletes it while its loop may still run.
    m_thread = new EBoxThread(m_chip);
    m_thread->setObjectName(QStringLiteral("EBoxThread"));
    m_thread->start(QThread::TimeCriticalPriority);
}

bool EBoxModuleMgr::DeviceLoopRunning() const
{
    return m_thread && m_thread->isRunning();
}

bool EBoxModuleMgr::StopDeviceLoop(int waitMs)
{
    if (!m_thread)
        return true;
    m_chip->RequestStop();
    return m_thread->wait(QDeadlineTimer(waitMs));
}

void EBoxModuleMgr::SetProvider(IEBoxProvider* provider)
{
    m_provider.store(provider ? provider : &m_ownProvider);
}

int EBoxModuleMgr::OnStartEBoxServer(int result)
{
    if (result != 0)
        return 0;
    if (m_chip)
        m_chip->ResetLine();
    emit signal_StartEBoxServer();
    return 0;
}

int EBoxModuleMgr::OnVerifyNumber(int mode, LPCTSTR number)
{
    if (mode == 0) {
        emit signal_EBoxVerifyNumber(kVerifyTag, platform::FromWide(number, kMaxNumberChars));
        return 0;
    }
    if (mode != 1)
        return 0;
    // The contact chosen for forwarding is stored by unit id; none (-1), a
    // damaged value or a contact that is gone ends the line.
    bool ok = false;
    const int unitId = Provider()->GetValue(QStringLiteral("AutoForwardContactIn")).toInt(&ok);
    StructFriendInfo contact;
    if (!ok || unitId == -1 || !Provider()->GetContact(unitId, &contact)) {
        EndLine();
        return -1;
    }
    emit signal_StartAutoForwardCertainFriend(contact);
    return 0;
}

int EBoxModuleMgr::OnAutoForwardCertainFriend(int, StructFriendInfo* info)
{
    if (!info)
        return -1;
    const StructFriendInfo copy = *info;
    emit signal_StartAutoForwardCertainFriend(copy);
    return 0;
}

int EBoxModuleMgr::OnRecvExternalCall()
{
    if (Provider()->GetState() != 2) {
        EndLine();
        return -1;
    }
    emit signal_RecvExternalCall();
    return 0;
}

int EBoxModuleMgr::OnReserved()
{
    return 0;
}

int EBoxModuleMgr::OnDialAction(int key)
{
    if (!m_forwardActive.load() || key < 0 || key > 11)
        return -1;
    emit signal_DialAction(key);
    return 0;
}

QVariant EBoxModuleMgr::GetValue(const QString& key)
{
    return Provider()->GetValue(key);
}

int EBoxModuleMgr::GetState()
{
    return Provider()->GetState();
}

int EBoxModuleMgr::OnForceHangup()
{
    emit signal_ForceHangup();
    return 0;
}

void EBoxModuleMgr::SetForwardActive(bool active)
{
    m_forwardActive.store(active);
}

bool EBoxModuleMgr::IsForwardActive() const
{
    return m_forwardActive.load();
}

int EBoxModuleMgr::EndLine()
{
    if (!m_chip)
        return -1;
    m_chip->StopLine();
    m_chip->ResetLine();
    return 0;
}

int EBoxModuleMgr::CallForwardNumber(const QString& number)
{
    if (!m_chip)
        return -1;
    m_chip->CallForwardNumber(number);
    return 0;
}

int EBoxModuleMgr::SetVerifyResult(int tag, int value, StructFriendInfo& info)
{
    if (!m_chip)
        return -1;
    m_chip->SetVerifyResult(tag, value, info);
    return 0;
}
