// The check client's step machine driven by scripted answers: no sockets,
// no threads; the test runs the timer and feeds the answers itself.
#include "commkernel/framedefs.h"
#include "commkernel/bytestream.h"
#include "tests/commkernel/udpcheck/recordingudpcheckitems.h"
#include "commkernel/udpcheck/udpcheckpdu.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

using namespace commkernel;
using Pdu = CUDPCheckPdu;
using Client = CUDPCheckClientCommItemInst;

namespace {

const uint32_t kServerA = Ip("203.0.113.10");
const uint32_t kServerB = Ip("203.0.113.20");
const uint32_t kHost = Ip("192.168.1.2");

// How the network between the client and the servers behaves, told as the
// answers each request gets.
struct Network {
    // Shown through SCOPED_TRACE when a case fails.
    const char* name = "";
    uint32_t wan = Ip("203.0.113.101"); // what server A sees
    // Differs from wan in the address pooling case, where each server sees another public address.
    uint32_t wanAtB = 0;                // what server B sees (0: as A)
    uint16_t mainToA = 40000;           // main socket's public port towards A's first check socket
    // The second check's answer. A port other than mainToA makes the client run the third check.
    uint16_t mainToB = 40000;
    // The third check's answer, seen from A's other port. Equal to mainToA it means the mapping
    // depends on the address alone; a third value means that it depends on the port too.
    uint16_t mainToAOther = 40000;
    uint16_t socket1ToA = 41000;        // socket 1 as A saw it in the different-IP check
    // Compared with socket1ToA it tells whether socket 1 kept its public port, as with 41000 and
    // 41009 in the symmetric case without filtering.
    uint16_t socket1ToA2 = 41000;       // socket 1 as A saw it again
    uint16_t socket5ToA = 45000;
    // The port B sees after the scouts. 45007 here against 45000 at A moves the status word from
    // 0x30120 to 0x30220.
    uint16_t socket5ToB = 45000;
    bool diffIpPasses = true;           // B's 1411 reaches socket 1
    bool otherPortPasses = true;        // 1413/1415 from A's other port get through
    // Holds request types, while failing below holds response types. A type put in the wrong set
    // has no effect.
    std::set<uint32_t> silent;          // requests that get no answer
    std::set<uint32_t> failing;         // answers that carry a failure result
    uint32_t extAnswerAddr = 0;         // address in the 1423 (0: as A saw)
};

// Maps a request to the response type that the failing set is keyed by. Most pairs are neighbours,
// as with 1403 and 1404; the three named here are listed because they are looked up by name
// instead of by adding one.
uint32_t ResponseOf(uint32_t request)
{
    switch (request) {
    case PDUTYPE_UDPCHECK_NATPROTECTLEVEL_DIFFIPUDPCHECK_REQUEST:
        return PDUTYPE_UDPCHECK_NATPROTECTLEVEL_DIFFIPUDPCHECK_RESPONSE;
    case PDUTYPE_UDPCHECK_EXTCHECK_TELLDIFFIPUDPCHECKTOSENDSCOUT_REQUEST:
        return PDUTYPE_UDPCHECK_EXTCHECK_TELLDIFFIPUDPCHECKTOSENDSCOUT_RESPONSE;
    case PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_REQUEST:
        return PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_RESPONSE;
    default:
        return request + 1;
    }
}

// The result starts at 1, which is neither the 0 of a success nor one of the negative codes, so a
// check that announces nothing can't pass for a finished one.
struct Outcome {
    int32_t result = 1;
    int32_t status = 0;
    uint32_t wan = 0;
    int runs = 0;
    int announcements = 0;
};

// Plays both servers and the network for one client. Each timer run may send requests; these are
// taken from the recording and answered at once from the Network's values, which moves the client
// to its next step. Use a new object for each check, because the outcome is kept for good.
class ScriptedCheck {
public:
    // Sets the server and the callback before starting the client, so no announcement can be
    // missed.
    explicit ScriptedCheck(const Network& net, uint32_t ownAddress = kHost)
        : m_net(net)
    {
        m_identity.SetBC(ownAddress, 0xFFFFFF00u);
        m_client.SetServer(kServerA, Port(19301));
        m_client.SetResultCallback([this](int32_t r, int32_t s, uint32_t a, uint16_t) {
            // The client announces again at every run after the first announcement, so just the
            // first one is kept and the rest are counted.
            if (m_outcome.announcements++ == 0) {
                m_outcome.result = r;
                m_outcome.status = s;
                m_outcome.wan = a;
            }
        });
        m_client.StartCommItemInstanceAction();
    }

    // Stops at the first announcement, so a second call returns the same outcome without another
    // run. The limit ends a check that is stuck, and its result is then still 1.
    Outcome Run(int maxRuns = 400)
    {
        for (int i = 0; i < maxRuns && m_outcome.announcements == 0; ++i) {
            m_client.HandleCommItemTimer();
            ++m_outcome.runs;
            // Take hands over a finished batch. What the client sends while it is being fed lands
            // in a new list and is answered after the next timer run.
            for (const SentPdu& s : m_client.Take())
                Answer(s);
        }
        return m_outcome;
    }

    // For tests that drive the timer themselves or set an owner queue before Run.
    RecordingClient& Item() { return m_client; }

private:
    // Every answer comes from server A's check port, even those that B or A's other port would
    // send. The network's behaviour is told by the contents and by which answers are held back,
    // not by the source address.
    void Reply(const std::vector<uint8_t>& payload, int socketNumber)
    {
        m_client.Feed(payload, socketNumber, kServerA, Port(19310));
    }

    void Answer(const SentPdu& s)
    {
        // Stands for a lost request: the client gets nothing and has to run into its own time
        // limit.
        if (m_net.silent.count(s.type))
            return;
        const bool fail = m_net.failing.count(ResponseOf(s.type)) != 0;
        // The first body word, which is echoed in the answers that carry a try number. A plain
        // request also has a word here, but its answer leaves it out.
        const uint32_t tryNumber = s.BodyLength() >= 4 ? LoadBE32(s.Body()) : 0;
        // B's view falls back to A's unless the case gives B its own.
        const uint32_t wanB = m_net.wanAtB ? m_net.wanAtB : m_net.wan;
        switch (s.type) {
        // Names the three check endpoints: A's first port, A's other port, and B. A failure
        // carries no endpoints on the wire, so filling them in does no harm then.
        case PDUTYPE_UDPCHECK_RESOURCE_REQUEST: {
            Pdu::ResourceResponse r;
            r.result = fail ? -15 : 0;
            r.udpCheck = { kServerA, Port(19310) };
            r.otherUdpCheck = { kServerA, Port(19311) };
            r.diffIpUdpCheck = { kServerB, Port(19310) };
            Reply(Pdu::ResourceResponsePdu(r), s.socketNumber);
            break;
        }
        case PDUTYPE_UDPCHECK_WANIPCHECK_REQUEST:
            Reply(Pdu::SeenSourcePdu(s.type + 1, { m_net.wan, Port(m_net.mainToA) }), s.socketNumber);
            break;
        // The same main socket as in the WAN check, now as B sees it, with B's address as well as
        // its port.
        case PDUTYPE_UDPCHECK_SECONDCHECK_REQUEST:
            Reply(Pdu::SeenSourcePdu(s.type + 1, { wanB, Port(m_net.mainToB) }), s.socketNumber);
            break;
        case PDUTYPE_UDPCHECK_THIRDCHECK_REQUEST:
            Reply(Pdu::SeenSourcePdu(s.type + 1, { m_net.wan, Port(m_net.mainToAOther) }), s.socketNumber);
            break;
        case PDUTYPE_UDPCHECK_NATPROTECTLEVEL_DIFFIPUDPCHECK_REQUEST:
            // A failure is delivered even when the filter is closed, so that a case can tell a
            // refusing server from an answer the NAT dropped.
            if (fail)
                Reply(Pdu::DiffIpResponsePdu({ -5, 0, {} }), s.socketNumber);
            else if (m_net.diffIpPasses)
                Reply(Pdu::DiffIpResponsePdu({ 0, tryNumber, { m_net.wan, Port(m_net.socket1ToA) } }), s.socketNumber);
            break;
        // The port 42000 matches none of the Network's values. What counts for this check is
        // whether the answer arrives.
        case PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK0_REQUEST:
            if (fail || m_net.otherPortPasses)
                Reply(Pdu::OtherCheckResponsePdu(s.type + 1, { fail ? -5 : 0, tryNumber, { m_net.wan, Port(42000) } }),
                    s.socketNumber);
            break;
        // Reports socket 1 a second time, so its port can be compared with the one in the
        // different-IP answer.
        case PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK1_REQUEST:
            if (fail || m_net.otherPortPasses)
                Reply(Pdu::OtherCheckResponsePdu(s.type + 1,
                          { fail ? -5 : 0, tryNumber, { m_net.wan, Port(m_net.socket1ToA2) } }),
                    s.socketNumber);
            break;
        // Gives the client the port A saw for socket 5 and B's scout endpoint. The next request
        // must use both, which the checks in the following case confirm.
        case PDUTYPE_UDPCHECK_EXTCHECK_TELLDIFFIPUDPCHECKTOSENDSCOUT_REQUEST: {
            Pdu::TellSendScoutResponse r;
            r.result = fail ? -5 : 0;
            r.tryNumber = tryNumber;
            r.client = { m_net.wan, Port(m_net.socket5ToA) };
            r.peerScout = { kServerB, Port(19311) };
            r.firstLink = { kServerA, Port(19302) };
            r.socketNumber = 5;
            Reply(Pdu::TellSendScoutResponsePdu(r), s.socketNumber);
            break;
        }
        case PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_REQUEST: {
            Pdu::GetWanPortRequest q;
            // The assertion returns from Answer when it fails, which works because Answer returns
            // void. The client is then left without an answer.
            ASSERT_TRUE(Pdu::ReadGetWanPortRequest(s.Body(), s.BodyLength(), q));
            // The question about the port after the scouts has to go to B, not to A.
            EXPECT_EQ(s.addr, kServerB);
            // The client has to hand back the port it was told in the scout answer.
            EXPECT_EQ(q.client.port, Port(m_net.socket5ToA));
            // An address other than the WAN address makes the check fail with -55, as the last
            // part of FailureCodes shows.
            const uint32_t seen = m_net.extAnswerAddr ? m_net.extAnswerAddr : m_net.wan;
            Reply(Pdu::GetWanPortResponsePdu({ q.tryNumber, { seen, Port(m_net.socket5ToB) } }), s.socketNumber);
            break;
        }
        // Other types the client sends get no answer.
        default:
            break;
        }
    }

    Network m_net;
    // Declared before the client, which holds a pointer to it, so it is built first and destroyed
    // last.
    OwnIdentityBlock m_identity;
    RecordingClient m_client { &m_identity };
    Outcome m_outcome;
};

// The public address equals the client's own, the default ownAddress of ScriptedCheck. That match
// is what makes this case; the ports stay at their defaults.
Network NoNat()
{
    Network n;
    n.name = "no NAT";
    n.wan = kHost;
    return n;
}

// A network and the status word the client must work out for it.
struct WordCase {
    Network net;
    int32_t expected;
};

// Cases are built by changing one thing at a time, so the words can be compared. With a stable
// port, closing B's answers turns 0x10120 into 0x20120, and closing A's other port too gives
// 0x30120. With both closed, the third hex digit from the right follows the mapping: 1 for a
// stable port, 2 for one that changed after the scouts, 3 for a mapping by address and 4 for a
// symmetric one.
std::vector<WordCase> WordCases()
{
    std::vector<WordCase> cases;
    cases.push_back({ NoNat(), 0x10410 });

    Network fullCone;
    fullCone.name = "full cone";
    cases.push_back({ fullCone, 0x10120 });

    Network addressRestricted;
    addressRestricted.name = "address-restricted cone";
    // B's answer is dropped, but the one from A's other port still gets through.
    addressRestricted.diffIpPasses = false;
    cases.push_back({ addressRestricted, 0x20120 });

    Network portRestricted;
    portRestricted.name = "port-restricted cone, stable port";
    portRestricted.diffIpPasses = false;
    portRestricted.otherPortPasses = false;
    cases.push_back({ portRestricted, 0x30120 });

    // Copies the closed filters, so the moved port is the sole difference from the case before.
    Network portRestrictedMoved = portRestricted;
    portRestrictedMoved.name = "port-restricted cone, port changed after the scouts";
    portRestrictedMoved.socket5ToB = 45007;
    cases.push_back({ portRestrictedMoved, 0x30220 });

    Network symmetric;
    symmetric.name = "symmetric";
    // The main socket shows three public ports, 40000, 40100 and 40200, one for each destination
    // it sends to.
    symmetric.mainToB = 40100;
    symmetric.mainToAOther = 40200;
    symmetric.diffIpPasses = false;
    symmetric.otherPortPasses = false;
    cases.push_back({ symmetric, 0x30420 });

    Network addressDependent = symmetric;
    addressDependent.name = "address-dependent mapping";
    // A's other port sees 40000 again while B sees 40100, so the mapping changes with the address
    // and not with the port.
    addressDependent.mainToAOther = 40000;
    cases.push_back({ addressDependent, 0x30320 });

    Network symmetricOpen;
    symmetricOpen.name = "symmetric mapping without filtering";
    symmetricOpen.mainToB = 40100;
    symmetricOpen.mainToAOther = 40200;
    // Both filters stay open here, so the check doesn't depend on the scouts. Socket 1 is seen at
    // 41000 and then at 41009.
    symmetricOpen.socket1ToA2 = 41009;
    cases.push_back({ symmetricOpen, 0x40520 });

    Network pooled;
    pooled.name = "address pooling";
    pooled.wanAtB = Ip("203.0.113.112");
    cases.push_back({ pooled, 0x1000000 });
    return cases;
}

// Each case gets a client of its own, since an item keeps its state and its result after one
// check.
TEST(UdpCheckClient, StatusWordPerNetwork)
{
    for (const WordCase& c : WordCases()) {
        SCOPED_TRACE(c.net.name);
        ScriptedCheck check(c.net);
        const Outcome o = check.Run();
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.status, c.expected) << std::hex << o.status;
        EXPECT_EQ(o.wan, c.net.wan);
    }
}

// The steps that stay silent or answer with a failure, laid over a base network that makes the
// client reach them.
struct FailureCase {
    const char* name;
    std::set<uint32_t> silent;
    std::set<uint32_t> failing;
    Network base;
    int32_t expected;
};

TEST(UdpCheckClient, FailureCodes)
{
    Network behindNat;
    behindNat.mainToB = 40100; // second check port differs: third check runs
    Network cone;
    // The base for the same-server check 0 and scout cases. With both filters closed the client
    // has to go through those steps, which an open network doesn't call for.
    Network portRestricted;
    portRestricted.diffIpPasses = false;
    portRestricted.otherPortPasses = false;
    // Several steps share the code -55, so the name in the trace is what tells them apart. Silence
    // in the different-IP check has no case here because it is a finding about the NAT and not a
    // failure: the address-restricted network ends with result 0.
    const FailureCase cases[] = {
        { "no resource answer", { PDUTYPE_UDPCHECK_RESOURCE_REQUEST }, {}, cone, -10 },
        { "resource answer with a failure", {}, { PDUTYPE_UDPCHECK_RESOURCE_RESPONSE }, cone, -10 },
        { "no WAN check answer", { PDUTYPE_UDPCHECK_WANIPCHECK_REQUEST }, {}, cone, -20 },
        { "no second check answer", { PDUTYPE_UDPCHECK_SECONDCHECK_REQUEST }, {}, cone, -55 },
        { "no third check answer", { PDUTYPE_UDPCHECK_THIRDCHECK_REQUEST }, {}, behindNat, -55 },
        { "different-IP answer with a failure", {}, { PDUTYPE_UDPCHECK_NATPROTECTLEVEL_DIFFIPUDPCHECK_RESPONSE }, cone,
            -30 },
        { "same-server check 0 with a failure", {}, { PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK0_RESPONSE },
            portRestricted, -35 },
        { "no same-server check 1 answer", { PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK1_REQUEST }, {}, cone, -45 },
        { "same-server check 1 with a failure", {}, { PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK1_RESPONSE }, cone,
            -45 },
        { "no scout answer", { PDUTYPE_UDPCHECK_EXTCHECK_TELLDIFFIPUDPCHECKTOSENDSCOUT_REQUEST }, {}, portRestricted,
            -55 },
        { "scout answer with a failure", {}, { PDUTYPE_UDPCHECK_EXTCHECK_TELLDIFFIPUDPCHECKTOSENDSCOUT_RESPONSE },
            portRestricted, -55 },
        { "no answer after the scouts", { PDUTYPE_UDPCHECK_EXTCHECK_GETWANPORTAFTERSCOUT_REQUEST }, {}, portRestricted,
            -55 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, because the base is shared by several cases.
        Network net = c.base;
        net.silent = c.silent;
        net.failing = c.failing;
        ScriptedCheck check(net);
        const Outcome o = check.Run();
        EXPECT_EQ(o.result, c.expected);
        // A failure gives no partial result: the status is -1 and the address 0, even when the WAN
        // check had already succeeded.
        EXPECT_EQ(o.status, -1);
        EXPECT_EQ(o.wan, 0u);
    }

    Network strange = portRestricted;
    strange.extAnswerAddr = Ip("198.51.100.7");
    ScriptedCheck check(strange);
    EXPECT_EQ(check.Run().result, -55) << "unexpected address after the scouts";
}

// Runs the timer by hand instead of through Run, so each send can be tied to the run that made it.
TEST(UdpCheckClient, NoAnswerTimeline)
{
    Network net;
    net.silent = { PDUTYPE_UDPCHECK_RESOURCE_REQUEST };
    ScriptedCheck check(net);
    RecordingClient& c = check.Item();
    std::vector<int> sendRuns;
    // Four requests, four runs apart: 1, 5, 9 and 13. The last one also gets its four runs to be
    // answered, so the step is given up at run 17.
    for (int run = 1; run <= 17; ++run) {
        c.HandleCommItemTimer();
        for (const SentPdu& s : c.Take()) {
            EXPECT_EQ(s.type, uint32_t(PDUTYPE_UDPCHECK_RESOURCE_REQUEST));
            EXPECT_EQ(s.socketNumber, Client::SOCKETNUMBER_MAIN);
            EXPECT_EQ(s.addr, kServerA);
            sendRuns.push_back(run);
        }
    }
    EXPECT_EQ(sendRuns, (std::vector<int> { 1, 5, 9, 13 }));
    EXPECT_EQ(c.State(), Client::STATE_RESOURCE_FAILED);

    // Announced at the next run and again at every run after it.
    const Outcome o = check.Run(3);
    EXPECT_EQ(o.result, -10);
    // Counts just the runs made inside Run, so 1 means the 18th timer run in all. The 17 before it
    // had announced nothing.
    EXPECT_EQ(o.runs, 1);
    c.HandleCommItemTimer();
    c.HandleCommItemTimer();
    // Further timer runs must not start the check again.
    EXPECT_EQ(c.State(), Client::STATE_RESOURCE_FAILED);
}

// Feeds a client by hand, without ScriptedCheck, so answers can come twice, too late, too early or
// cut short.
TEST(UdpCheckClient, LateAndDuplicateAnswersChangeNothing)
{
    OwnIdentityBlock identity;
    identity.SetBC(kHost, 0);
    RecordingClient c(&identity);
    c.SetServer(kServerA, Port(19301));
    c.StartCommItemInstanceAction();
    c.HandleCommItemTimer();
    Pdu::ResourceResponse r;
    r.udpCheck = { kServerA, Port(19310) };
    r.otherUdpCheck = { kServerA, Port(19311) };
    r.diffIpUdpCheck = { kServerB, Port(19310) };
    c.Feed(Pdu::ResourceResponsePdu(r), 0, kServerA, Port(19301));
    // One good answer moves the client on within the handler, without a timer run.
    EXPECT_EQ(c.State(), Client::STATE_WANCHECK);

    // A second resource answer naming other sockets, and a failing one.
    Pdu::ResourceResponse other = r;
    // If this second answer were taken, the WAN request below would go to port 19999 instead of
    // 19310.
    other.udpCheck.port = Port(19999);
    c.Feed(Pdu::ResourceResponsePdu(other), 0, kServerA, Port(19301));
    c.Feed(Pdu::ResourceResponsePdu(Pdu::ResourceResponse { -15, {}, {}, {} }), 0, kServerA, Port(19301));
    EXPECT_EQ(c.State(), Client::STATE_WANCHECK);
    // Throws away the requests recorded so far, so the next list holds just what the coming timer
    // run sends.
    c.Take();
    c.HandleCommItemTimer();
    const auto sent = c.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, Port(19310));

    const uint32_t wan = Ip("203.0.113.101");
    c.Feed(Pdu::SeenSourcePdu(PDUTYPE_UDPCHECK_WANIPCHECK_RESPONSE, { wan, Port(40000) }), 0, kServerA, Port(19310));
    EXPECT_EQ(c.State(), Client::STATE_SECONDCHECK);
    // A late WAN answer with another address, and an answer from a step not
    // reached yet, are both ignored.
    c.Feed(Pdu::SeenSourcePdu(PDUTYPE_UDPCHECK_WANIPCHECK_RESPONSE, { kHost, Port(40000) }), 0, kServerA, Port(19310));
    c.Feed(Pdu::OtherCheckResponsePdu(PDUTYPE_UDPCHECK_NATPROTECTLEVEL_OTHERUDPCHECK0_RESPONSE, { 0, 1, { wan, 1 } }), 2,
        kServerA, Port(19311));
    EXPECT_EQ(c.State(), Client::STATE_SECONDCHECK);
    // The late answer named kHost as the address; had it been taken, the client would look as if
    // it had no NAT.
    EXPECT_EQ(c.WanAddress(), wan);

    // Truncated answers are dropped.
    auto cut = Pdu::SeenSourcePdu(PDUTYPE_UDPCHECK_SECONDCHECK_RESPONSE, { wan, Port(40000) });
    // The PDU is 14 bytes long, so this leaves 13, one byte short of the port.
    cut.resize(cut.size() - 1);
    c.Feed(cut, 0, kServerB, Port(19310));
    EXPECT_EQ(c.State(), Client::STATE_SECONDCHECK);
}

// The group's queue as the result reaches it: command 2106 with its record.
class OwnerQueue : public IMsgQueueManage {
public:
    int HandleMessageOnCommand(int32_t command, int32_t, const uint8_t* data1, uint32_t length1, const uint8_t*,
        uint32_t) override
    {
        // Keeps a copy of each result record and ignores other commands.
        if (command == MSGQUEUE_COMMANDID_UDPCHECKRESULT)
            records.emplace_back(data1, data1 + length1);
        return 0;
    }
    std::vector<std::vector<uint8_t>> records;
};

// Checks the record on its way through a real message queue, for both a success and a failure.
TEST(UdpCheckClient, ResultReachesTheOwnerQueue)
{
    for (bool succeed : { true, false }) {
        Network net = NoNat();
        if (!succeed)
            net.silent = { PDUTYPE_UDPCHECK_WANIPCHECK_REQUEST };
        ScriptedCheck check(net, kHost);
        OwnerQueue owner;
        // The queue has to be set before Run, because Run stops at the first announcement. The
        // numbers 7 and 3 must come back as the record's first two words.
        check.Item().SetOwnerQueue(&owner, 7, 3);
        check.Run();
        // The handler runs when the queue is worked off, so the test does that itself before
        // looking at the records.
        owner.RunMessageQueueOnce();
        ASSERT_EQ(owner.records.size(), 1u);
        const auto& rec = owner.records[0];
        // Both forms start with the two owner words and the result, 12 bytes. A success adds the
        // status word and the address, which makes 20.
        ASSERT_EQ(rec.size(), succeed ? 20u : 12u);
        EXPECT_EQ(LoadBE32(rec.data()), 7u);
        EXPECT_EQ(LoadBE32(rec.data() + 4), 3u);
        if (succeed) {
            EXPECT_EQ(LoadBE32(rec.data() + 8), 0u);
            EXPECT_EQ(LoadBE32(rec.data() + 12), 0x10410u);
            EXPECT_EQ(LoadBE32(rec.data() + 16), kHost);
        } else {
            EXPECT_EQ(int32_t(LoadBE32(rec.data() + 8)), -20);
        }
    }
}

TEST(UdpCheckClient, StatusWordParts)
{
    OwnIdentityBlock identity;
    RecordingClient c(&identity);
    // Asked before any check has run, the status word is the error -5.
    EXPECT_EQ(c.BuildNatStatus(), -5);
}

} // namespace
