/*
 * Hands out slots of a fixed table in two stages and delays the destruction of what they held. A
 * slot is first reserved for a kind, then filled with an item of that kind, and on release becomes
 * blank while its item moves to a waiting list that a later call empties. The two bulk functions
 * take the entity lock only to move the owning pointers into a local vector, and destroy the items
 * after letting it go.
 */
#include "commkernel/p2p/p2paboutmanagecommiteminsessionentity.h"

namespace commkernel {

CP2PAboutManageCommItemInSessionEntity::CP2PAboutManageCommItemInSessionEntity(IKernelClock* clock)
    : IBaseSessionEntity(clock)
    , m_pLiveMarker(std::make_unique<int>(1))
{
}

CP2PAboutManageCommItemInSessionEntity::~CP2PAboutManageCommItemInSessionEntity()
{
    // Inside a destructor this virtual call runs this class's version, not a derived override.
    ReleaseAllCommItems();
}

int CP2PAboutManageCommItemInSessionEntity::AllocCommItemRecord(int kind)
{
    for (int i = 0; i < COMMITEM_TABLE_SIZE; ++i) {
        CommItemRecord& r = m_arrCommItems[i];
        if (r.state == RecordState::FREE) {
            r = CommItemRecord {};
            r.state = RecordState::RESERVED;
            r.nKind = kind;
            return i;
        }
    }
    return -1;
}

int CP2PAboutManageCommItemInSessionEntity::AttachCommItemRecord(int index, int kind, CommItemPtr item, int value)
{
    if (!InTable(index))
        return -1;
    CommItemRecord& r = m_arrCommItems[index];
    // A slot reserved for kind 1 refuses an item of kind 2, and a slot already filled refuses a
    // second item.
    if (r.state != RecordState::RESERVED || r.nKind != kind || r.pItem)
        return -2;
    r.pItem = std::move(item);
    r.nValue = value;
    r.state = RecordState::IN_USE;
    return 0;
}

int CP2PAboutManageCommItemInSessionEntity::ReleaseCommItemRecord(int index)
{
    if (!InTable(index))
        return -1;
    CommItemRecord& r = m_arrCommItems[index];
    if (r.state == RecordState::FREE)
        return -2;
    // A slot that was only reserved has no item, so nothing goes on the waiting list.
    if (r.pItem)
        m_releasedItems.push_back(std::move(r.pItem));
    r = CommItemRecord {};
    return 0;
}

int CP2PAboutManageCommItemInSessionEntity::SetCommItemRoundTripTime(int index, int value)
{
    if (!InTable(index))
        return -1;
    if (m_arrCommItems[index].state != RecordState::IN_USE)
        return -2;
    m_arrCommItems[index].nRoundTripTime = value;
    return 0;
}

int CP2PAboutManageCommItemInSessionEntity::GetCommItemRecordKind(int index) const
{
    if (!InTable(index))
        return -1;
    if (m_arrCommItems[index].state != RecordState::IN_USE)
        return -2;
    return m_arrCommItems[index].nKind;
}

IBaseCommItemInterface* CP2PAboutManageCommItemInSessionEntity::ItemAt(int index) const
{
    if (!InTable(index) || m_arrCommItems[index].state != RecordState::IN_USE)
        return nullptr;
    return m_arrCommItems[index].pItem.get();
}

int CP2PAboutManageCommItemInSessionEntity::ReleaseAllCommItems()
{
    std::vector<CommItemPtr> items;
    {
        std::lock_guard g(m_CriticalSectionForP2PAboutAll);
        for (auto& r : m_arrCommItems) {
            if (r.state == RecordState::IN_USE && r.pItem)
                items.push_back(std::move(r.pItem));
            r = CommItemRecord {};
        }
        for (auto& item : m_releasedItems)
            items.push_back(std::move(item));
        m_releasedItems.clear();
        m_pLiveMarker.reset();
    }
    // Outside the lock: a stopping item's threads may be waiting for it.
    items.clear();
    return 0;
}

int CP2PAboutManageCommItemInSessionEntity::DeleteReleasedCommItems()
{
    std::vector<CommItemPtr> items;
    {
        std::lock_guard g(m_CriticalSectionForP2PAboutAll);
        // The swap leaves the member list empty; items released while these are being destroyed
        // wait for the next call.
        items.swap(m_releasedItems);
    }
    items.clear();
    return 0;
}

} // namespace commkernel
