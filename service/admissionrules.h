// Admission rules of a listening kernel TCP port against peers that hoard
// its 2048 slots: connections nobody vouched for one source address may
// hold, slots kept free for newcomers (the oldest peer not vouched for
// makes room), how long a started frame may take, how long a peer may stay
// before its owner vouches for it (it signed in, joined or made a valid
// call), how many peers one holder may have vouched for (see
// service/peertrustledger.h), and how long a peer that delivered a frame is
// spared while its owner reads it. 0 turns a rule off. The service's
// channel, relay and conference ports and the gateway's call nodes share
// them.
#pragma once

#include <QByteArray>

class IBaseCommItemFuncComponent;

struct AdmissionRules
{
    int perAddress = 64;
    int reservedSlots = 128;
    int frameWaitMs = 15000;
    int vouchWaitMs = 60000;
    // Channel connections of one sign-in, relay registrations, conference
    // memberships of one account, calls of one card: a few.
    int perHolder = 4;
    // Only for an owner that says of every frame it reads whether a request
    // of the peer is in progress (the service channel).
    int ownerReadMs = 0;

    // The connection parameter that carries the rules (its words, as a
    // stand-alone server or a session on a pure server takes them).
    QByteArray Words() const;
    // Hands the rules to a stand-alone server.
    void ApplyTo(IBaseCommItemFuncComponent* server) const;
};
