// The system-wide hot key's key and modifier mapping, and its null backend.
#include "client/app/globalhotkey.h"

#include <gtest/gtest.h>

namespace {

// Checks how stored key codes become X keysyms and stored modifier bits become X modifier masks,
// then that a hot key without a backend refuses to register.
TEST(GlobalHotkeyTest, KeysOfTheStoredForm)
{
    struct Row
    {
        int key;
        uint32_t keysym;
    };
    // Letters give their lowercase keysym, and 0x70 to 0x87 count up from F1: 0x74 is 4 further,
    // so 0xffbe + 4 = 0xffc2. Lowercase 'x' is 0x78, hence 0xffbe + 8 = 0xffc6 and not a letter.
    // An expected 0 means the key has no mapping.
    const Row rows[] = {
        {'X', 0x78},          {'A', 0x61},          {'0', 0x30},          {'9', 0x39},
        {0x70, 0xffbe},       {0x74, 0xffc2},       {0x87, 0xffd5},       {Qt::Key_F1, 0xffbe},
        {Qt::Key_F5, 0xffc2}, {Qt::Key_Space, 0x20}, {Qt::Key_Escape, 0}, {0, 0},
        {-1, 0},              {'x', 0xffc6}, // the virtual-key code of F9
    };
    for (const Row& row : rows)
        EXPECT_EQ(GlobalHotkey::KeysymOf(row.key), row.keysym) << row.key;
}

TEST(GlobalHotkeyTest, ModifierBits)
{
    EXPECT_EQ(GlobalHotkey::ModifierMaskOf(0), 0);
    EXPECT_EQ(GlobalHotkey::ModifierMaskOf(1), 1 << 3);            // Alt
    EXPECT_EQ(GlobalHotkey::ModifierMaskOf(2), 1 << 2);            // Ctrl
    EXPECT_EQ(GlobalHotkey::ModifierMaskOf(3), (1 << 2) | (1 << 3)); // Ctrl+Alt
    EXPECT_EQ(GlobalHotkey::ModifierMaskOf(4), 1 << 0);            // Shift
    EXPECT_EQ(GlobalHotkey::ModifierMaskOf(8), 1 << 6);            // Super
}

TEST(GlobalHotkeyTest, NullBackendRegistersNothing)
{
    GlobalHotkey hotkey;
    EXPECT_FALSE(hotkey.HasBackend());
    EXPECT_FALSE(hotkey.Register(1000, 3, 'X'));
    EXPECT_FALSE(hotkey.IsRegistered(1000));
    hotkey.Unregister(1000);
}

} // namespace
