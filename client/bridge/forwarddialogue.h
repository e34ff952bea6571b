// The e-box side of call forwarding: a contact in a voice session may place
// a telephone call through this user's e-box after a short dialogue of peer
// messages (choice, password, number). Only a dialogue this client opened
// with that peer moves on, one expected step at a time; anything else is
// refused without an answer, so no one can make the e-box dial by sending
// the last step alone. Wrong passwords count per peer; at the limit the
// peer is locked out and, after a wait, the forwarding session ends.
// The forwarding settings are the signed-in account's own keys; the stored
// password is enciphered and never leaves this class in clear.
#pragma once

#include "interfaces/logicrecords.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>

class IEncryptionMgr;
class IPeerClock;

class ForwardDialogue
{
public:
    struct Actions
    {
        // Answers the peer with a message that holds only its type.
        std::function<void(DWORD type, const LOGICGLOBALID& peer)> send;
        // Dials the number on the e-box.
        std::function<void(const QString& number)> dial;
        // Ends the forwarding session after a lock-out.
        std::function<void()> endSession;
    };

    static constexpr int kLockoutDelayMs = 7000;
    // A dialogue nobody moved on for this long is over.
    static constexpr int kIdleTimeoutMs = 180000;
    // Wrong answers that lock the peer out, by the kind being answered.
    static constexpr int kAutoWrongLimit = 3;
    static constexpr int kManualWrongLimit = 2;

    // The clock and the timer context are borrowed and must outlive this.
    ForwardDialogue(Actions actions, IPeerClock* clock, QObject* timerContext);

    // Opens (or restarts at the choice) the dialogue with the peer; a peer
    // that is locked out stays locked.
    void Open(const LOGICGLOBALID& peer);
    void End(const LOGICGLOBALID& peer);
    void EndAll();
    bool IsOpen(const LOGICGLOBALID& peer) const;
    int WrongAnswers(const LOGICGLOBALID& peer) const;

    // 0 when the step was taken, -1 when refused (no open dialogue with the
    // peer waiting for this step).
    int OnChoice(const LOGICGLOBALID& peer, const QString& choice);
    int OnPassword(const LOGICGLOBALID& peer, bool manual, const QString& password);
    int OnNumber(const LOGICGLOBALID& peer, const QString& number);

    // Digits, '*' and '#' (the keypad's keys), 1 to 97 of them.
    static bool IsDialableNumber(const QString& number);

private:
    enum class Step { Choice, AutoPasswd, ManualPasswd, Number, Locked };
    using Key = std::tuple<int32_t, int32_t, int32_t>;
    struct Dialogue
    {
        Step step = Step::Choice;
        uint64_t lastMs = 0;
        // The password was given, or none was asked when the choice came.
        bool passed = false;
    };
    struct PeerRecord
    {
        int wrong = 0;
        unsigned lockGeneration = 0;
    };

    static Key KeyOf(const LOGICGLOBALID& peer);
    // The open dialogue with the peer at that step, or null.
    Dialogue* At(const LOGICGLOBALID& peer, Step step);
    void Offer(const LOGICGLOBALID& peer, Dialogue& d, DWORD refusal);
    void DialAuto(const LOGICGLOBALID& peer, Dialogue& d);
    void LockOut(const LOGICGLOBALID& peer, Dialogue& d);
    bool PasswordMatches(const QString& answer);
    int Setting(const char* name) const;
    QString TextSetting(const char* name) const;

    Actions m_actions;
    IPeerClock* m_clock;
    QObject* m_timerContext;
    std::map<Key, Dialogue> m_dialogues;
    std::map<Key, PeerRecord> m_peers;
};
