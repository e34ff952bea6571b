#include "commkernel/p2p/p2paboutmanagecommiteminsessionentity.h"

namespace commkernel {

CP2PAboutManageCommItemInSessionEntity::CP2PAboutManageCommItemInSessionEntity(IKernelClock* clock)
    : IBaseSessionEntity(clock)
    , m_pLiveMarker(std::make_unique<int>(1))
{
}

CP2PAboutManageCommItemInSessionEntity::~CP2PAboutManageCommItemInSessionEntity()
{
    ReleaseAllCommItems();
}

int CP2PAboutManageCommItemInSessionEntity::AllocCommItemRecord(int kind)
{
    for (int i = 0; i < COMMITEM_TABLE_SIZE; ++i) {
        CommItemRecord& r = m_arrCommItems[i];
        if (r.nState == 0) {
            r = CommItemRecord {};
            r.nState = 1;
            r.nKind = kind;
            return i;
        }
    }
    return -1;
}

int CP2PAboutManageCommItemInSessionEntity::AttachCommItemRecord(int index, int kind, IBaseCommItemInterface* item,
    int value)
{
    if (!InTable(index))
        return -1;
    CommItemRecord& r = m_arrCommItems[index];
    if (r.nState != 1 || r.nKind != kind || r.pItem)
        return -2;
    r.pItem = item;
    r.nValue = value;
    r.nState = 4;
    return 0;
}

int CP2PAboutManageCommItemInSessionEntity::ReleaseCommItemRecord(int index)
{
    if (!InTable(index))
        return -1;
    CommItemRecord& r = m_arrCommItems[index];
    if (r.nState == 0)
        return -2;
    if (r.pItem)
        m_releasedItems.push_back(r.pItem);
    r = CommItemRecord {};
    return 0;
}

int CP2PAboutManageCommItemInSessionEntity::SetCommItemRoundTripTime(int index, int value)
{
    if (!InTable(index))
        return -1;
    if (m_arrCommItems[index].nState != 4)
        return -2;
    m_arrCommItems[index].nRoundTripTime = value;
    return 0;
}

int CP2PAboutManageCommItemInSessionEntity::GetCommItemRecordKind(int index) const
{
    if (!InTable(index))
        return -1;
    if (m_arrCommItems[index].nState != 4)
        return -2;
    return m_arrCommItems[index].nKind;
}

IBaseCommItemInterface* CP2PAboutManageCommItemInSessionEntity::ItemAt(int index) const
{
    if (!InTable(index) || m_arrCommItems[index].nState != 4)
        return nullptr;
    return m_arrCommItems[index].pItem;
}

int CP2PAboutManageCommItemInSessionEntity::ReleaseAllCommItems()
{
    std::vector<IBaseCommItemInterface*> items;
    {
        std::lock_guard g(m_CriticalSectionForP2PAboutAll);
        for (auto& r : m_arrCommItems) {
            if (r.nState == 4 && r.pItem)
                items.push_back(r.pItem);
            r = CommItemRecord {};
        }
        items.insert(items.end(), m_releasedItems.begin(), m_releasedItems.end());
        m_releasedItems.clear();
        m_pLiveMarker.reset();
    }
    // Outside the lock: a stopping item's threads may be waiting for it.
    for (IBaseCommItemInterface* item : items)
        CCommItemFactory::DestroyCommItem(item);
    return 0;
}

int CP2PAboutManageCommItemInSessionEntity::DeleteReleasedCommItems()
{
    std::vector<IBaseCommItemInterface*> items;
    {
        std::lock_guard g(m_CriticalSectionForP2PAboutAll);
        items.swap(m_releasedItems);
    }
    for (IBaseCommItemInterface* item : items)
        CCommItemFactory::DestroyCommItem(item);
    return 0;
}

} // namespace commkernel
