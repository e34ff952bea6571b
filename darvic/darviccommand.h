// The command text of the IP-call module: its fields are the pieces between
// '-' characters. Tokenise tells a DTMF command from a call command; Parse
// reads a call command's five fields.
#pragma once

#include <string>
#include <vector>

namespace darvic {

class DarvicCommand
{
public:
    // Longest field the tokeniser keeps.
    static constexpr size_t MAX_TOKEN_CHARS = 127;

    struct Call {
        std::u16string server, account, password, showNumber, number;
    };

    // The fields of a command; empty when it has none.
    static std::vector<std::u16string> Tokenise(const char16_t* command);

    // The five fields of a call command. Each of the first four is closed
    // by a '-' ("\-" and "\\" stand for a '-' and a '\' inside them); the
    // number runs to the end. Server, account, password and show number
    // are cut to their limits. False for fewer than five fields, or a
    // number longer than its limit (a cut number would dial another).
    static bool Parse(const char16_t* command, Call* call);
};

} // namespace darvic
