/*
 * Builds server and client comm items in the same three steps: initialise, hand over the pump's
 * socket set, open the socket. The item sits in a CommItemPtr from the start, so a failed opening
 * stops and frees it on the way out through DestroyCommItem.
 */
#include "commkernel/commitemfactory.h"

#include "commkernel/normalclientcommiteminst.h"
#include "commkernel/normalservercommiteminst.h"

namespace commkernel {

void CommItemDeleter::operator()(IBaseCommItemInterface* item) const
{
    CCommItemFactory::DestroyCommItem(item);
}

CommItemPtr CCommItemFactory::CreateNewServerCommItem(OwnIdentityBlock* identity, int socketType,
    const char* localAddress, uint16_t localPort, int itemIndex, int sessionSlots, int reportFlag, int standAlone)
{
    CommItemPtr item(new CNormalServerCommItemInst(m_clock));
    item->InitCommItem(identity, COMMITEM_NORMALSERVER, itemIndex, sessionSlots, standAlone);
    item->SetPumpSocketSet(m_pumpSet);
    // A server has no remote end, hence the null address and port 0.
    if (item->CreateNewHighSocketLayerInst(socketType, localAddress, localPort, reportFlag, 0, nullptr, 0) != 0
        || !item->MainSocket())
        return nullptr;
    return item;
}

CommItemPtr CCommItemFactory::CreateNewClientCommItem(OwnIdentityBlock* identity, int socketType,
    const char* localAddress, uint16_t localPort, const char* remoteAddress, uint16_t remotePort, int itemIndex,
    int announce, int standAlone)
{
    CommItemPtr item(new CNormalClientCommItemInst(m_clock));
    // A client gets exactly one session slot, where a server takes the caller's count.
    item->InitCommItem(identity, COMMITEM_NORMALCLIENT, itemIndex, 1, standAlone);
    item->SetPumpSocketSet(m_pumpSet);
    if (item->CreateNewHighSocketLayerInst(socketType, localAddress, localPort, announce, 0, remoteAddress, remotePort)
            != 0
        || !item->MainSocket())
        return nullptr;
    return item;
}

void CCommItemFactory::DestroyCommItem(IBaseCommItemInterface* item)
{
    if (!item)
        return;
    // Stopping comes first so that the item's threads end while the object still exists.
    item->StopCommItem();
    delete item;
}

} // namespace commkernel
