// What makes a connection of a kernel TCP port trusted, and what ends it.
// A trusted connection is spared by the port's admission rules (it does not
// count against its address's share of connections nobody vouched for,
// does not give way to newcomers, may stay past the vouch wait). It is
// trusted only for what was vouched for, and only while that lasts; every
// trust of the service's ports and of the gateway's call ports goes
// through here.
//
// Grants, each held for its holder (the account, or the card):
// - service channel: the connection signed in with the right password, or
//   presented the token of a present sign-in (held by that account);
// - relay: the connection registered with the token of a present sign-in;
// - conference: a member joined a conference, or took its id over, with the
//   token of its own account (the conference's kernel session vouches for
//   the member's connection, held by the member's id);
// - gateway call port: a caller showed a valid card and its call was taken.
//
// Ends:
// - the sign-in ends (a new sign-in of the account, a kick, its relay
//   registration going, the service going away): every connection held by
//   the account on the channel and relay ports and in conferences, and its
//   token opens nothing more;
// - a newer relay registration of the account replaces the old one;
// - a channel connection presents a token that is no longer valid;
// - a conference member leaves, is replaced by a new connection of its
//   account, gives way or goes (the kernel session ends the trust with the
//   member's record), or its conference ends;
// - a gateway call ends (hang-up, far end, the caller's connection);
// - the connection closes.
//
// Bounds that follow: one holder has at most `AdmissionRules::perHolder`
// trusted connections on a port (a newer grant ends the oldest), so one
// account or card fills no port however often it is vouched for; every
// other connection of an address counts against its share
// (`AdmissionRules::perAddress`), except while a request of it is in
// progress (its password or card check), which the port bounds apart.
#pragma once

#include <QString>
#include <QtGlobal>

class IBaseCommItemFuncComponent;
class IBaseSessionEntityFuncComponent;

class PeerTrustLedger
{
public:
    // The holder word of an account, of a card.
    static quint32 Holder(qint64 account);
    static quint32 CardHolder(const QString& card);

    // The port trusts the peer for the holder.
    static void Grant(IBaseCommItemFuncComponent* port, int peerSlot, quint32 holder);
    // The peer's grant ended.
    static void End(IBaseCommItemFuncComponent* port, int peerSlot);
    // Every grant of the holder on the port ended.
    static void EndHolder(IBaseCommItemFuncComponent* port, quint32 holder);
    // A conference member left: its session no longer vouches for it.
    static void EndMember(IBaseSessionEntityFuncComponent* session, qint64 account);
    // Every grant of the account on the conference port (through any of
    // its sessions) ended.
    static void EndHolder(IBaseSessionEntityFuncComponent* session, qint64 account);

    // Not a trust, but what spares a connection meanwhile: a request of the
    // peer is (or no longer is) being worked on. The port asks to be told
    // of every frame it delivered (see AdmissionRules::ownerReadMs).
    static void InProgress(IBaseCommItemFuncComponent* port, int peerSlot, bool inProgress);
};
