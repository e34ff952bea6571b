#include "commkernel/managecommiteminsessionentity.h"

namespace commkernel {

CManageCommItemInSessionEntity::CManageCommItemInSessionEntity(IKernelClock* clock)
    : IBaseSessionEntity(clock)
{
}

CManageCommItemInSessionEntity::~CManageCommItemInSessionEntity()
{
    CManageCommItemInSessionEntity::ReleaseAllCommItems();
}

int CManageCommItemInSessionEntity::AllocCommItemRecord(int kind)
{
    std::lock_guard g(m_commItemLock);
    for (int i = 0; i < COMMITEM_TABLE_SIZE; ++i) {
        if (m_arrCommItems[i].nState == 0) {
            m_arrCommItems[i] = CommItemRecord { 1, kind, nullptr };
            return i;
        }
    }
    return -1;
}

int CManageCommItemInSessionEntity::AttachCommItemRecord(int index, int kind, IBaseCommItemInterface* item)
{
    std::lock_guard g(m_commItemLock);
    if (index < 0 || index >= COMMITEM_TABLE_SIZE)
        return -1;
    CommItemRecord& r = m_arrCommItems[index];
    if (r.nState != 1 || r.nKind != kind || r.pItem)
        return -2;
    r.nState = 4;
    r.pItem = item;
    ++m_nActiveCommItems;
    return 0;
}

int CManageCommItemInSessionEntity::FreeCommItemRecord(int index)
{
    IBaseCommItemInterface* item = nullptr;
    {
        std::lock_guard g(m_commItemLock);
        if (index < 0 || index >= COMMITEM_TABLE_SIZE)
            return -1;
        CommItemRecord& r = m_arrCommItems[index];
        if (r.nState == 0)
            return -2;
        if (r.nState == 4)
            --m_nActiveCommItems;
        item = r.pItem;
        r = CommItemRecord {};
    }
    CCommItemFactory::DestroyCommItem(item);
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
        if (m_nActiveCommItems > 0)
            return -1;
        if (m_nAttachState == 2)
            return -2;
        for (int i = 0; i < COMMITEM_TABLE_SIZE && index < 0; ++i)
            if (m_arrCommItems[i].nState == 0)
                index = i;
        if (index < 0)
            return -5;
        m_arrCommItems[index] = CommItemRecord { 4, COMMITEM_NORMALSERVER, serverItem };
        ++m_nActiveCommItems;
    }
    if (serverItem->AttachSessionEntityRecord(GetSessionID(), this, 0) != 0) {
        std::lock_guard g(m_commItemLock);
        m_arrCommItems[index] = CommItemRecord {};
        --m_nActiveCommItems;
        return -5;
    }
    serverItem->FindSessionEntityRecord(GetSessionID(), m_nAttachRecordIndex, m_nAttachRecordCheckNum);
    m_nAttachState = 1;
    return index;
}

int CManageCommItemInSessionEntity::ReleaseAllCommItems()
{
    std::vector<IBaseCommItemInterface*> items;
    int attachState = 0;
    {
        std::lock_guard g(m_commItemLock);
        attachState = m_nAttachState;
        for (auto& r : m_arrCommItems) {
            if (r.nState == 4 && r.pItem)
                items.push_back(r.pItem);
            r = CommItemRecord {};
        }
        m_nActiveCommItems = 0;
        m_bLiveMarker = false;
    }
    // Outside the table lock: a socket thread may be sending through it.
    for (IBaseCommItemInterface* item : items) {
        if (attachState == 1)
            item->DetachSessionEntityRecord(GetSessionID());
        else
            CCommItemFactory::DestroyCommItem(item);
    }
    return 0;
}

int CManageCommItemInSessionEntity::SendThroughCommItem(int index, const uint8_t* frame, uint32_t length,
    uint32_t address, uint16_t port, int peerSlot)
{
    std::lock_guard g(m_commItemLock);
    if (index < 0 || index >= COMMITEM_TABLE_SIZE || m_arrCommItems[index].nState != 4 || !m_arrCommItems[index].pItem)
        return -5;
    return m_arrCommItems[index].pItem->SendFrameOnMainSocket(frame, length, address, port, peerSlot);
}

int CManageCommItemInSessionEntity::FirstActiveCommItemIndex() const
{
    std::lock_guard g(m_commItemLock);
    for (int i = 0; i < COMMITEM_TABLE_SIZE; ++i)
        if (m_arrCommItems[i].nState == 4 && m_arrCommItems[i].pItem)
            return i;
    return -1;
}

} // namespace commkernel
