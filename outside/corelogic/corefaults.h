// Faults the core-logic library can be told to show, for tests of its
// callers: read from OXU_CORE_FAULTS (comma-separated words) at
// initialisation.
//   channel      refuses the service channel
//   nat          fails the NAT exploration
//   keepalive    fails the keep-alive (P2P unit) set-up
//   drop-10, drop-15, drop-20
//                loses the registered P2P unit with that code soon after
//   conference   refuses conference objects, creations and joins
//   entity       fails the conference entity after a join
//   p2p-delay, p2p-repeat, p2p-reorder
//                delays, sends twice, or swaps pairs of outgoing peer messages
//   lose-arrival drops received chat-arrival answers
//   lose-join-answer
//                drops the first answer to each conference join
//   voice-loss-N drops N % of the conference voice packets received (1..50),
//                spread over the packets, the same in every run
//   hold-offline-N
//                never sends the N-th offline-message request of the
//                process (N >= 1): the service is left with its last answer
//                unconfirmed, as when it goes down before the request
#pragma once

#include <QString>

class CoreFaults
{
public:
    void Load();
    bool refuseChannel = false;
    bool failNat = false;
    bool failKeepAlive = false;
    int dropUnitCode = 0;
    bool refuseConference = false;
    bool failEntity = false;
    bool delayPeer = false;
    bool repeatPeer = false;
    bool reorderPeer = false;
    bool loseArrival = false;
    bool loseJoinAnswer = false;
    int voiceLossPercent = 0;
    int holdOfflineAsk = 0;
};
