// The simulator's command parser and field cleaner: every command form, and
// input a driver should never get through (bounds, junk, bad numbers).
#include "outside/quillon/quilloncommand.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quillon::Command;
using quillon::CommandKind;

// Each row gives the whole expected result, so a part the command does not use must keep its
// default: 0 for value, the default id, empty texts. A bare "attach" thus parses like "attach 0".
TEST(QuillonCommand, ValidCommandsParseIntoTheirParts)
{
    struct Case
    {
        std::string line;
        CommandKind kind;
        int value;
        // Unit type, cluster id and unit id, in that order. A single number fills only the last:
        // "autofwd 9 bob" gives {0, 0, 9}.
        LOGICGLOBALID id;
        std::string text;
        // The rest of the line after the login, so it may hold spaces. Blanks around it are
        // dropped, inner ones stay.
        std::string text2;
    };
    const LOGICGLOBALID none;
    const Case cases[] = {
        {"attach", CommandKind::Attach, 0, none, "", ""},
        {"attach -5", CommandKind::Attach, -5, none, "", ""},
        {"ring", CommandKind::Ring, 0, none, "", ""},
        {"verify 1 0086123", CommandKind::Verify, 1, none, "0086123", ""},
        {"autofwd 1/2/3", CommandKind::AutoForward, 0, {1, 2, 3}, "", ""},
        {"autofwd 9 bob", CommandKind::AutoForward, 0, {0, 0, 9}, "bob", ""},
        {"autofwd 9 bob  Bob \xe5\xbc\xa0 ", CommandKind::AutoForward, 0, {0, 0, 9}, "bob", "Bob \xe5\xbc\xa0"},
        {"key 10", CommandKind::Key, 10, none, "", ""},
        {"\tkey  3\t", CommandKind::Key, 3, none, "", ""},
        {"hangup", CommandKind::Hangup, 0, none, "", ""},
        {"get AutoForwardContactIn", CommandKind::Get, 0, none, "AutoForwardContactIn", ""},
        {"state", CommandKind::State, 0, none, "", ""},
        {"history", CommandKind::History, 0, none, "", ""},
        {"help", CommandKind::Help, 0, none, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Command cmd;
        std::string error;
        ASSERT_TRUE(quillon::ParseCommand(c.line, &cmd, &error)) << error;
        EXPECT_EQ(cmd.kind, c.kind);
        EXPECT_EQ(cmd.value, c.value);
        EXPECT_TRUE(cmd.id == c.id);
        EXPECT_EQ(cmd.text, c.text);
        EXPECT_EQ(cmd.text2, c.text2);
    }
}

TEST(QuillonCommand, JunkIsRefusedWithAReason)
{
    // Several rows sit just past a limit: 2147483648 is one more than a 32-bit int holds. "key
    // 1\0" is built with its length, 6, so that the NUL belongs to the line; without the length
    // the string would end as the valid "key 1".
    const std::string lines[] = {
        "", "   ", "ATTACH", "attach x", "attach 1 2", "attach 2147483648", "attach +1", "ring 1", "verify",
        "verify 1", "verify one 2", "verify 1 " + std::string(64, '1'), "verify 1 12\x7f", "key", "key 12",
        "key -1", "key 0x1", "key 1 1", "autofwd", "autofwd /1/2", "autofwd 1/2", "autofwd 1/2/3/4",
        "autofwd 1 " + std::string(99, 'a'), "autofwd 1 a " + std::string(201, 'n'), "get", "get a b",
        "get " + std::string(129, 'k'), "state now", std::string("key 1\0", 6), "key\x01 1",
        std::string(quillon::kMaxLineBytes + 1, ' '),
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        Command cmd;
        // A marker that must survive: a refused line leaves the caller's Command as it was.
        cmd.name = "untouched";
        std::string error;
        EXPECT_FALSE(quillon::ParseCommand(line, &cmd, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(cmd.name, "untouched");
    }
}

TEST(QuillonCommand, FieldTextKeepsOneFieldOnOneLine)
{
    EXPECT_EQ(quillon::FieldText("0123"), "0123");
    // Blanks and control characters are replaced one for one, so CR LF becomes two question marks
    // and the length stays the same.
    EXPECT_EQ(quillon::FieldText("a b\r\nc\td\x7f"), "a?b??c?d?");
    EXPECT_EQ(quillon::FieldText("abcdef", 3), "abc");
    // A cut never splits a UTF-8 sequence.
    EXPECT_EQ(quillon::FieldText("a\xe5\xbc\xa0", 2), "a");
    EXPECT_EQ(quillon::FieldText("", 3), "");
}

} // namespace
