// Values of the client logic layer's own: the login states, the results its
// operations return, the login outcomes it reports, the ports it hands the
// core library and the sizes of the members that hold texts. What travels to
// the service is in interfaces/serviceprotocol.h.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>

namespace logiclayer {

// Stages of a login, in the order they are passed.
enum class LoginStatus
{
    None = 0,
    LoginSent = 1,      // the login request is on the service channel
    NatExplore = 2,     // the service took the login; NAT exploration runs
    KaSetup = 3,        // the keep-alive unit is being set up
    KaSetupSuccess = 4, // signed in
};

// Results of the layer's own.
constexpr int LOGIC_OK = 0;
constexpr int LOGIC_REFUSED_INPUT = -1;
constexpr int LOGIC_WRONG_STATE = -5;
constexpr int LOGIC_NOT_AVAILABLE = -10;

// An answer whose bytes do not hold what its type announces reaches the
// client as refused with this value, so that nobody waits for it for ever.
constexpr int ANSWER_MALFORMED = -1;

// Login outcomes reported through OnLogined besides the service's own.
constexpr int LOGIN_CHANNEL_FAILED = -10;
constexpr int LOGIN_NAT_FAILED = -30;
constexpr int LOGIN_KEEPALIVE_FAILED = -40;

// Ports handed to the core library.
constexpr unsigned short NAT_EXPLORE_PORT = 22186;
constexpr unsigned short KEEPALIVE_PORT = 18998;
constexpr unsigned short CONFERENCE_PORT = 19990;

// Sizes of the members that hold texts, in wide characters.
constexpr size_t SERVER_ADDR_LEN = 16;
constexpr size_t ACCOUNT_LEN = 99;
constexpr size_t PASSWORD_LEN = 20;
constexpr size_t MY_NICKNAME_LEN = 52;
constexpr size_t MY_NICKNAME_MAX = 50;

// Answers that arrive in several messages collect at most this many items;
// more is taken for a broken answer. Not the friend list: it is bounded by
// the total the service announces.
constexpr size_t MAX_COLLECTED_ITEMS = 10000;

// Zero-fills a text member.
template <size_t N>
void ClearText(WCHAR (&text)[N])
{
    for (WCHAR& c : text)
        c = 0;
}

} // namespace logiclayer
