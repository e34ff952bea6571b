/*
 * Turns changes of trust into short binary messages for a connection port or a session. Each
 * message is a row of 32-bit words: a command first, then what it applies to, such as a peer slot,
 * a holder or an account. Words() builds the bytes, and Pass() or Tell() hands them over, doing
 * nothing when the target is null. No state is kept here.
 */
#include "service/peertrustledger.h"

#include "interfaces/ibasecommitemfunccomponent.h"
#include "interfaces/ibasesessionentityfunccomponent.h"
#include "outside/corelogic/kernelframes.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QtEndian>

#include <initializer_list>

namespace {

// Big-endian on every platform: Words({ 1, 2 }) gives the eight bytes 00 00 00 01 00 00 00 02.
QByteArray Words(std::initializer_list<quint32> values)
{
    QByteArray b;
    for (quint32 v : values) {
        char w[4];
        qToBigEndian<quint32>(v, w);
        b.append(w, 4);
    }
    return b;
}

void Pass(IBaseCommItemFuncComponent* port, const QByteArray& words)
{
    if (port)
        port->DealwithConnectionData(reinterpret_cast<const uint8_t*>(words.constData()), uint32_t(words.size()));
}

void Tell(IBaseSessionEntityFuncComponent* session, const QByteArray& words)
{
    if (session)
        session->DealwithSessionChannelData(
            reinterpret_cast<const uint8_t*>(words.constData()), uint32_t(words.size()));
}

} // namespace

quint32 PeerTrustLedger::Holder(qint64 account) { return quint32(account); }

// The first four bytes of the card's SHA-256, so the same card text gives the same holder each
// time.
quint32 PeerTrustLedger::CardHolder(const QString& card)
{
    const QByteArray digest = QCryptographicHash::hash(card.toUtf8(), QCryptographicHash::Sha256);
    const quint32 holder = qFromBigEndian<quint32>(digest.constData());
    // 0 is nobody's.
    return holder != 0 ? holder : 1;
}

void PeerTrustLedger::Grant(IBaseCommItemFuncComponent* port, int peerSlot, quint32 holder)
{
    Pass(port, Words({ CONNDATA_SERVER_TRUST_PEER, quint32(peerSlot), holder }));
}

void PeerTrustLedger::End(IBaseCommItemFuncComponent* port, int peerSlot)
{
    Pass(port, Words({ CONNDATA_SERVER_DISTRUST_PEER, quint32(peerSlot) }));
}

void PeerTrustLedger::EndHolder(IBaseCommItemFuncComponent* port, quint32 holder)
{
    if (holder != 0)
        Pass(port, Words({ CONNDATA_SERVER_DISTRUST_HOLDER, holder }));
}

void PeerTrustLedger::EndMember(IBaseSessionEntityFuncComponent* session, qint64 account)
{
    Tell(session, Words({ SESSIONDATA_SERVER_UNVOUCH, quint32(corelink::USER_UNIT_TYPE),
                      quint32(corelink::USER_CLUSTER), quint32(account) }));
}

// Tests the id after it is cut to 32 bits, since that is the value sent and 0 names nobody.
void PeerTrustLedger::EndHolder(IBaseSessionEntityFuncComponent* session, qint64 account)
{
    if (Holder(account) != 0)
        Tell(session, Words({ CONNDATA_SERVER_DISTRUST_HOLDER, Holder(account) }));
}

void PeerTrustLedger::InProgress(IBaseCommItemFuncComponent* port, int peerSlot, bool inProgress)
{
    Pass(port, Words({ CONNDATA_SERVER_PEER_IN_PROGRESS, quint32(peerSlot), inProgress ? 1u : 0u }));
}
