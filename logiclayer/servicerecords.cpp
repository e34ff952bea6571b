/*
 * Turns the bytes of an answer into the client's records, field by field in the order they arrive.
 * The record readers share one pattern: reset the output, read the fields without checking each
 * result, and ask the stream once at the end whether it failed on the way. ReadCount covers the
 * number in front of a list and bounds it by the bytes still left. The order of the reads is the
 * wire format, so moving one line shifts what the fields after it receive.
 */
#include "logiclayer/servicerecords.h"

#include "interfaces/serviceprotocol.h"
#include "logiclayer/logicconstants.h"

#include <iterator>

namespace logiclayer::servicerecords {

using namespace serviceprotocol;

bool ReadUserRecord(CByteStream& s, StructFriendInfo& info)
{
    info = StructFriendInfo();
    s.ReadLString(info.szLoginID, LOGIN_ID_LEN, LOGIN_ID_BYTES);
    s.ReadLString(info.szNickName, NICKNAME_LEN, NICKNAME_BYTES);
    s.ReadLString(info.szCountry, AREA_LEN, AREA_BYTES);
    s.ReadLString(info.szProvince, AREA_LEN, AREA_BYTES);
    s.ReadLString(info.szCity, AREA_LEN, AREA_BYTES);
    s.ReadLString(info.szEmail, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadLString(info.szPhone, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadLString(info.szCellphone, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadLString(info.szHomepage, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadLString(info.szIntro, INTRO_LEN, INTRO_BYTES);
    s.ReadInt(info.nPictureIndex);
    s.ReadInt(info.nAge);
    s.ReadInt(info.nGender);
    s.ReadID(info.globalID);
    // Only this reader wipes the record again on failure; the others may leave the fields read
    // before the break, so their callers must go by the result.
    if (s.IsFailed()) {
        info = StructFriendInfo();
        return false;
    }
    return true;
}

bool ReadFriendRecord(CByteStream& s, StructFriendInfo& info)
{
    info = StructFriendInfo();
    s.ReadLString(info.szLoginID, LOGIN_ID_LEN, LOGIN_ID_BYTES);
    s.ReadLString(info.szNickName, NICKNAME_LEN, NICKNAME_BYTES);
    s.ReadLString(info.szPhone, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadLString(info.szCellphone, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadLString(info.szIntro, INTRO_LEN, INTRO_BYTES);
    s.ReadInt(info.nPictureIndex);
    s.ReadInt(info.nGroupIndex);
    s.ReadID(info.globalID);
    return s.IsGood();
}

// Carries the fields of ReadUserRecord in the same order plus the group, but with the other text
// encoding and id order, so the two readers can't stand in for each other.
bool ReadContactRecord(CByteStream& s, StructFriendInfo& info)
{
    info = StructFriendInfo();
    s.ReadString(info.szLoginID, LOGIN_ID_LEN, LOGIN_ID_BYTES);
    s.ReadString(info.szNickName, NICKNAME_LEN, NICKNAME_BYTES);
    s.ReadString(info.szCountry, AREA_LEN, AREA_BYTES);
    s.ReadString(info.szProvince, AREA_LEN, AREA_BYTES);
    s.ReadString(info.szCity, AREA_LEN, AREA_BYTES);
    s.ReadString(info.szEmail, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadString(info.szPhone, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadString(info.szCellphone, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadString(info.szHomepage, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadString(info.szIntro, INTRO_LEN, INTRO_BYTES);
    s.ReadInt(info.nPictureIndex);
    s.ReadInt(info.nAge);
    s.ReadInt(info.nGender);
    s.ReadID(info.globalID, IdOrder::ClusterFirst);
    s.ReadInt(info.nGroupIndex);
    return s.IsGood();
}

// Fields that this short record doesn't carry, such as the phone or the age, keep the defaults
// from the reset.
bool ReadSearchRecord(CByteStream& s, StructFriendInfo& info)
{
    info = StructFriendInfo();
    s.ReadLString(info.szLoginID, LOGIN_ID_LEN, LOGIN_ID_BYTES);
    s.ReadLString(info.szNickName, NICKNAME_LEN, NICKNAME_BYTES);
    s.ReadInt(info.nPictureIndex);
    s.ReadID(info.globalID);
    return s.IsGood();
}

// The picture index sits between the names and the phone texts here, not after the texts as in the
// friend record.
bool ReadServiceCenterRecord(CByteStream& s, StructFriendInfo& info)
{
    info = StructFriendInfo();
    s.ReadString(info.szLoginID, LOGIN_ID_LEN, LOGIN_ID_BYTES);
    s.ReadString(info.szNickName, NICKNAME_LEN, NICKNAME_BYTES);
    s.ReadInt(info.nPictureIndex);
    s.ReadString(info.szPhone, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadString(info.szCellphone, LONG_FIELD_LEN, LONG_FIELD_BYTES);
    s.ReadID(info.globalID);
    return s.IsGood();
}

bool ReadPhoneBookItem(CByteStream& s, StructPhoneBookItem& item)
{
    item = StructPhoneBookItem();
    s.ReadInt(item.nPhoneIndex);
    s.ReadLString(item.szPhoneName, std::size(item.szPhoneName), PHONE_NAME_BYTES);
    s.ReadLString(item.szPhoneNumber, std::size(item.szPhoneNumber), PHONE_NUMBER_BYTES);
    s.ReadLString(item.szCountryKey, std::size(item.szCountryKey), COUNTRY_KEY_BYTES);
    s.ReadLString(item.szCountryCode, std::size(item.szCountryCode), COUNTRY_CODE_BYTES);
    s.ReadInt(item.nCode);
    return s.IsGood();
}

// `itemMin` must not be zero, because it is a divisor. A count of zero passes.
bool ReadCount(CByteStream& s, DWORD itemMin, DWORD& count)
{
    if (!s.ReadDWORD(count))
        return false;
    // Dividing avoids the overflow that count * itemMin could have in a DWORD. With 100 bytes left
    // and items of at least 30, 100 / 30 gives 3, so a count of 3 passes and 4 is refused.
    if (count > s.GetRemaining() / itemMin || count > MAX_COLLECTED_ITEMS) {
        // Asking for one byte more than is left can't succeed, so later IsGood checks on this
        // stream fail too.
        s.Skip(s.GetRemaining() + 1); // marks the stream failed
        return false;
    }
    return true;
}

} // namespace logiclayer::servicerecords
