#include "client/calls/eboxprovider.h"

#include "client/shell/criticalsectionvalue.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"

void EBoxProvider::Refresh()
{
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    // Copies share their data until either side changes it, so this is cheap
    // and the device thread never reads the map the GUI thread edits.
    QString account = user->GetAccount();
    QMap<int, StructFriendInfo> friends = user->GetFriendMap();
    std::lock_guard<std::mutex> lock(m_lock);
    m_account.swap(account);
    m_friends.swap(friends);
}

int EBoxProvider::GetState()
{
    return Pentagon::GetSharedState()->GetValue();
}

QVariant EBoxProvider::GetValue(const QString& key)
{
    // Passwords, even enciphered, stay inside the client.
    if (key.contains(QLatin1String("passw"), Qt::CaseInsensitive))
        return {};
    QString account;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        account = m_account;
    }
    return Pentagon::GetGlobalSettings()->GetAccountValue(account, key);
}

bool EBoxProvider::GetContact(int unitId, StructFriendInfo* info)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_friends.constFind(unitId);
    if (it == m_friends.constEnd())
        return false;
    *info = it.value();
    return true;
}
