// SPDX-License-Identifier: LGPL-2.1-or-later
// Key codes as hosts of the component know them: the virtual-key codes of the desktop platform the
// component's interface comes from (space 0x20, arrows 0x25 to 0x28, keypad plus 0x6B, keypad
// minus 0x6D ...), translated from Qt's keys and back.
#pragma once

#include <Qt>
#include <cstdint>

namespace quavex {

// Virtual-key codes the component itself looks at.
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_ADD = 0x6B;       // numeric-keypad plus
inline constexpr uint16_t VK_SUBTRACT = 0x6D;  // numeric-keypad minus

// The virtual-key code of a Qt key (keypad keys by Qt::KeypadModifier); 0 for keys without one.
uint16_t VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers);

// The Qt key (and whether it is a keypad key) of a virtual-key code; Qt::Key_unknown for codes
// without a Qt key.
struct QtKeyOfVirtualKey {
    int Key = Qt::Key_unknown;
    bool Keypad = false;
};
QtKeyOfVirtualKey QtKeyFromVirtualKey(uint16_t code);

}  // namespace quavex
