// Records that cross the boundary between the client logic layer and the
// client, and the lists of them. Layouts are fixed: the sizes are checked.
#pragma once

#include "platform/wintypes.h"

#include <cstring>
#include <vector>

// A user's global identity. The words are signed: the client uses negative
// unit ids for its own notices (-100, -911).
struct LOGICGLOBALID
{
    int32_t nUnitType = 0;
    int32_t nClusterId = 0;
    int32_t nUnitID = 0;

    bool operator==(const LOGICGLOBALID& o) const
    {
        return nUnitType == o.nUnitType && nClusterId == o.nClusterId && nUnitID == o.nUnitID;
    }
    bool operator!=(const LOGICGLOBALID& o) const { return !(*this == o); }
};
static_assert(sizeof(LOGICGLOBALID) == 12, "LOGICGLOBALID is three 32-bit words");

// The identity of a voice session: four words the logic layer never reads.
struct LOGICSESSIONID
{
    uint32_t nID[4] = {0, 0, 0, 0};

    bool operator==(const LOGICSESSIONID& o) const { return std::memcmp(nID, o.nID, sizeof(nID)) == 0; }
    bool operator!=(const LOGICSESSIONID& o) const { return !(*this == o); }
};
static_assert(sizeof(LOGICSESSIONID) == 16, "LOGICSESSIONID is four 32-bit words");

constexpr int LOGIN_ID_LEN = 99;
constexpr int NICKNAME_LEN = 51;
constexpr int AREA_LEN = 51;
constexpr int LONG_FIELD_LEN = 99;
constexpr int INTRO_LEN = 301;
constexpr int GROUP_NAME_LEN = 51;

// One user or contact. Texts are zero-terminated within their field and the
// field is zero-filled beyond the text.
struct StructFriendInfo
{
    WCHAR szLoginID[LOGIN_ID_LEN];
    WCHAR szNickName[NICKNAME_LEN];
    WCHAR szCountry[AREA_LEN];
    WCHAR szProvince[AREA_LEN];
    WCHAR szCity[AREA_LEN];
    WCHAR szEmail[LONG_FIELD_LEN];
    WCHAR szPhone[LONG_FIELD_LEN];
    WCHAR szCellphone[LONG_FIELD_LEN];
    WCHAR szHomepage[LONG_FIELD_LEN];
    WCHAR szIntro[INTRO_LEN];
    int32_t nStatus;       // presence as the client keeps it
    int32_t nPictureIndex;
    int32_t nAge;
    int32_t nGender;
    int32_t nGroupIndex;
    LOGICGLOBALID globalID;

    StructFriendInfo() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(StructFriendInfo) == 2032, "StructFriendInfo is 2032 bytes");

// The short record of a voice-session participant.
struct CONCISEINFO
{
    WCHAR szLoginID[LOGIN_ID_LEN];
    WCHAR szNickName[NICKNAME_LEN];
    int32_t nPictureIndex;
    int32_t nInitiator;
    LOGICGLOBALID globalID;

    CONCISEINFO() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};
static_assert(sizeof(CONCISEINFO) == 320, "CONCISEINFO is 320 bytes");

struct StructGroupInfo
{
    int32_t nGroupIndex;
    WCHAR szGroupName[GROUP_NAME_LEN];

    StructGroupInfo() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

struct StructPhoneBookItem
{
    int32_t nPhoneIndex;
    int32_t nCode;
    WCHAR szPhoneName[51];
    WCHAR szPhoneNumber[99];
    WCHAR szCountryKey[64];
    WCHAR szCountryCode[32];

    StructPhoneBookItem() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

// An ordered, contiguous list with the array operations the callers use.
template <typename T>
class CLogicArray : public std::vector<T>
{
public:
    using std::vector<T>::vector;
    int GetSize() const { return int(this->size()); }
    T& GetAt(int i) { return this->at(size_t(i)); }
    const T& GetAt(int i) const { return this->at(size_t(i)); }
    void Add(const T& item) { this->push_back(item); }
    void RemoveAll() { this->clear(); }
};

class CFriendInfoArray : public CLogicArray<StructFriendInfo> { public: using CLogicArray::CLogicArray; };
class CLogicGlobalIDArray : public CLogicArray<LOGICGLOBALID> { public: using CLogicArray::CLogicArray; };
class CGroupInfoArray : public CLogicArray<StructGroupInfo> { public: using CLogicArray::CLogicArray; };
class CPhoneBookItemArray : public CLogicArray<StructPhoneBookItem> { public: using CLogicArray::CLogicArray; };
class CParticipantsArray : public CLogicArray<CONCISEINFO> { public: using CLogicArray::CLogicArray; };
