// The client's answers to the telephone box: the client state from the
// hub's guarded value, settings from the thread-safe settings store under
// the signed-in account's keys (never a password), contacts from a copy of the friend map.
// Refresh() takes the account and the friend map in on the GUI thread; the
// questions may come from any thread and read only those copies.
#pragma once

#include "client/calls/ieboxprovider.h"

#include <QMap>
#include <QString>

#include <mutex>

class EBoxProvider final : public IEBoxProvider
{
public:
    EBoxProvider() = default;

    // GUI thread.
    void Refresh();

    int GetState() override;
    QVariant GetValue(const QString& key) override;
    bool GetContact(int unitId, StructFriendInfo* info) override;

private:
    std::mutex m_lock;
    QString m_account;
    QMap<int, StructFriendInfo> m_friends;
};
