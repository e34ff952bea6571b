// Two logic-layer objects joined by a fake wire core. What one's P2P unit
// sends arrives at the other's P2P face, stamped with the sender's id as the
// core knows it (the three words the layer checks the message against), and
// posted to the event loop as the real core does. Conferences are played by
// a small in-test service: a created session gets an address, port and id,
// joining members hear of each other, and voice goes to every other member.
#pragma once

#include "interfaces/iaudiosessioncallback.h"
#include "tests/logiclayer/recordingcallback.h"
#include "tests/logiclayer/testsupport.h"

#include <deque>
#include <mutex>

namespace wiretest {

using testsupport::Id;

// One list holds both kinds of callback in the order they came. A voice entry has voice set, the
// bytes in data and event left at 0; a member entry has event and nickname and leaves data empty.
// who is filled in both.
struct AudioEvent
{
    bool voice = false;
    int event = 0;
    std::vector<BYTE> data;
    LOGICGLOBALID who;
    std::u16string nickname;
};

class RecordingAudio : public IAudioSessionCallback
{
public:
    int OnAudioData(const BYTE* pData, int nLength, LOGICGLOBALID sender) override
    {
        AudioEvent e;
        e.voice = true;
        // The bytes are copied, so a test can look at them after the callback has returned.
        e.data.assign(pData, pData + nLength);
        e.who = sender;
        events.push_back(std::move(e));
        return 0;
    }
    int OnMemberEvent(int nEvent, LOGICGLOBALID participant, LPCTSTR lpszNickName) override
    {
        AudioEvent e;
        e.event = nEvent;
        e.who = participant;
        // A null nickname is recorded as an empty string, because building a std::u16string from a
        // null pointer is undefined behaviour.
        e.nickname = lpszNickName ? lpszNickName : u"";
        events.push_back(std::move(e));
        return 0;
    }
    int Voices() const
    {
        int n = 0;
        // Each flag adds 0 or 1, so member events in the same list do not count.
        for (const AudioEvent& e : events)
            n += e.voice;
        return n;
    }
    std::vector<AudioEvent> events;
};

// One end of the wire: a logic object with its fake core and recorders. The probe is bound to obj,
// so obj must stay declared before it. The hub's callbacks keep the address of this struct, so a
// peer must not move once it is wired up.
struct WirePeer
{
    WirePeer(const LOGICGLOBALID& id, const char16_t* nick) : id(id), nick(nick)
    {
        core.channelResult = core.natResult = core.unitResult = -999;
        core.confResult = 0;
        probe.Attach(&core, &cb);
        probe.SetLoggedIn(id, nick, &core.unit);
        probe.SetServerAddress(u"127.0.0.2");
    }
    ICorvelLogicP2PControlUnitObjectCallback* P2PFace() { return &obj; }
    ICorvelLogicP2PConfManageObjectCallback* ConfFace() { return &obj; }

    LOGICGLOBALID id;
    std::u16string nick;
    fakecore::FakeCorvelCore core;
    RecordingCallback cb;
    logiclayer::CSendalMainCallObject obj;
    logiclayer::SendalMainCallObjectProbe probe {obj};
    RecordingAudio audio;
    // Stays null until the Join task in WireHub::OnConf passes its address to
    // OnP2PConfEntityReady, so voice delivery tests it first.
    IBaseCorvelLogicP2PConfEntityObjectCallback* entityFace = nullptr;
    // Decides who gets voice and member events. The posted Join task sets it, while Leave clears
    // it at once.
    bool member = false;
};

// A message with its route. The peers are not owned and point into the hub, while bytes is a copy
// of its own that stays valid after the send call returns.
struct HeldMessage
{
    WirePeer* from;
    WirePeer* to;
    int tag;
    std::vector<BYTE> bytes;
};

// The callbacks set in the constructor capture this and the addresses of a and b. The hub must
// therefore stay where it was built, not be copied, and outlive the tasks it posts.
class WireHub
{
public:
    WireHub() : a(Id(1, 2, 3001), u"Alice"), b(Id(1, 2, 3002), u"Bob")
    {
        for (WirePeer* p : {&a, &b}) {
            p->core.onUnitSend = [this, p](int tag, const std::vector<BYTE>& bytes, const LOGICGLOBALID& to) {
                // The receiver is found by its full id; a message to an id that is neither peer's
                // is dropped.
                WirePeer* dest = to == a.id ? &a : to == b.id ? &b : nullptr;
                if (!dest)
                    return;
                if (hold)
                    held.push_back({p, dest, tag, bytes});
                else
                    Deliver({p, dest, tag, bytes});
            };
            p->core.onConfCall = [this, p](const std::string& op, fakecore::FakeConference& conf) {
                OnConf(*p, op, conf);
            };
            p->core.entity.onSend = [this, p](const BYTE* data, int n) {
                // The copy is needed because the posted task runs later, when the caller's buffer
                // may be gone. Membership is checked now, at sending, but entityFace only when the
                // task runs.
                const std::vector<BYTE> packet(data, data + n);
                WirePeer* sender = p;
                for (WirePeer* other : {&a, &b})
                    if (other != sender && other->member)
                        other->core.Post([other, sender, packet] {
                            if (other->entityFace)
                                other->entityFace->OnP2PConfEntityData(packet.data(), int(packet.size()), 0, 0,
                                                                       sender->id);
                        });
            };
        }
    }

    // Posts one held message to its receiver.
    void Deliver(const HeldMessage& m)
    {
        WirePeer* to = m.to;
        // Everything is copied out of m before posting: the caller above passes a temporary that
        // is gone when the task runs.
        const LOGICGLOBALID from = m.from->id;
        const int tag = m.tag;
        const std::vector<BYTE> bytes = m.bytes;
        to->core.Post([to, from, tag, bytes] {
            to->P2PFace()->OnRecvP2PData(from.nUnitType, from.nClusterId, from.nUnitID, tag, bytes.data(),
                                         DWORD(bytes.size()));
        });
    }

    // Plays the conference service for three operations and ignores others. SetParticipants and
    // Join are answered through the event loop, but Leave tells the other member directly, within
    // the call.
    void OnConf(WirePeer& p, const std::string& op, fakecore::FakeConference& conf)
    {
        WirePeer* self = &p;
        if (op == "SetParticipants") {
            p.core.Post([self, this] {
                self->ConfFace()->OnP2PConfSessionCreated(0, 0, u"127.0.0.2", 19990, session);
            });
        } else if (op == "Join") {
            auto* assist = conf.assist;
            p.core.Post([self, assist, this] {
                self->ConfFace()->CorvelLogicP2PConfManageOnP2PStubSessionJoined(0, session);
                // This call fills entityFace, so it comes before member is set; from then on the
                // other peer's voice is sent here.
                assist->OnP2PConfEntityReady(0, 0, session, &self->core.entity, &self->entityFace);
                self->member = true;
                for (WirePeer* other : {&a, &b}) {
                    // The first to join finds no other member and nothing is announced. If Bob
                    // joins after Alice, Bob is told of Alice and then Alice of Bob, both with
                    // event 1.
                    if (other == self || !other->member || !other->core.confJoin.assist)
                        continue;
                    const std::vector<BYTE> theirs = testsupport::Wire().str(Utf8(other->nick)).b;
                    assist->OnP2PConfParticipantEvent(1, other->id, 0, theirs.data(), DWORD(theirs.size()), 0);
                    const std::vector<BYTE> mine = testsupport::Wire().str(Utf8(self->nick)).b;
                    other->core.confJoin.assist->OnP2PConfParticipantEvent(1, self->id, 0, mine.data(),
                                                                           DWORD(mine.size()), 0);
                }
            });
        } else if (op == "Leave") {
            p.member = false;
            for (WirePeer* other : {&a, &b})
                if (other != self && other->member && other->core.confJoin.assist)
                    other->core.confJoin.assist->OnP2PConfParticipantEvent(2, self->id, 0, nullptr, 0, 0);
        }
    }

    static std::string Utf8(const std::u16string& s)
    {
        std::string out;
        for (char16_t c : s)
            out.push_back(char(c)); // the test nicknames are ASCII
        return out;
    }

    WirePeer a;
    WirePeer b;
    // Both peers are given this one id, whichever of them created the session.
    LOGICSESSIONID session {{0x5E55, 0x1010, 0x2020, 0x3030}};
    bool hold = false;
    // Filled only while hold is set. Clearing hold sends nothing; a test passes entries to Deliver
    // itself, in the order it wants.
    std::vector<HeldMessage> held;
};

} // namespace wiretest
