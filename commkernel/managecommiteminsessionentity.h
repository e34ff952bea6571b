// A session entity with a table of 50 comm items (connection ends): its own
// server or client items, or an attachment to a pure server connection.
#pragma once

#include "commkernel/commitemfactory.h"
#include "commkernel/ibasesessionentity.h"
#include "commkernel/recordstate.h"

#include <mutex>

namespace commkernel {

class CManageCommItemInSessionEntity : public IBaseSessionEntity {
public:
    static constexpr int COMMITEM_TABLE_SIZE = 50;

    explicit CManageCommItemInSessionEntity(IKernelClock* clock);
    ~CManageCommItemInSessionEntity() override;

    void SetCommItemFactory(CCommItemFactory* factory) { m_pFunCommItemAbout = factory; }

    int AllocCommItemRecord(int kind);
    // Takes the item into the reserved record; on failure it stays with the
    // caller.
    int AttachCommItemRecord(int index, int kind, CommItemPtr& item);
    int FreeCommItemRecord(int index);
    int GetActiveCommItemCount() const;
    int AttachToPureServerConnection(IBaseCommItemInterface* serverItem);
    int ReleaseAllCommItems() override;

protected:
    // How the entity has its comm items: none yet, the item of a pure server
    // connection (borrowed: the connection's owner frees it), or items it
    // made itself.
    enum class AttachState : int { NONE = 0, PURE_SERVER = 1, OWN_ITEMS = 2 };

    struct CommItemRecord {
        RecordState state = RecordState::FREE; // free, reserved or in use
        int nKind = 0;
        IBaseCommItemInterface* pItem = nullptr;
        // Set when the entity made the item; empty for a borrowed one.
        CommItemPtr pOwnedItem;
    };
    // Sends through the item of a record, under the table lock.
    int SendThroughCommItem(int index, const uint8_t* frame, uint32_t length, uint32_t address, uint16_t port,
        int peerSlot);
    int FirstActiveCommItemIndex() const;

    CCommItemFactory* m_pFunCommItemAbout = nullptr;
    mutable std::mutex m_commItemLock;
    CommItemRecord m_arrCommItems[COMMITEM_TABLE_SIZE];
    bool m_bLiveMarker = true;
    AttachState m_nAttachState = AttachState::NONE;
    int m_nActiveCommItems = 0;
};

} // namespace commkernel
