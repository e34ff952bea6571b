// The control protocol of the telephone-box simulator: one command a line
// from the driver (a test or eboxctl), and the lines the simulator writes
// back. Both ends include this header; the parser is the one place that
// reads driver input, bounded and strict.
//
//   attach [result]                      OnStartEBoxServer (result 0 default)
//   ring                                 OnRecvExternalCall
//   verify <mode> <number>               OnVerifyNumber
//   autofwd <unit|type/cluster/unit> [login id [nickname]]
//                                        OnAutoForwardCertainFriend
//   key <0..11>                          OnDialAction (10 star, 11 hash)
//   hangup                               OnForceHangup
//   get <key>                            GetValue
//   state                                GetState
//   history                              the kept event lines
//   help                                 the command list
//
// Answers to the sender: "result <command> <value>" (get: "result get
// <key> <value>"), "history <line>" lines before "result history <count>",
// or "error <why>". Every call of the client into the chip object goes to
// every driver and into the history as "call <operation> [arguments]".
#pragma once

#include "interfaces/logicrecords.h"

#include <string>
#include <string_view>

namespace quillon {

constexpr int kMaxLineBytes = 512;
constexpr int kMaxNumberChars = 63;
constexpr int kMaxKeyChars = 128;
constexpr int kMaxDrivers = 8;
constexpr int kHistoryLines = 512;
// The control socket's path; without it the box is absent.
constexpr const char* kSocketEnv = "QUILLON_SIM_SOCKET";
// Optional file that every event line is appended to.
constexpr const char* kLogEnv = "QUILLON_SIM_LOG";

enum class CommandKind { Attach, Ring, Verify, AutoForward, Key, Hangup, Get, State, History, Help };

struct Command
{
    CommandKind kind = CommandKind::Help;
    std::string name;    // the command word
    int value = 0;       // attach result, verify mode, key
    LOGICGLOBALID id;    // autofwd
    std::string text;    // verify number, get key, autofwd login id
    std::string text2;   // autofwd nickname (UTF-8, may hold spaces)
};

// One line without its line end. False, with the reason, for anything that
// is not exactly one command with valid arguments.
bool ParseCommand(std::string_view line, Command* out, std::string* error);

// A text made safe for one protocol field: control characters and spaces
// become '?', and it is cut to `limit` bytes.
std::string FieldText(std::string_view text, size_t limit = 256);

const char* HelpText();

} // namespace quillon
