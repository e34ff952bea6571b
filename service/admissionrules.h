// Admission rules of a listening kernel TCP port against peers that hoard
// its 2048 slots: connections one source address may hold, slots kept free
// for newcomers (the oldest peer not vouched for makes room), how long a
// started frame may take, and how long a peer may stay before its owner
// vouches for it (it signed in, joined or made a valid call). 0 turns a
// rule off. The service's channel, relay and conference ports and the
// gateway's call nodes share them.
#pragma once

#include <QByteArray>

class IBaseCommItemFuncComponent;

struct AdmissionRules
{
    int perAddress = 64;
    int reservedSlots = 128;
    int frameWaitMs = 15000;
    int vouchWaitMs = 60000;

    // The connection parameter that carries the rules (its words, as a
    // stand-alone server or a session on a pure server takes them).
    QByteArray Words() const;
    // Hands the rules to a stand-alone server.
    void ApplyTo(IBaseCommItemFuncComponent* server) const;
    // The owner vouches for one peer of a stand-alone server.
    static void Vouch(IBaseCommItemFuncComponent* server, int peerSlot);
    // The owner no longer vouches for it.
    static void Unvouch(IBaseCommItemFuncComponent* server, int peerSlot);
};
