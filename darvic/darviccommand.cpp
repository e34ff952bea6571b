/*
 * Splits the command text in two independent ways. Tokenise cuts at every '-' and knows no
 * escapes, while Parse honours escapes and insists on the full call layout. Both skip whatever
 * stands before the first '-'.
 */
#include "darvic/darviccommand.h"

#include "darvic/gatewayprotocol.h"

namespace darvic {

using namespace gateway;

std::vector<std::u16string> DarvicCommand::Tokenise(const char16_t* command)
{
    std::vector<std::u16string> fields;
    if (!command)
        return fields;
    const std::u16string text(command);
    size_t dash = text.find(u'-');
    if (dash == std::u16string::npos || text.size() - dash - 1 < 2)
        return fields;
    for (;;) {
        const size_t next = text.find(u'-', dash + 1);
        if (next == std::u16string::npos) {
            const std::u16string last = text.substr(dash + 1);
            // A last piece shorter than two units is dropped, but a piece closed by '-' is kept
            // even when empty: "x-ab-c" gives only "ab", while "x-ab-c-" gives "ab" and "c".
            if (last.size() >= 2)
                fields.push_back(last.substr(0, MAX_TOKEN_CHARS));
            break;
        }
        fields.push_back(text.substr(dash + 1, std::min(next - dash - 1, MAX_TOKEN_CHARS)));
        dash = next;
    }
    return fields;
}

bool DarvicCommand::Parse(const char16_t* command, Call* call)
{
    if (!command || !call)
        return false;
    const std::u16string text(command);
    size_t pos = text.find(u'-');
    if (pos == std::u16string::npos)
        return false;
    ++pos;
    std::u16string* fields[] = { &call->server, &call->account, &call->password, &call->showNumber };
    const size_t limits[] = { MAX_SERVER_CHARS, MAX_ACCOUNT_CHARS, MAX_PASSWORD_CHARS, MAX_TEXT_CHARS };
    for (size_t f = 0; f < 4; ++f) {
        std::u16string value;
        bool closed = false;
        while (pos < text.size()) {
            const char16_t c = text[pos++];
            // A backslash is an escape only before '-' or another backslash and otherwise stays in
            // the value: "a\-b-" yields "a-b", and "a\b-" yields "a\b".
            if (c == u'\\' && pos < text.size() && (text[pos] == u'-' || text[pos] == u'\\')) {
                value += text[pos++];
            } else if (c == u'-') {
                closed = true;
                break;
            } else {
                value += c;
            }
        }
        if (!closed)
            return false;
        *fields[f] = value.substr(0, limits[f]);
    }
    // The number is taken raw, so a '-' or a backslash in it stays.
    call->number = text.substr(pos);
    return call->number.size() <= size_t(MAX_NUMBER_CHARS);
}

} // namespace darvic
