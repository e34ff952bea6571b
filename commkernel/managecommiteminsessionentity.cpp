/*
 * Keeps the session's connection ends in a fixed table whose indexes are the handles callers use.
 * An item the session owns goes in by two steps: AllocCommItemRecord reserves an index, then
 * AttachCommItemRecord fills it. The item of a pure server connection is entered in one step and
 * stays borrowed. The table lock guards the records and the active count; items are detached or
 * destroyed after it is released, while sending holds it through the call.
 */
#include "commkernel/managecommiteminsessionentity.h"

namespace commkernel {

CManageCommItemInSessionEntity::CManageCommItemInSessionEntity(IKernelClock* clock)
    : IBaseSessionEntity(clock)
{
}

CManageCommItemInSessionEntity::~CManageCommItemInSessionEntity()
{
    // Qualified because a virtual call made here could not reach a derived class anyway. After an
    // earlier release the table is empty and this does nothing.
    CManageCommItemInSessionEntity::ReleaseAllCommItems();
}

int CManageCommItemInSessionEntity::AllocCommItemRecord(int kind)
{
    std::lock_guard g(m_commItemLock);
    for (int i = 0; i < COMMITEM_TABLE_SIZE; ++i) {
        if (m_arrCommItems[i].state == RecordState::FREE) {
            // The index is taken from here on, but sending and the active count pass over it until
            // an item is attached.
            m_arrCommItems[i] = CommItemRecord { RecordState::RESERVED, kind, nullptr, nullptr };
            return i;
        }
    }
    return -1;
}

int CManageCommItemInSessionEntity::AttachCommItemRecord(int index, int kind, CommItemPtr& item)
{
    std::lock_guard g(m_commItemLock);
    if (index < 0 || index >= COMMITEM_TABLE_SIZE)
        return -1;
    CommItemRecord& r = m_arrCommItems[index];
    if (r.state != RecordState::RESERVED || r.nKind != kind || r.pItem)
        return -2;
    r.state = RecordState::IN_USE;
    // Read before the move below empties the caller's pointer.
    r.pItem = item.get();
    r.pOwnedItem = std::move(item);
    ++m_nActiveCommItems;
    return 0;
}

int CManageCommItemInSessionEntity::FreeCommItemRecord(int index)
{
    CommItemPtr item;
    {
        std::lock_guard g(m_commItemLock);
        if (index < 0 || index >= COMMITEM_TABLE_SIZE)
            return -1;
        CommItemRecord& r = m_arrCommItems[index];
        if (r.state == RecordState::FREE)
            return -2;
        // A reserved record was never counted: with two in use and one reserved, freeing the
        // reserved one leaves the count at 2.
        if (r.state == RecordState::IN_USE)
            --m_nActiveCommItems;
        item = std::move(r.pOwnedItem);
        r = CommItemRecord {};
    }
    // Stopped and freed outside the table lock.
    item.reset();
    return 0;
}

int CManageCommItemInSessionEntity::GetActiveCommItemCount() const
{
    std::lock_guard g(m_commItemLock);
    return m_nActiveCommItems;
}

int CManageCommItemInSessionEntity::AttachToPureServerConnection(IBaseCommItemInterface* serverItem)
{
    int index = -1;
    {
        std::lock_guard g(m_commItemLock);
        // An earlier attachment counts as active too, so a second one gets -1 while the first is
        // held.
        if (m_nActiveCommItems > 0)
            return -1;
        if (m_nAttachState == AttachState::OWN_ITEMS)
            return -2;
        for (int i = 0; i < COMMITEM_TABLE_SIZE && index < 0; ++i)
            if (m_arrCommItems[i].state == RecordState::FREE)
                index = i;
        if (index < 0)
            return -5;
        // Entered before the attach call, which runs without the lock; if that call fails, the
        // entry is taken out again.
        m_arrCommItems[index] = CommItemRecord { RecordState::IN_USE, COMMITEM_NORMALSERVER, serverItem, nullptr };
        ++m_nActiveCommItems;
    }
    if (serverItem->AttachSessionEntityRecord(GetSessionID(), this, 0) != 0) {
        std::lock_guard g(m_commItemLock);
        m_arrCommItems[index] = CommItemRecord {};
        --m_nActiveCommItems;
        return -5;
    }
    serverItem->FindSessionEntityRecord(GetSessionID(), m_nAttachRecordIndex, m_nAttachRecordCheckNum);
    m_nAttachState = AttachState::PURE_SERVER;
    return index;
}

int CManageCommItemInSessionEntity::ReleaseAllCommItems()
{
    std::vector<IBaseCommItemInterface*> borrowed;
    std::vector<CommItemPtr> owned;
    {
        std::lock_guard g(m_commItemLock);
        for (auto& r : m_arrCommItems) {
            if (r.state == RecordState::IN_USE && r.pItem) {
                if (r.pOwnedItem)
                    owned.push_back(std::move(r.pOwnedItem));
                else
                    borrowed.push_back(r.pItem);
            }
            // Reserved records are cleared as well, so a later AttachCommItemRecord gets -2 unless
            // the index was reserved again.
            r = CommItemRecord {};
        }
        m_nActiveCommItems = 0;
        m_bLiveMarker = false;
    }
    // Outside the table lock: a socket thread may be sending through it. The
    // pure server connection's item stays with its owner: the session only
    // leaves it.
    for (IBaseCommItemInterface* item : borrowed)
        item->DetachSessionEntityRecord(GetSessionID());
    owned.clear();
    return 0;
}

int CManageCommItemInSessionEntity::SendThroughCommItem(int index, const uint8_t* frame, uint32_t length,
    uint32_t address, uint16_t port, int peerSlot)
{
    // Held through the send, so FreeCommItemRecord and ReleaseAllCommItems on other threads wait
    // before taking the item out.
    std::lock_guard g(m_commItemLock);
    if (index < 0 || index >= COMMITEM_TABLE_SIZE || m_arrCommItems[index].state != RecordState::IN_USE || !m_arrCommItems[index].pItem)
        return -5;
    return m_arrCommItems[index].pItem->SendFrameOnMainSocket(frame, length, address, port, peerSlot);
}

int CManageCommItemInSessionEntity::FirstActiveCommItemIndex() const
{
    std::lock_guard g(m_commItemLock);
    for (int i = 0; i < COMMITEM_TABLE_SIZE; ++i)
        if (m_arrCommItems[i].state == RecordState::IN_USE && m_arrCommItems[i].pItem)
            return i;
    return -1;
}

} // namespace commkernel
