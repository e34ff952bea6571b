// One member's side of a P2P session: the other members it knows, for each
// of them the links over which it sends and receives (a direct path set up
// by a P2P comm item, or a relay through a transfer unit), the transfer
// units the caller configured, and the relation roster along which data
// travels hop by hop with a route header.
//
// Every table is guarded by the one recursive entity lock. Comm items are
// made under it; they call back (set-up complete, transfer unit agreed,
// round-trip time) from their own threads without holding any of their
// locks.
#pragma once

#include "commkernel/p2p/netaboutinfo.h"
#include "commkernel/p2p/p2paboutmanagecommiteminsessionentity.h"
#include "commkernel/p2p/p2pidentities.h"
#include "commkernel/p2p/p2prouteheader.h"
#include "commkernel/p2p/transferunitinfo.h"

#include <string>
#include <vector>

namespace commkernel {

class CP2PMainLogicUnitSessionEntity : public CP2PAboutManageCommItemInSessionEntity {
public:
    static constexpr int MEMBER_RECORD_COUNT = 30;
    static constexpr uint32_t RETIRED_RELATIONS_TIMER_MS = 5000;
    static constexpr uint32_t TRANSFER_LINKS_TIMER_MS = 1000;
    static constexpr uint32_t RELEASED_ITEMS_TIMER_MS = 5000;
    static constexpr uint32_t RETIRED_RELATION_KEEP_MS = 60;
    static constexpr uint32_t ROUTE_BUFFER_SIZE = 288;

    // A link being set up, ready, or ready for the comm item's other use.
    enum class ReadyStatus : int { READYSTATUS_PREPARE = 1, READYSTATUS_READY = 2, READYSTATUS_READY_FLAGGED = 3 };
    using enum ReadyStatus;
    enum PassParaCommand : uint32_t {
        PASSPARA_RELATIONROSTER = 2,
        PASSPARA_MEMBERSLEFT = 3,
        PASSPARA_TRANSFERUNIT = 4,
        PASSPARA_SESSIONPARAMETERS = 6,
        PASSPARA_P2PABOUTDATA = 7,
        PASSPARA_INSESSIONRESPONSE = 9,
        PASSPARA_REMOVERECVBUFFER = 10,
    };

    struct P2PLinkEntry {
        int nCommItemIndex = -1;
        int nMemberIndexOnUnit = 0;
        ReadyStatus nReadyStatus = READYSTATUS_PREPARE;
        uint32_t nTick = 0;
    };
    struct P2PMemberRecord {
        int nIndex = 0;
        GlobalIDExt id;
        RecordState recordState = RecordState::FREE; // free or in use
        NetAboutInfo info;
        std::vector<P2PLinkEntry> sendLinks;
        std::vector<P2PLinkEntry> recvLinks;
    };
    struct RelationEntry {
        int nMemberRecord = -1;
        int32_t nWord = 0;
    };
    struct RelationRecord {
        int32_t nKey = 0;
        std::vector<RelationEntry> lists[3]; // A, B, C
        uint32_t nKeepOrTick = 0;
    };
    // One frame destination: comm item record and whom it reaches.
    struct Destination {
        int nCommItemIndex = -1;
        GlobalID id;
    };

    explicit CP2PMainLogicUnitSessionEntity(IKernelClock* clock);
    ~CP2PMainLogicUnitSessionEntity() override;

    // IBaseSessionEntity
    int SendFrameToMembers(const std::vector<MemberSendItem>& members, int pacing, uint32_t elapsed,
        const uint8_t* frame, uint32_t length, std::vector<MemberSendItem>* failed) override;
    int OnSendBufferError(int, const uint8_t*, uint32_t) override { return 0; }
    int CreateNewCommItemInstance(int socketType, const char* localAddress, uint16_t localPort,
        const char* remoteAddress, uint16_t remotePort) override;
    int SessionEntityDoDestoryPrepareAction(int graceful) override;
    int LeaveSessionComplete() override { return 0; }
    int PrepareMemberTable() override;
    int ClearMemberTable() override;
    int HandleSessionEntityMainTimerLoop(uint32_t timerID) override;
    int CallSendData(uint32_t applicationType, const uint8_t* data, uint32_t length, int priority,
        const std::vector<MemberEntry>& dests, int channel, int options) override;
    int RelayMemberData(const GlobalID& sender, int32_t senderIndex, const uint8_t* data, uint32_t length,
        int commItemIndex, int32_t word7, int32_t word8, uint32_t sourceAddress, uint16_t sourcePort,
        int peerSlot) override;
    int DealwithSessionChannelData(const uint8_t* data, uint32_t length) override;
    int CallGetCertainMemberWANAboutInfo(const GlobalID&, int, uint32_t&, uint16_t&) override { return 0; }
    int GetCertainMemberIndex(const GlobalID&, int&) override { return 0; }
    int MemberJoinedInSession(const GlobalID&, int, uint32_t, uint16_t, int, int32_t, const std::vector<int32_t>&,
        const uint8_t*, uint32_t, int&, int&) override
    {
        return 0;
    }
    int MemberIsCompleteAttendNow(const GlobalID&, int, int) override { return 0; }
    int MemberLeftSession(const GlobalID&, int, int, int) override { return 0; }
    int SessionEntityConnectionClosedNotice(int, int, int) override { return 0; }
    int MemberStatusReport(const SessionID&, const GlobalID&, int, uint32_t, uint16_t, uint32_t, uint32_t,
        const uint8_t*, uint32_t) override
    {
        return 0;
    }
    int UpdateRoundTripTime(uint32_t value, uint32_t flag) override;
    int GetSessionEntityKind() const override { return SESSIONENTITY_P2PMAINLOGIC; }
    int AcceptSessionData(int commItemIndex, const GlobalID& frameSender, const GlobalID& dataSender) override;
    // PacedSendToCommItem: a class-8 frame through one comm item, paced by
    // its round-trip time.
    int SendResendRequest(uint32_t sinceAccepted, uint32_t sinceAttempt, const GlobalID& member, int recordIndexHint,
        int commItemRecordIndex, int32_t word7, int32_t word8, int32_t word13, const uint8_t* request,
        uint32_t length) override;

    // From the comm items.
    int P2PConnectionSetupComplete(int flag, const GlobalIDExt& member, int memberIndex, int commItemIndex, int kind);
    int P2PTransferUnitPrepareNow(int flag, const GlobalIDExt& member, const TransferUnitInfo& unit, int forSend,
        int forRecv);
    int GetTransferUnitInfo(TransferUnitInfo& unit);
    int UpdateLinkRoundTripTime(const GlobalID& member, uint32_t roundTripTime, int commItemFlags);
    // The same from a transfer-unit client item (flags -1).
    int UpdateRoundTripTimeFromNotice(const GlobalID& member, uint32_t roundTripTime, int flag, int commItemFlags);

    // Members and links.
    int FindAndAddWhenNotFindCertainMemberFromMemberInfoArray(int setupMode, const GlobalIDExt& member,
        const NetAboutInfo& info);
    int DealwithMemberLeftP2PMainLogicSession(const GlobalIDExt& member);

    // Routes.
    int WriteP2PRouteHeader(const GlobalID& origin, int mode, CP2PRouteHeader& header,
        std::vector<Destination>& destinations);

    // For tests and hosts: a snapshot of one member's links.
    bool GetMemberLinks(const GlobalID& member, std::vector<P2PLinkEntry>& send, std::vector<P2PLinkEntry>& recv) const;
    int MemberRecordCount() const;
    int CommItemKindOf(int commItemIndex) const;
    // Local port (network order) of a comm item's main socket; 0 when none.
    uint16_t CommItemLocalPort(int commItemIndex) const;
    size_t LiveRelationCount() const;
    size_t RetiredRelationCount() const;

private:
    NetAboutInfo OwnNetAboutInfo() const;
    int FindMemberRecord(const GlobalIDExt& member) const;
    // The in-use member record of that GlobalID (any extension), or -1.
    int FindMemberByGlobalID(const GlobalID& member) const;
    // Makes one P2P comm item for a member; its record index or -1.
    int MakeP2PCommItem(int memberIndex, const GlobalIDExt& member, const NetAboutInfo& info, int setupMode,
        int flags, int mustByTransfer, int tryP2P, int sameLAN);
    void ReleaseLinks(std::vector<P2PLinkEntry>& links);
    void MarkDirectReady(std::vector<P2PLinkEntry>& links, int commItemIndex, int flag, int kind, int memberIndex,
        const char* side);
    int SendCheckWhetherUserIsInSessionRequest(int commItemIndex, const GlobalID& member, const int32_t words[4]);
    void CheckTransferLinks();
    void PurgeRetiredRelations();
    int AppendRelationRoutes(const std::vector<RelationEntry>& list, uint32_t tag, const GlobalID& origin,
        CP2PRouteHeader& header, std::vector<Destination>& destinations, std::vector<int>& usedRelays, int& budget,
        std::vector<int>& covered);

    int SetRelationRoster(const uint8_t* data, uint32_t length);
    int DealwithMembersLeft(const uint8_t* data, uint32_t length);
    int AddTransferUnit(const uint8_t* data, uint32_t length);
    int SetP2PSessionParameters(const uint8_t* data, uint32_t length);
    int Dealwith_PassPara_PassP2PAboutData_DuringConnect(const uint8_t* data, uint32_t length);
    int Dealwith_PassPara_CheckMemberWhetherInSessionResponse(const uint8_t* data, uint32_t length);

    struct TransferUnitRecord {
        TransferUnitInfo info;
        int nCommItemIndex = -1;
    };

    int m_nConnectionKind = 0;
    std::string m_localAddress;
    std::vector<TransferUnitRecord> m_transferUnits;
    P2PMemberRecord m_ArrayP2PMainLogicSessionMemberInfo[MEMBER_RECORD_COUNT];
    int m_nMaxActiveMemberRecordIndexP2P = -1;
    std::vector<RelationRecord> m_liveRelations;
    std::vector<RelationRecord> m_retiredRelations;
    int32_t m_nOwnExtInfo = -1;
    uint32_t m_nFurtherWord = 0;
    SessionID m_ConfSessionID;
    uint32_t m_ulConfSvrAddrNetOrder = 0;
    uint16_t m_nConfSvrPortNetOrder = 0;
};

} // namespace commkernel
