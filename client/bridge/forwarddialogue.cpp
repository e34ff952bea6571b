/*
 * Moves each peer's dialogue through choice, optional password and number, answering and dialling
 * through the caller's callbacks. A dialogue must be opened first; every answer then looks it up
 * by the step it expects, and a miss returns -1 with nothing sent. The automatic path dials the
 * number stored in the settings, the manual path the one the peer sends. Two maps share one key:
 * dialogues are erased when they end, while peer records stay, so wrong answers still count after
 * a restart.
 */
#include "client/bridge/forwarddialogue.h"

#include "client/shell/encryptionmgr.h"
#include "client/bridge/ipeerclock.h"
#include "client/bridge/peermessagecodec.h"
#include "client/shell/pentagon.h"

#include <QRegularExpression>

ForwardDialogue::ForwardDialogue(Actions actions, IPeerClock* clock, QObject* timerContext)
    : m_actions(std::move(actions))
    , m_clock(clock)
    , m_timerContext(timerContext)
{
}

ForwardDialogue::Key ForwardDialogue::KeyOf(const LOGICGLOBALID& peer)
{
    return {peer.nUnitType, peer.nClusterId, peer.nUnitID};
}

void ForwardDialogue::Open(const LOGICGLOBALID& peer)
{
    Dialogue& d = m_dialogues[KeyOf(peer)];
    if (d.step == Step::Locked)
        return;
    // Clears the step and the passed flag but not the wrong count, so reopening gives a peer no
    // fresh attempts.
    d = Dialogue();
    d.lastMs = m_clock->NowMs();
}

void ForwardDialogue::End(const LOGICGLOBALID& peer)
{
    m_dialogues.erase(KeyOf(peer));
}

void ForwardDialogue::EndAll()
{
    m_dialogues.clear();
}

bool ForwardDialogue::IsOpen(const LOGICGLOBALID& peer) const
{
    // Also true for a locked dialogue, and for an idle one that no answer has yet caused to be
    // dropped.
    return m_dialogues.count(KeyOf(peer)) != 0;
}

int ForwardDialogue::WrongAnswers(const LOGICGLOBALID& peer) const
{
    const auto it = m_peers.find(KeyOf(peer));
    return it == m_peers.end() ? 0 : it->second.wrong;
}

ForwardDialogue::Dialogue* ForwardDialogue::At(const LOGICGLOBALID& peer, Step step)
{
    const auto it = m_dialogues.find(KeyOf(peer));
    if (it == m_dialogues.end())
        return nullptr;
    Dialogue& d = it->second;
    const uint64_t now = m_clock->NowMs();
    // A locked dialogue is exempt from the idle limit because its own timer ends it. Exactly
    // 180000 ms is still in time; 180001 is not.
    if (d.step != Step::Locked && now - d.lastMs > uint64_t(kIdleTimeoutMs)) {
        m_dialogues.erase(it);
        return nullptr;
    }
    if (d.step != step)
        return nullptr;
    // Only an answer to the expected step renews the idle time, so out-of-turn messages cannot
    // keep a dialogue alive.
    d.lastMs = now;
    return &d;
}

int ForwardDialogue::Setting(const char* name) const
{
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    return Pentagon::GetGlobalSettings()->GetValue(GlobalSettings::AccountKey(account, QString::fromLatin1(name))).toInt();
}

QString ForwardDialogue::TextSetting(const char* name) const
{
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    return Pentagon::GetGlobalSettings()
        ->GetValue(GlobalSettings::AccountKey(account, QString::fromLatin1(name)))
        .toString();
}

bool ForwardDialogue::IsDialableNumber(const QString& number)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9*#]{1,97}$"));
    return pattern.match(number).hasMatch();
}

// The refusal, then the menu again: the caller may choose the other kind.
void ForwardDialogue::Offer(const LOGICGLOBALID& peer, Dialogue& d, DWORD refusal)
{
    d.step = Step::Choice;
    // A password given earlier does not carry over to the next choice.
    d.passed = false;
    m_actions.send(refusal, peer);
    m_actions.send(PEERMSG_FORWARD_MENU, peer);
}

void ForwardDialogue::DialAuto(const LOGICGLOBALID& peer, Dialogue& d)
{
    const QString number = TextSetting("AutoForwardContactOut");
    if (Setting("AllowAutoForwardOut") == 0 || !IsDialableNumber(number)) {
        Offer(peer, d, PEERMSG_FORWARD_AUTO_REFUSED);
        return;
    }
    // Erases the entry d refers to, so d must not be used from here on. The number is a local copy
    // and stays valid.
    End(peer);
    m_actions.dial(number);
    m_actions.send(PEERMSG_FORWARD_AUTO_DIALING, peer);
}

void ForwardDialogue::LockOut(const LOGICGLOBALID& peer, Dialogue& d)
{
    d.step = Step::Locked;
    const Key key = KeyOf(peer);
    const unsigned generation = ++m_peers[key].lockGeneration;
    m_actions.send(PEERMSG_FORWARD_LOCKED, peer);
    // The key is captured by value because the peer reference may be gone when the timer fires. If
    // a peer is locked, ended, reopened and locked again, the first timer sees generation 2
    // instead of its 1 and leaves the second lock its full wait.
    m_clock->After(kLockoutDelayMs, m_timerContext, [this, key, generation] {
        PeerRecord& record = m_peers[key];
        if (record.lockGeneration != generation)
            return;
        // Cleared before the dialogue is looked up, so the count restarts even if the dialogue has
        // already ended.
        record.wrong = 0;
        const auto it = m_dialogues.find(key);
        // Ended meanwhile (by the session's own end): nothing more to end.
        if (it == m_dialogues.end() || it->second.step != Step::Locked)
            return;
        m_dialogues.erase(it);
        m_actions.endSession();
    });
}

bool ForwardDialogue::PasswordMatches(const QString& answer)
{
    const QString stored = TextSetting("ForwardPasswd");
    IEncryptionMgr* cipher = Pentagon::GetCurrentUser()->GetEncryptionMgr();
    EncryptionMgr ownCipher;
    const QString expected = (cipher ? cipher : &ownCipher)->DecryptString(stored);
    // A missing or unreadable stored password matches nothing, not "".
    if (expected.isEmpty() || expected.size() != answer.size())
        return false;
    // Same time for every wrong answer of the right length.
    char16_t diff = 0;
    // Differences accumulate without an early exit: 1234 against 1235 leaves 0x34 ^ 0x35 = 1,
    // which is no match.
    for (qsizetype i = 0; i < expected.size(); ++i)
        diff |= char16_t(expected.at(i).unicode() ^ answer.at(i).unicode());
    return diff == 0;
}

int ForwardDialogue::OnChoice(const LOGICGLOBALID& peer, const QString& choice)
{
    Dialogue* d = At(peer, Step::Choice);
    if (!d)
        return -1;
    const bool passwordNeeded = Setting("NeedPasswdOut") == 2;
    // Exactly "1" picks the automatic call; any other text, even an empty one, is taken as manual.
    if (choice == QLatin1String("1")) {
        if (Setting("AllowAutoForwardOut") == 0)
            Offer(peer, *d, PEERMSG_FORWARD_AUTO_REFUSED);
        else if (passwordNeeded) {
            d->step = Step::AutoPasswd;
            m_actions.send(PEERMSG_FORWARD_AUTO_PASSWD_NEEDED, peer);
        } else {
            DialAuto(peer, *d);
        }
        return 0;
    }
    if (Setting("AllowManualForwardOut") == 0) {
        Offer(peer, *d, PEERMSG_FORWARD_MANUAL_REFUSED);
    } else if (passwordNeeded) {
        d->step = Step::ManualPasswd;
        m_actions.send(PEERMSG_FORWARD_MANUAL_PASSWD_NEEDED, peer);
    } else {
        d->step = Step::Number;
        d->passed = true;
        m_actions.send(PEERMSG_FORWARD_NUMBER_NEEDED, peer);
    }
    return 0;
}

int ForwardDialogue::OnPassword(const LOGICGLOBALID& peer, bool manual, const QString& password)
{
    Dialogue* d = At(peer, manual ? Step::ManualPasswd : Step::AutoPasswd);
    if (!d)
        return -1;
    PeerRecord& record = m_peers[KeyOf(peer)];
    if (PasswordMatches(password)) {
        record.wrong = 0;
        d->passed = true;
        if (!manual) {
            DialAuto(peer, *d);
        } else if (Setting("AllowManualForwardOut") == 0) {
            Offer(peer, *d, PEERMSG_FORWARD_MANUAL_REFUSED);
        } else {
            d->step = Step::Number;
            m_actions.send(PEERMSG_FORWARD_NUMBER_NEEDED, peer);
        }
        return 0;
    }
    ++record.wrong;
    // Both kinds share one count but not one limit. After two wrong automatic answers, a reopened
    // dialogue locks on the first wrong manual one, since 3 >= 2. Below the limit the step stays,
    // so the peer may answer again.
    if (record.wrong >= (manual ? kManualWrongLimit : kAutoWrongLimit))
        LockOut(peer, *d);
    else
        m_actions.send(manual ? PEERMSG_FORWARD_MANUAL_PASSWD_WRONG : PEERMSG_FORWARD_AUTO_PASSWD_WRONG, peer);
    return 0;
}

int ForwardDialogue::OnNumber(const LOGICGLOBALID& peer, const QString& number)
{
    Dialogue* d = At(peer, Step::Number);
    if (!d)
        return -1;
    // The settings may have changed since the choice: they hold at the dial.
    if (Setting("AllowManualForwardOut") == 0) {
        Offer(peer, *d, PEERMSG_FORWARD_MANUAL_REFUSED);
        return 0;
    }
    if (Setting("NeedPasswdOut") == 2 && !d->passed) {
        d->step = Step::ManualPasswd;
        m_actions.send(PEERMSG_FORWARD_MANUAL_PASSWD_NEEDED, peer);
        return 0;
    }
    if (!IsDialableNumber(number)) {
        // The step is unchanged, so the peer can send another number without starting over.
        m_actions.send(PEERMSG_FORWARD_NUMBER_NEEDED, peer);
        return 0;
    }
    // Ended before dialling, so a repeated number message finds no dialogue and cannot dial twice.
    End(peer);
    m_actions.send(PEERMSG_FORWARD_MANUAL_DIALING, peer);
    m_actions.dial(number);
    return 0;
}
