#include "service/admissionrules.h"

#include "interfaces/ibasecommitemfunccomponent.h"

#include <QtEndian>

namespace {

QByteArray Word(int value)
{
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(value), b.data());
    return b;
}

void Pass(IBaseCommItemFuncComponent* server, const QByteArray& words)
{
    if (server)
        server->DealwithConnectionData(reinterpret_cast<const uint8_t*>(words.constData()), uint32_t(words.size()));
}

} // namespace

QByteArray AdmissionRules::Words() const
{
    return Word(int(CONNDATA_SERVER_ADMISSION)) + Word(perAddress) + Word(reservedSlots) + Word(frameWaitMs)
        + Word(vouchWaitMs);
}

void AdmissionRules::ApplyTo(IBaseCommItemFuncComponent* server) const { Pass(server, Words()); }

void AdmissionRules::Vouch(IBaseCommItemFuncComponent* server, int peerSlot)
{
    Pass(server, Word(int(CONNDATA_SERVER_TRUST_PEER)) + Word(peerSlot));
}

void AdmissionRules::Unvouch(IBaseCommItemFuncComponent* server, int peerSlot)
{
    Pass(server, Word(int(CONNDATA_SERVER_DISTRUST_PEER)) + Word(peerSlot));
}
