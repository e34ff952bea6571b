// The result and reason codes that logic-cli prints, explained in words for
// the person at the terminal. Each returns an empty text for a code it does
// not know.
#pragma once

namespace resultwords {

// OnLogined's result: the service's answer or the sign-in stage that failed.
const char* SignIn(int result);
// OnLogoutByError's reason.
const char* SignedOut(int reason);
// OnSendDataFailed's code.
const char* SendFailed(int code);
// The conference callbacks' results and error codes.
const char* Conference(int code);

} // namespace resultwords
