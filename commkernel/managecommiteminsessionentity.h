// A session entity with a table of 50 comm items (connection ends): its own
// server or client items, or an attachment to a pure server connection.
#pragma once

#include "commkernel/commitemfactory.h"
#include "commkernel/ibasesessionentity.h"

#include <mutex>

namespace commkernel {

class CManageCommItemInSessionEntity : public IBaseSessionEntity {
public:
    static constexpr int COMMITEM_TABLE_SIZE = 50;

    explicit CManageCommItemInSessionEntity(IKernelClock* clock);
    ~CManageCommItemInSessionEntity() override;

    void SetCommItemFactory(CCommItemFactory* factory) { m_pFunCommItemAbout = factory; }

    int AllocCommItemRecord(int kind);
    int AttachCommItemRecord(int index, int kind, IBaseCommItemInterface* item);
    int FreeCommItemRecord(int index);
    int GetActiveCommItemCount() const;
    int AttachToPureServerConnection(IBaseCommItemInterface* serverItem);
    int ReleaseAllCommItems() override;

protected:
    struct CommItemRecord {
        int nState = 0; // 0 free, 1 reserved, 4 in use
        int nKind = 0;
        IBaseCommItemInterface* pItem = nullptr;
    };
    // Sends through the item of a record, under the table lock.
    int SendThroughCommItem(int index, const uint8_t* frame, uint32_t length, uint32_t address, uint16_t port,
        int peerSlot);
    int FirstActiveCommItemIndex() const;

    CCommItemFactory* m_pFunCommItemAbout = nullptr;
    mutable std::mutex m_commItemLock;
    CommItemRecord m_arrCommItems[COMMITEM_TABLE_SIZE];
    bool m_bLiveMarker = true;
    int m_nAttachState = 0;
    int m_nActiveCommItems = 0;
};

} // namespace commkernel
