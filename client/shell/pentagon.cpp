#include "client/shell/pentagon.h"

Pentagon::Pentagon()
{
    // A logout (state back to 0) forgets the account's friends and groups,
    // so the next account signed in during this run never sees them.
    m_state.SetResetHandler([this] { m_currentUser.ClearContacts(); });
}

Pentagon::~Pentagon() = default;

Pentagon& Pentagon::Instance()
{
    static Pentagon hub;
    return hub;
}

GlobalSettings* Pentagon::GetGlobalSettings()
{
    return &Instance().m_settings;
}

CriticalSectionValue* Pentagon::GetSharedState()
{
    return &Instance().m_state;
}

CurrentUserInfo* Pentagon::GetCurrentUser()
{
    return &Instance().m_currentUser;
}

SoundModule* Pentagon::GetSoundModule()
{
    return &Instance().m_soundModule;
}

SqlModelHolder* Pentagon::GetSqlModels()
{
    return &Instance().m_sqlModels;
}
