/*
 * Builds a call participant out of text alone: the number becomes the login id, the name the
 * nickname, and one reserved id fills the marking fields.
 */
#include "client/shell/phoneparticipant.h"

#include "platform/wintext.h"

StructFriendInfo PhoneParticipant(const QString& number, const QString& name)
{
    using reservedunitids::PHONE_NUMBER_UNIT_ID;
    StructFriendInfo phone;
    platform::ToWide(number, phone.szLoginID);
    platform::ToWide(name, phone.szNickName);
    phone.nPictureIndex = PHONE_NUMBER_UNIT_ID;
    phone.globalID.nUnitType = PHONE_NUMBER_UNIT_ID;
    phone.globalID.nClusterId = PHONE_NUMBER_UNIT_ID;
    phone.globalID.nUnitID = PHONE_NUMBER_UNIT_ID;
    return phone;
}
