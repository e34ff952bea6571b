/*
 * Turns callback codes into fixed English phrases, with a separate switch for each kind of
 * callback and no shared state. The pointers returned are to string literals and never null, so a
 * caller may keep them and must not free them.
 */
#include "service/tools/resultwords.h"

#include "interfaces/serviceprotocol.h"
#include "logiclayer/logicconstants.h"
#include "outside/corelogic/kernelframes.h"

namespace resultwords {

const char* SignIn(int result)
{
    // The service's results and the logic layer's share this switch, so their values must stay
    // distinct: two equal ones would be duplicate cases and fail to compile.
    switch (result) {
    case serviceprotocol::RESULT_OK: return "signed in";
    case serviceprotocol::RESULT_REFUSED: return "refused by the service";
    case serviceprotocol::RESULT_UNKNOWN_ACCOUNT: return "no account with this login id";
    case serviceprotocol::RESULT_WRONG_PASSWORD: return "wrong password";
    case serviceprotocol::RESULT_LOCKED: return "too many wrong passwords; the account is locked for a while";
    case logiclayer::LOGIN_CHANNEL_FAILED: return "the service cannot be reached (is oxu-service running at that address?)";
    case logiclayer::LOGIN_NAT_FAILED: return "the network check with the service failed (UDP ports blocked?)";
    case logiclayer::LOGIN_KEEPALIVE_FAILED: return "the service's keep-alive connection could not be set up";
    default: return "";
    }
}

const char* SignedOut(int reason)
{
    // The core-logic library's and the service's reasons.
    switch (reason) {
    // Bare numbers: nothing at compile time ties them to the code that raises them.
    case -10: return "the connection to the service was lost";
    case -15: return "the service ended the sign-in (signed in elsewhere, or the service shut down)";
    case -20: return "nothing was heard from the service in time";
    default: return "";
    }
}

const char* SendFailed(int code)
{
    switch (code) {
    case corelink::RELAY_RECEIVER_OFFLINE: return "the receiver is not signed in";
    default: return "";
    }
}

const char* Conference(int code)
{
    switch (code) {
    // Zero reads the same as an unknown code, so the text alone cannot tell the two apart.
    case 0: return "";
    case corelink::CONF_ENDED: return "the conference is not available or has ended";
    case -100: return "the conference connection failed";
    case corelink::CONF_BROKEN: return "the conference broke down";
    default: return "";
    }
}

} // namespace resultwords
