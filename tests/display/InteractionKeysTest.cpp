// SPDX-License-Identifier: LGPL-2.1-or-later
// Qt keys to the virtual-key codes hosts know, and back.
#include <gtest/gtest.h>

#include "interaction/InteractionKeys.h"

using namespace quavex;

namespace {

// Keypad is part of the input because Qt gives the same key value for both places: Key_5 is 0x35
// in the digit row and 0x65 on the keypad.
struct KeyCase {
    int Key;
    bool Keypad;
    uint16_t Code;
};

// Some keys share a code: Left is 0x25 on and off the keypad, Return and Enter are both 0x0D, and
// the exclamation mark gives 0x31, the code of the 1 key. A key with no code gives 0.
TEST(InteractionKeys, QtKeysGiveTheirVirtualKeyCodes) {
    const KeyCase cases[] = {
        {Qt::Key_Space, false, 0x20},  {Qt::Key_Plus, true, 0x6B},     {Qt::Key_Minus, true, 0x6D},
        {Qt::Key_Plus, false, 0xBB},   {Qt::Key_Minus, false, 0xBD},   {Qt::Key_Left, false, 0x25},
        {Qt::Key_Up, false, 0x26},     {Qt::Key_Right, false, 0x27},   {Qt::Key_Down, false, 0x28},
        {Qt::Key_Left, true, 0x25},    {Qt::Key_5, true, 0x65},        {Qt::Key_5, false, 0x35},
        {Qt::Key_A, false, 0x41},      {Qt::Key_Z, false, 0x5A},       {Qt::Key_F1, false, 0x70},
        {Qt::Key_F12, false, 0x7B},    {Qt::Key_Return, false, 0x0D},  {Qt::Key_Enter, true, 0x0D},
        {Qt::Key_Escape, false, 0x1B}, {Qt::Key_Delete, false, 0x2E},  {Qt::Key_Home, false, 0x24},
        {Qt::Key_PageDown, false, 0x22}, {Qt::Key_Asterisk, true, 0x6A}, {Qt::Key_Slash, true, 0x6F},
        {Qt::Key_Period, true, 0x6E},  {Qt::Key_Exclam, false, 0x31},  {Qt::Key_unknown, false, 0},
    };
    for (const KeyCase& c : cases) {
        const Qt::KeyboardModifiers modifiers = c.Keypad ? Qt::KeypadModifier : Qt::NoModifier;
        EXPECT_EQ(VirtualKeyFromQt(c.Key, modifiers), c.Code) << std::hex << c.Key << " keypad " << c.Keypad;
    }
}

// Goes from code to key to code, since keys that share a code could not be recovered the other
// way. The Keypad flag must come back too: 0x6B and 0xBB are both Key_Plus and differ only in it.
TEST(InteractionKeys, CodesTranslateBackToTheirKeys) {
    for (uint16_t code : {0x20, 0x25, 0x27, 0x41, 0x6B, 0x6D, 0x70, 0x0D, 0x30, 0x39, 0x60, 0xBB}) {
        const QtKeyOfVirtualKey key = QtKeyFromVirtualKey(code);
        ASSERT_NE(key.Key, Qt::Key_unknown) << code;
        EXPECT_EQ(VirtualKeyFromQt(key.Key, key.Keypad ? Qt::KeypadModifier : Qt::NoModifier), code) << code;
    }
    EXPECT_EQ(QtKeyFromVirtualKey(0).Key, Qt::Key_unknown);
    EXPECT_EQ(QtKeyFromVirtualKey(0xFF).Key, Qt::Key_unknown);
}

}  // namespace
