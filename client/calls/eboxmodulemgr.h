// The e-box module manager: binds the USB telephone box through its
// chip-controller library ("Quillon"), which it loads once, and runs the
// box's device loop on its own EBoxThread. The box's callbacks arrive on
// that thread; the manager answers the box's questions there from its
// provider and turns the rest into signals, which reach the session manager
// and the session window on the GUI thread over queued connections. The
// session manager in turn dials a forward number, reports a number check
// and ends the line through it. Without the library, its entry point or a
// chip object there is no box: no callback arrives and no operation reaches
// a chip.
//
// The library, the chip object and the thread object stay for the life of
// the process. The device loop is asked to stop, and its thread waited for,
// when the application quits or the manager goes, so nothing runs into a
// destroyed manager and no thread runs on at exit.
// Owned by the session manager (never shown).
#pragma once

#include "client/calls/eboxprovider.h"
#include "interfaces/iquillon.h"

#include <QLibrary>
#include <QString>
#include <QWidget>

#include <atomic>

class EBoxThread;
class IEBoxProvider;
class QTimer;

class EBoxModuleMgr : public QWidget, public IQuillonCallback
{
    Q_OBJECT
public:
    // Tag of the number checks that the session manager answers.
    static constexpr int kVerifyTag = 100;
    // How long quitting waits for the device loop to return.
    static constexpr int kStopWaitMs = 3000;

    explicit EBoxModuleMgr(QWidget* parent = nullptr);
    ~EBoxModuleMgr() override;

    // The box's callbacks, on EBoxThread.
    int OnStartEBoxServer(int result) override;
    int OnVerifyNumber(int mode, LPCTSTR number) override;
    int OnAutoForwardCertainFriend(int reserved, StructFriendInfo* info) override;
    int OnRecvExternalCall() override;
    int OnReserved() override;
    int OnDialAction(int key) override;
    QVariant GetValue(const QString& key) override;
    int GetState() override;
    int OnForceHangup() override;

    // For the session manager (GUI thread). Without a chip the last three
    // return -1 and do nothing.
    void SetForwardActive(bool active);
    bool IsForwardActive() const;
    int EndLine();
    int CallForwardNumber(const QString& number);
    int SetVerifyResult(int tag, int value, StructFriendInfo& info);

    // Borrowed; null returns to the client's own provider.
    void SetProvider(IEBoxProvider* provider);
    bool HasChip() const { return m_chip != nullptr; }
    bool DeviceLoopRunning() const;
    // Asks the device loop to return and waits for its thread at most
    // `waitMs`; true when no device loop runs any more.
    bool StopDeviceLoop(int waitMs = kStopWaitMs);

signals:
    void signal_StartEBoxServer();
    void signal_RecvExternalCall();
    // The number travels as a copy: the box's buffer is gone by the time a
    // queued receiver runs.
    void signal_EBoxVerifyNumber(int tag, QString number);
    void signal_StartAutoForwardCertainFriend(StructFriendInfo info);
    void signal_DialAction(int key);
    void signal_ForceHangup();

private:
    void LoadChip();
    IEBoxProvider* Provider() const { return m_provider.load(); }

    std::atomic<bool> m_forwardActive{false};
    QLibrary m_library;
    IQuillonObject* m_chip = nullptr;
    std::atomic<IEBoxProvider*> m_provider{nullptr};
    EBoxThread* m_thread = nullptr; // never deleted
    EBoxProvider m_ownProvider;
    QTimer* m_refreshTimer = nullptr;
};
