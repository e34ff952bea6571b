/*
 * Parses one text line of the simulator's control protocol into a Command, and cleans text for use
 * as a field in a line. ParseCommand checks the whole line first, splits off the command name,
 * then takes as many words as that command allows and validates each. The words are views into the
 * caller's line, and only accepted values are copied into the Command. Failures return false with
 * a reason through Fail.
 */
#include "outside/quillon/quilloncommand.h"

#include <charconv>
#include <vector>

namespace quillon {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits off at most `count` words; the rest of the line (blanks around it
// trimmed) is left in *rest.
std::vector<std::string_view> Words(std::string_view line, size_t count, std::string_view* rest)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (words.size() < count) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        size_t end = i;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
        // A view, not a copy, so the words are valid only as long as the caller's line. None is
        // ever empty.
        words.push_back(line.substr(i, end - i));
        i = end;
    }
    // Only the outer blanks go: with count 2, "5 ann  Ann  Lee " gives "5", "ann" and the rest
    // "Ann  Lee", inner blanks kept.
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    size_t end = line.size();
    while (end > i && IsBlank(line[end - 1]))
        --end;
    *rest = line.substr(i, end - i);
    return words;
}

bool ToInt(std::string_view text, int* value)
{
    if (text.empty())
        return false;
    const char* first = text.data();
    if (*first == '+')
        return false;
    auto [ptr, ec] = std::from_chars(first, first + text.size(), *value);
    // The whole text must be used up, so "12a" fails at the "a"; a value too large for an int
    // fails through ec. "-5" is accepted, so callers check the range themselves.
    return ec == std::errc() && ptr == first + text.size();
}

bool IsPrintableAscii(std::string_view text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Refuses the space and every byte from 0x7f up, so UTF-8 text beyond ASCII fails.
        if (u <= 0x20 || u >= 0x7f)
            return false;
    }
    return true;
}

bool ParseGlobalId(std::string_view text, LOGICGLOBALID* id)
{
    const size_t first = text.find('/');
    // A bare "7" sets the unit and leaves the other parts at their defaults, while "1/2/7" sets
    // all three. "1/2" is refused, and so is "1/2/3/4", whose last part "3/4" is no number.
    if (first == std::string_view::npos) {
        *id = LOGICGLOBALID();
        return ToInt(text, &id->nUnitID);
    }
    const size_t second = text.find('/', first + 1);
    if (second == std::string_view::npos)
        return false;
    return ToInt(text.substr(0, first), &id->nUnitType)
        && ToInt(text.substr(first + 1, second - first - 1), &id->nClusterId)
        && ToInt(text.substr(second + 1), &id->nUnitID);
}

bool Fail(std::string* error, std::string why)
{
    // Callers may pass null when they don't want the reason.
    if (error)
        *error = std::move(why);
    return false;
}

} // namespace

bool ParseCommand(std::string_view line, Command* out, std::string* error)
{
    if (line.size() > size_t(kMaxLineBytes))
        return Fail(error, "line too long");
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        // Tabs pass as blanks and bytes from 0x80 up pass for UTF-8 nicknames, but a line ending
        // is refused, so the caller must strip it first.
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return Fail(error, "control character in the line");
    }
    std::string_view rest;
    auto head = Words(line, 1, &rest);
    if (head.empty())
        return Fail(error, "empty line");
    // Filled in locally and moved to *out only at the end, so a refused line leaves the caller's
    // Command untouched.
    Command cmd;
    cmd.name = std::string(head[0]);
    const std::string_view name = head[0];
    std::string_view tail;
    // Commands without free text take their words and nothing more.
    auto exact = [&](size_t count, std::vector<std::string_view>* args) {
        *args = Words(rest, count, &tail);
        // Text left over means too many words: "attach 1 2" leaves "2" and is refused. Too few
        // words still pass, so callers check args.size() where a word is required.
        return tail.empty();
    };
    std::vector<std::string_view> args;
    if (name == "attach") {
        cmd.kind = CommandKind::Attach;
        if (!exact(1, &args))
            return Fail(error, "usage: attach [result]");
        if (!args.empty() && !ToInt(args[0], &cmd.value))
            return Fail(error, "attach: the result is not a number");
    } else if (name == "ring" || name == "hangup" || name == "state" || name == "history" || name == "help") {
        cmd.kind = name == "ring"      ? CommandKind::Ring
                 : name == "hangup"    ? CommandKind::Hangup
                 : name == "state"     ? CommandKind::State
                 : name == "history"   ? CommandKind::History
                                       : CommandKind::Help;
        if (!rest.empty())
            return Fail(error, cmd.name + ": takes no arguments");
    } else if (name == "verify") {
        cmd.kind = CommandKind::Verify;
        if (!exact(2, &args) || args.size() != 2)
            return Fail(error, "usage: verify <mode> <number>");
        if (!ToInt(args[0], &cmd.value))
            return Fail(error, "verify: the mode is not a number");
        if (args[1].size() > size_t(kMaxNumberChars) || !IsPrintableAscii(args[1]))
            return Fail(error, "verify: the number must be 1 to 63 printable characters");
        cmd.text = std::string(args[1]);
    } else if (name == "key") {
        cmd.kind = CommandKind::Key;
        // The order matters: the size is checked before args[0] is read, and the number is parsed
        // before its range is tested.
        if (!exact(1, &args) || args.size() != 1 || !ToInt(args[0], &cmd.value) || cmd.value < 0 || cmd.value > 11)
            return Fail(error, "usage: key <0..11> (10 star, 11 hash)");
    } else if (name == "get") {
        cmd.kind = CommandKind::Get;
        if (!exact(1, &args) || args.size() != 1)
            return Fail(error, "usage: get <key>");
        if (args[0].size() > size_t(kMaxKeyChars) || !IsPrintableAscii(args[0]))
            return Fail(error, "get: the key must be 1 to 128 printable characters");
        cmd.text = std::string(args[0]);
    } else if (name == "autofwd") {
        cmd.kind = CommandKind::AutoForward;
        // Doesn't use exact, because whatever follows the login id is the nickname, which may
        // contain blanks.
        args = Words(rest, 2, &tail);
        if (args.empty() || !ParseGlobalId(args[0], &cmd.id))
            return Fail(error, "usage: autofwd <unit|type/cluster/unit> [login id [nickname]]");
        if (args.size() > 1) {
            if (args[1].size() >= size_t(LOGIN_ID_LEN) || !IsPrintableAscii(args[1]))
                return Fail(error, "autofwd: the login id must be 1 to 98 printable characters");
            cmd.text = std::string(args[1]);
        }
        // The size is in bytes, and a UTF-8 character takes up to four, so NICKNAME_LEN - 1
        // characters always fit.
        if (tail.size() > size_t(4 * (NICKNAME_LEN - 1)))
            return Fail(error, "autofwd: the nickname is too long");
        cmd.text2 = std::string(tail);
    } else {
        return Fail(error, "unknown command (try help)");
    }
    *out = std::move(cmd);
    return true;
}

std::string FieldText(std::string_view text, size_t limit)
{
    if (text.size() > limit) {
        // Steps back while the first dropped byte is a continuation byte. With limit 2, "aé" (61
        // C3 A9) would be cut before A9, so the cut moves to 1 and leaves "a".
        size_t cut = limit;
        // Never split a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text = text.substr(0, cut);
    }
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        // Blanks are replaced too, so the result stays a single word in a line; bytes from 0x80 up
        // are kept.
        if (u <= 0x20 || u == 0x7f)
            c = '?';
    }
    return out;
}

const char* HelpText()
{
    // Kept by hand in step with the names and arguments ParseCommand accepts; eboxctl prints it in
    // its usage text.
    return "attach [result] | ring | verify <mode> <number> | autofwd <unit|type/cluster/unit> [login id "
           "[nickname]] | key <0..11> | hangup | get <key> | state | history | help";
}

} // namespace quillon
