// The comm item table of a P2P session: 50 records of P2P comm items and
// transfer-unit client items under the one entity lock that also guards
// every table of the derived entity. Released items are stopped and deleted
// later, from timer 210, never under the lock.
#pragma once

#include "commkernel/commitemfactory.h"
#include "commkernel/ibasesessionentity.h"
#include "commkernel/recordstate.h"

#include <memory>
#include <mutex>
#include <vector>

namespace commkernel {

class CP2PAboutManageCommItemInSessionEntity : public IBaseSessionEntity {
public:
    static constexpr int COMMITEM_TABLE_SIZE = 50;
    static constexpr int INITIAL_ROUNDTRIP = 5;

    explicit CP2PAboutManageCommItemInSessionEntity(IKernelClock* clock);
    ~CP2PAboutManageCommItemInSessionEntity() override;

    void SetCommItemFactory(CCommItemFactory* factory) { m_pFunCommItemAbout = factory; }

    // The caller holds the entity lock for these.
    int AllocCommItemRecord(int kind);
    // Takes the item (freed at once when the record was not reserved for it).
    int AttachCommItemRecord(int index, int kind, CommItemPtr item, int value);
    int ReleaseCommItemRecord(int index);
    int SetCommItemRoundTripTime(int index, int value);
    int GetCommItemRecordKind(int index) const;

    int ReleaseAllCommItems() override;
    int DeleteReleasedCommItems();

protected:
    struct CommItemRecord {
        RecordState state = RecordState::FREE; // free, reserved or in use
        int nKind = 0;
        CommItemPtr pItem;
        int nRoundTripTime = INITIAL_ROUNDTRIP;
        int nValue = 0;
    };
    static bool InTable(int index) { return index >= 0 && index < COMMITEM_TABLE_SIZE; }
    // The item of an in-use record, or null.
    IBaseCommItemInterface* ItemAt(int index) const;

    CCommItemFactory* m_pFunCommItemAbout = nullptr;
    mutable std::recursive_mutex m_CriticalSectionForP2PAboutAll;
    CommItemRecord m_arrCommItems[COMMITEM_TABLE_SIZE];
    std::vector<CommItemPtr> m_releasedItems;
    std::unique_ptr<int> m_pLiveMarker;
};

} // namespace commkernel
