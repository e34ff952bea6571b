/*
 * Packs the admission rules into one block of big-endian 32-bit words, which a server takes as
 * connection data.
 */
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

} // namespace

QByteArray AdmissionRules::Words() const
{
    // The values carry no tags, only their order: the code first, then six rules, 28 bytes in all.
    return Word(int(CONNDATA_SERVER_ADMISSION)) + Word(perAddress) + Word(reservedSlots) + Word(frameWaitMs)
        + Word(vouchWaitMs) + Word(perHolder) + Word(ownerReadMs);
}

void AdmissionRules::ApplyTo(IBaseCommItemFuncComponent* server) const
{
    // Held in a local so the bytes outlast the call that gets their pointer.
    const QByteArray words = Words();
    if (server)
        server->DealwithConnectionData(reinterpret_cast<const uint8_t*>(words.constData()), uint32_t(words.size()));
}
