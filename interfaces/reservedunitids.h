// Unit ids the client gives entries of its own that are no user: the voice
// test contact and a telephone number taking part in a call. The words of a
// LOGICGLOBALID are signed for them. The service never hands out a unit id
// that is not positive, so neither can ever name one of its users.
#pragma once

#include <cstdint>

namespace reservedunitids {

constexpr int32_t VOICE_TEST_UNIT_ID = -100;
constexpr int32_t PHONE_NUMBER_UNIT_ID = -911;

// Whether a unit id can name a user of the service.
constexpr bool IsServiceUnitID(int32_t unitID)
{
    return unitID > 0;
}

static_assert(!IsServiceUnitID(VOICE_TEST_UNIT_ID) && !IsServiceUnitID(PHONE_NUMBER_UNIT_ID),
              "the client's own entries never name a user of the service");

} // namespace reservedunitids
