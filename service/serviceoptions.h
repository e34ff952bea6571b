// What the service listens on and where it keeps its data.
#pragma once

#include <QString>

struct ServiceOptions
{
    QString database;
    QString listenAddress = QStringLiteral("127.0.0.1");
    int servicePort = 18987;
    int relayPort = 18998;
    // Conference control.
    int conferencePort = 19990;
    // How long a conference nobody joined lives.
    int conferenceUnusedMs = 60000;
    // How long a connection to the conference port may stay, and a member
    // announced in a conference may hold its place, without joining with a
    // valid token.
    int conferenceJoinWaitMs = 15000;
    // Relayed messages per second one account may send; 0 for no limit.
    int relayRate = 2000;
    // Messages, and friend requests, one account may leave with the service
    // a second (after a burst of 30); 0 for no limit.
    int leaveRate = 2;
    // The UDP check server's main port; its link and check sockets take the
    // ports just above it. The partner check server listens on its own
    // address with the same ports (empty: no partner, checks then fail).
    int udpCheckPort = 22186;
    QString checkPartnerAddress;
    // Local socket of the admin interface (empty: none).
    QString adminSocket;
    // Whether the admin's presence command may give a presence to an account
    // that is not signed in (friends a benchmark only pretends are there);
    // by default it is refused, so nobody is shown there who is not.
    bool adminPresenceSignedOut = false;
    // Admission on the service-channel, relay and conference ports (0 turns a rule
    // off): connections one source address may hold on each, slots kept
    // free for newcomers by closing the oldest connection that has not
    // signed in, how long a started frame may take, and how long a
    // connection may stay without signing in.
    int connectionsPerAddress = 64;
    int reservedSlots = 128;
    int frameWaitMs = 15000;
    int signInWaitMs = 60000;
};
