// The client's one process-wide hub: the settings store, the client state,
// the signed-in user's record, the sound module holder and the shared SQL
// models. It owns them and hands them out; it holds no logic of its own
// beyond emptying the contacts when the client state drops to signed out.
#pragma once

#include "client/shell/criticalsectionvalue.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/globalsettings.h"
#include "client/shell/ipentagon.h"
#include "client/shell/soundmodule.h"
#include "client/shell/sqlmodelholder.h"

class Pentagon : public IPentagon
{
public:
    // Created on first use (not before main, so QSettings and the library
    // loader are never touched during static initialisation).
    static Pentagon& Instance();

    static GlobalSettings* GetGlobalSettings();
    static CriticalSectionValue* GetSharedState();
    static CurrentUserInfo* GetCurrentUser();
    static SoundModule* GetSoundModule();
    static SqlModelHolder* GetSqlModels();

    Pentagon(const Pentagon&) = delete;
    Pentagon& operator=(const Pentagon&) = delete;

private:
    Pentagon();
    ~Pentagon() override;

    // In order of construction.
    GlobalSettings m_settings;
    CriticalSectionValue m_state;
    CurrentUserInfo m_currentUser;
    SoundModule m_soundModule;
    SqlModelHolder m_sqlModels;
};
