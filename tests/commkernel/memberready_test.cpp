// A member the server has answered but not yet marked ready: the member may
// send the moment its session is reported ready, and the server's answer to
// that first frame must reach it; a send to a member that is not ready does
// not report success.
#include "tests/commkernel/commfunctesthost.h"
#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/frameformat.h"
#include "commkernel/jointestseam.h"
#include "commkernel/sessiongroupmgr.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

using namespace commkernel;

namespace {

std::u16string U16(const char* s) { return std::u16string(s, s + std::strlen(s)); }

constexpr uint32_t JOIN = 10000;
constexpr uint32_t JOINED = 10001;

// A member that sends its join from inside the ready report, as the
// conference client does.
struct JoiningMember : CommFuncTestHost {
    int CommFuncNewSessionPreparedOK(int nResult, int nSessionKey, int s0, int s1, int s2, int s3,
        IBaseSessionEntityFuncComponent* pComponent) override
    {
        if (nResult == 0 && pComponent) {
            static const uint8_t join[] = { 'j', 'o', 'i', 'n' };
            joinResult = pComponent->SendSessionData(JOIN, join, sizeof join, 0, nullptr, 0, 1, 1);
        }
        return CommFuncTestHost::CommFuncNewSessionPreparedOK(nResult, nSessionKey, s0, s1, s2, s3, pComponent);
    }
    std::atomic<int> joinResult { 1 };
};

// A server that answers every join to its sender at once.
struct AnsweringServer : CommFuncTestHost {
    int OnSessionRecvData(const uint8_t* pData, uint32_t dwLength, int nChannel, int nPriority, int a, int b,
        int nSenderUnitID, int c) override
    {
        if (session && PayloadType(std::vector<uint8_t>(pData, pData + std::min<uint32_t>(dwLength, 4))) == JOIN) {
            const CommFuncMemberEntry to { 1, 1, nSenderUnitID, -1 };
            static const uint8_t answer[] = { 'o', 'k' };
            answerResults.push_back(session->SendSessionData(JOINED, answer, sizeof answer, 0, &to, 1, 1, 0));
        }
        return CommFuncTestHost::OnSessionRecvData(pData, dwLength, nChannel, nPriority, a, b, nSenderUnitID, c);
    }
    IBaseSessionEntityFuncComponent* session = nullptr;
    std::vector<int> answerResults;
};

struct SeamOff {
    ~SeamOff() { CJoinTestSeam::SetPauseAfterAnswer(0); }
};

// The server's queue thread stalls right after it sent the answer to the
// announcement (as a loaded machine may stall it); the member's join, sent
// from inside its ready report, is answered all the same.
TEST(MemberReady, JoinSentFromTheReadyReportIsAnswered)
{
    SeamOff seamOff;
    const auto addr = U16("127.0.0.41");
    for (const int pauseMs : { 0, 150 }) {
        SCOPED_TRACE(pauseMs);
        CJoinTestSeam::SetPauseAfterAnswer(pauseMs);
        AnsweringServer serverHost;
        JoiningMember memberHost;
        CSessionGroupMgr server, member;
        server.CommFuncObjectInitialize(&serverHost, 4, 4);
        server.CommFuncSetOwnGlobalID(1, 1, 100);
        member.CommFuncObjectInitialize(&memberHost, 4, 4);
        member.CommFuncSetOwnGlobalID(1, 1, 201);
        int index = -1, check = -1;
        ASSERT_EQ(server.CommFuncCreateNewPureServerConnection(8, addr.c_str(), 0, 2, &index, &check), 0);
        uint16_t port = 0;
        server.CommFuncGetConnectionLocalPort(index, check, &port);
        ASSERT_EQ(server.CommFuncAttachSessionToPureServerConnection(3, 1, 2, 3, 4, 10, 1, 1, 0, &serverHost, 2,
                      index, check),
            0);
        std::vector<ICommFuncObjectCall*> all { &server, &member };
        ASSERT_TRUE(PumpUntil(all, [&] { return serverHost.Count("prepared") == 1; }));
        serverHost.session = serverHost.Events("prepared")[0].component;
        ASSERT_NE(serverHost.session, nullptr);

        ASSERT_EQ(member.CommFuncCreateNewSession(3, 1, 2, 3, 4, 10, 1, 1, 2, 0, &memberHost, 2), 0);
        ASSERT_EQ(member.CommFuncAttachNewConnectionToSession(3, 1, 2, 3, 4, 8, nullptr, 0, addr.c_str(), ntohs(port)),
            0);
        ASSERT_TRUE(PumpUntil(all, [&] { return serverHost.Count("sessdata") == 1; }, 5000));
        EXPECT_EQ(memberHost.joinResult, 0);
        ASSERT_EQ(serverHost.answerResults.size(), 1u);
        EXPECT_EQ(serverHost.answerResults[0], 0);
        EXPECT_TRUE(PumpUntil(all, [&] { return memberHost.Count("sessdata") == 1; }, 3000));
        for (const HostEvent& e : memberHost.Events("sessdata"))
            EXPECT_EQ(PayloadType(e.data), JOINED);
        server.CommFuncObjectUninitialize();
        member.CommFuncObjectUninitialize();
    }
}

// A member that announced itself over UDP but never proved it is reachable
// (no "I am OK" request) is joined, not ready. A send naming it and a ready
// member reaches the ready one; the one not ready gets nothing it could not
// take, and the caller hears that not every member it named got the data.
// For every transfer type without acknowledgements.
TEST(MemberReady, ReadyMembersGetASendThatNamesOneNotYetReady)
{
    struct Case {
        int transferType;
        int socketType;
        const char* address;
    };
    const Case cases[] = { { 1, 1, "127.0.0.42" }, { 3, 2, "127.0.0.43" }, { 4, 2, "127.0.0.44" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transferType);
        CommFuncTestHost serverHost, memberHost;
        CSessionGroupMgr server, member;
        server.CommFuncObjectInitialize(&serverHost, 4, 4);
        server.CommFuncSetOwnGlobalID(1, 1, 100);
        member.CommFuncObjectInitialize(&memberHost, 4, 4);
        member.CommFuncSetOwnGlobalID(1, 1, 201);
        const auto addr = U16(c.address);
        int index = -1, check = -1;
        ASSERT_EQ(server.CommFuncCreateNewPureServerConnection(c.socketType, addr.c_str(), 0, 2, &index, &check), 0);
        uint16_t port = 0;
        server.CommFuncGetConnectionLocalPort(index, check, &port);
        ASSERT_EQ(server.CommFuncAttachSessionToPureServerConnection(3, 1, 2, 3, 4, 10, c.transferType, 1, 0,
                      &serverHost, 2, index, check),
            0);
        std::vector<ICommFuncObjectCall*> all { &server, &member };
        ASSERT_TRUE(PumpUntil(all, [&] { return serverHost.Count("prepared") == 1; }));
        IBaseSessionEntityFuncComponent* session = serverHost.Events("prepared")[0].component;
        ASSERT_NE(session, nullptr);

        // Member 201 joins through its kernel and becomes ready.
        ASSERT_EQ(member.CommFuncCreateNewSession(3, 1, 2, 3, 4, 10, c.transferType, 1, 2, 0, &memberHost, 2), 0);
        ASSERT_EQ(member.CommFuncAttachNewConnectionToSession(3, 1, 2, 3, 4, c.socketType, addr.c_str(), 0,
                      addr.c_str(), ntohs(port)),
            0);
        ASSERT_TRUE(PumpUntil(all, [&] { return serverHost.Count("member") == 1; }, 5000));

        // Member 300 announces itself from a plain socket that answers
        // nothing.
        const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(sock, 0);
        timeval wait { 2, 0 };
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = inet_addr(c.address);
        to.sin_port = port;
        std::vector<uint8_t> pdu;
        for (uint32_t w : { uint32_t(PDUTYPE_MEMBERINFOANNOUNCE_REQUEST), 1u, 2u, 3u, 4u, 1u, 1u, 300u, uint32_t(-1),
                 uint32_t(c.socketType), 0u, 0u, 0u, uint32_t(-1), 0u, 0u, 0u, 0u })
            AppendBE32(pdu, w);
        CByteStream frame(pdu.size() + FRAME_HEADER_SIZE);
        WriteControlFrame(frame, pdu.data(), uint32_t(pdu.size()));
        ASSERT_EQ(::sendto(sock, frame.GetBuffer(), frame.GetSize(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            ssize_t(frame.GetSize()));
        // Its answer, result 0, says the member is joined.
        uint8_t answer[256];
        const ssize_t n = ::recv(sock, answer, sizeof answer, 0);
        ASSERT_GE(n, ssize_t(FRAME_HEADER_SIZE) + 8);
        EXPECT_EQ(LoadBE32(answer + FRAME_HEADER_SIZE), uint32_t(PDUTYPE_MEMBERINFOANNOUNCE_RESPONSE));
        ASSERT_EQ(LoadBE32(answer + FRAME_HEADER_SIZE + 4), 0u);

        static const uint8_t data[] = { 'h', 'i' };
        const CommFuncMemberEntry notReady { 1, 1, 300, -1 };
        const CommFuncMemberEntry both[] = { { 1, 1, 201, -1 }, notReady };
        EXPECT_EQ(session->SendSessionData(10000, data, sizeof data, 0, &notReady, 1, 1, 0), -15);
        EXPECT_EQ(session->SendSessionData(10001, data, sizeof data, 0, both, 2, 1, 0), -15);
        // Nobody not ready is named: the send to everyone (the ready ones)
        // is fine.
        EXPECT_EQ(session->SendSessionData(10002, data, sizeof data, 0, nullptr, 0, 1, 0), 0);
        EXPECT_TRUE(PumpUntil(all, [&] { return memberHost.Count("sessdata") >= 2; }, 5000));
        std::vector<uint32_t> types;
        for (const HostEvent& e : memberHost.Events("sessdata"))
            types.push_back(PayloadType(e.data));
        EXPECT_EQ(types, (std::vector<uint32_t> { 10001, 10002 }));
        // What reached the socket of the member not ready: nothing but
        // control frames (answers and checks).
        timeval brief { 0, 300000 };
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof brief);
        for (int i = 0; i < 16; ++i) {
            const ssize_t got = ::recv(sock, answer, sizeof answer, 0);
            if (got < ssize_t(FRAME_HEADER_SIZE))
                break;
            EXPECT_NE(LoadBE32(answer + 16), uint32_t(FRAMECLASS_SESSIONDATA));
        }
        ::close(sock);
        server.CommFuncObjectUninitialize();
        member.CommFuncObjectUninitialize();
    }
}

} // namespace
