// The two clients of a forwarding test: the e-box side and the calling side,
// each a communication manager with its dispatcher, sounds and signals
// written into one transcript, and a scripted keypad on the calling side
// that answers each prompt with its next text. Also the e-box side's
// forwarding settings under the signed-in account "12345".
#pragma once

#include "client/shell/encryptionmgr.h"
#include "client/bridge/peermessagecodec.h"
#include "client/bridge/peermessagedispatcher.h"
#include "tests/client/bridge/peer/peerrecorders.h"

#include <deque>

struct ForwardSettings
{
    int allowAuto = 2;
    int allowManual = 2;
    int needPasswd = 2;
};

class ForwardingPair
{
public:
    // The call objects and the clock are borrowed.
    ForwardingPair(ISendalLogicCallObject* eboxCall, ISendalLogicCallObject* callerCall, IPeerClock* clock,
                   std::vector<std::string>* transcript)
        : eboxNotices(transcript, "ebox:")
        , callerNotices(transcript, "caller:")
        , ebox(eboxCall, &eboxNotices)
        , caller(callerCall, &callerNotices)
        , eboxPeer(&ebox, clock)
        , callerPeer(&caller, clock)
    {
        ebox.SetPeerMessageLayer(&eboxPeer);
        caller.SetPeerMessageLayer(&callerPeer);
        RecordPeerSignals(&ebox, transcript, "ebox:");
        RecordPeerSignals(&caller, transcript, "caller:");
        QObject::connect(&caller, &CommMgr::signal_DoPrepareForwardOperation,
                         [this](LOGICGLOBALID peer, LPTSTR) { Answer(peer, PEERMSG_FORWARD_CHOICE); });
        QObject::connect(&caller, &CommMgr::signal_DoNeedForwardPasswd, [this](int kind, LOGICGLOBALID peer) {
            Answer(peer, kind == 0 ? PEERMSG_FORWARD_AUTO_PASSWD : PEERMSG_FORWARD_MANUAL_PASSWD);
        });
        QObject::connect(&caller, &CommMgr::signal_DoNeedManualNumber,
                         [this](LOGICGLOBALID peer) { Answer(peer, PEERMSG_FORWARD_NUMBER); });
        Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("12345"));
        Configure(ForwardSettings());
    }

    ~ForwardingPair()
    {
        ebox.SetPeerMessageLayer(nullptr);
        caller.SetPeerMessageLayer(nullptr);
    }

    static void SetAccountValue(const char* key, const QVariant& value)
    {
        Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("12345/") + QLatin1String(key), value);
    }

    static void Configure(const ForwardSettings& s)
    {
        SetAccountValue("AllowAutoForwardOut", s.allowAuto);
        SetAccountValue("AllowManualForwardOut", s.allowManual);
        SetAccountValue("NeedPasswdOut", s.needPasswd);
        SetAccountValue("AutoForwardContactOut", QStringLiteral("102"));
    }

    // As the settings page stores it: enciphered under the account.
    static void StorePassword(const QString& plain)
    {
        EncryptionMgr cipher;
        SetAccountValue("ForwardPasswd", QString::fromLatin1(cipher.Encrypt(plain.toUtf8().constData())));
    }

    std::deque<std::string> keypad;
    SoundNotices eboxNotices, callerNotices;
    CommMgr ebox, caller;
    PeerMessageDispatcher eboxPeer, callerPeer;

private:
    void Answer(const LOGICGLOBALID& peer, int type)
    {
        if (keypad.empty())
            return;
        const QString text = QString::fromStdString(keypad.front());
        keypad.pop_front();
        // As the session hall hands a keypad step on.
        caller.slot_SendForwardStep(peer, type, text);
    }
};
