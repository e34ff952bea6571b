// A telephone number taken into a call as a participant: a record that is no
// user of the service, marked by the reserved unit id in its picture index
// and in all three words of its id, as peers and stored files expect.
#pragma once

#include "interfaces/logicrecords.h"
#include "interfaces/reservedunitids.h"

#include <QString>

// The participant that calls `number`, shown as `name`.
StructFriendInfo PhoneParticipant(const QString& number, const QString& name);
