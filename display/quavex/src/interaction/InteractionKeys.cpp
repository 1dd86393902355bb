// SPDX-License-Identifier: LGPL-2.1-or-later
#include "interaction/InteractionKeys.h"

#include <array>

namespace quavex {

namespace {

struct KeyEntry {
    int Key;
    bool Keypad;  // only with Qt::KeypadModifier
    uint16_t Code;
};

// Keys with fixed codes. The first entry of a code is the key it translates back to. Shifted
// punctuation maps to the code of its key on a US layout, as the platform's codes name keys, not
// characters.
constexpr std::array kKeys = std::to_array<KeyEntry>({
    // Numeric keypad (with Num Lock on).
    {Qt::Key_0, true, 0x60}, {Qt::Key_1, true, 0x61}, {Qt::Key_2, true, 0x62}, {Qt::Key_3, true, 0x63},
    {Qt::Key_4, true, 0x64}, {Qt::Key_5, true, 0x65}, {Qt::Key_6, true, 0x66}, {Qt::Key_7, true, 0x67},
    {Qt::Key_8, true, 0x68}, {Qt::Key_9, true, 0x69}, {Qt::Key_Asterisk, true, 0x6A}, {Qt::Key_Plus, true, 0x6B},
    {Qt::Key_Minus, true, 0x6D}, {Qt::Key_Period, true, 0x6E}, {Qt::Key_Comma, true, 0x6E},
    {Qt::Key_Slash, true, 0x6F},
    // Control and navigation keys.
    {Qt::Key_Backspace, false, 0x08}, {Qt::Key_Tab, false, 0x09}, {Qt::Key_Backtab, false, 0x09},
    {Qt::Key_Clear, false, 0x0C}, {Qt::Key_Return, false, 0x0D}, {Qt::Key_Enter, false, 0x0D},
    {Qt::Key_Shift, false, 0x10}, {Qt::Key_Control, false, 0x11}, {Qt::Key_Alt, false, 0x12},
    {Qt::Key_Pause, false, 0x13}, {Qt::Key_CapsLock, false, 0x14}, {Qt::Key_Escape, false, 0x1B},
    {Qt::Key_Space, false, 0x20}, {Qt::Key_PageUp, false, 0x21}, {Qt::Key_PageDown, false, 0x22},
    {Qt::Key_End, false, 0x23}, {Qt::Key_Home, false, 0x24}, {Qt::Key_Left, false, 0x25},
    {Qt::Key_Up, false, 0x26}, {Qt::Key_Right, false, 0x27}, {Qt::Key_Down, false, 0x28},
    {Qt::Key_Select, false, 0x29}, {Qt::Key_Printer, false, 0x2A}, {Qt::Key_Execute, false, 0x2B},
    {Qt::Key_Print, false, 0x2C}, {Qt::Key_Insert, false, 0x2D}, {Qt::Key_Delete, false, 0x2E},
    {Qt::Key_Help, false, 0x2F}, {Qt::Key_Meta, false, 0x5B}, {Qt::Key_Menu, false, 0x5D},
    {Qt::Key_Sleep, false, 0x5F}, {Qt::Key_NumLock, false, 0x90}, {Qt::Key_ScrollLock, false, 0x91},
    // Media keys.
    {Qt::Key_VolumeMute, false, 0xAD}, {Qt::Key_VolumeDown, false, 0xAE}, {Qt::Key_VolumeUp, false, 0xAF},
    {Qt::Key_MediaNext, false, 0xB0}, {Qt::Key_MediaPrevious, false, 0xB1}, {Qt::Key_MediaStop, false, 0xB2},
    {Qt::Key_MediaTogglePlayPause, false, 0xB3}, {Qt::Key_MediaPlay, false, 0xB3},
    // Punctuation keys of the main block.
    {Qt::Key_Semicolon, false, 0xBA}, {Qt::Key_Colon, false, 0xBA}, {Qt::Key_Equal, false, 0xBB},
    {Qt::Key_Plus, false, 0xBB}, {Qt::Key_Comma, false, 0xBC}, {Qt::Key_Less, false, 0xBC},
    {Qt::Key_Minus, false, 0xBD}, {Qt::Key_Underscore, false, 0xBD}, {Qt::Key_Period, false, 0xBE},
    {Qt::Key_Greater, false, 0xBE}, {Qt::Key_Slash, false, 0xBF}, {Qt::Key_Question, false, 0xBF},
    {Qt::Key_QuoteLeft, false, 0xC0}, {Qt::Key_AsciiTilde, false, 0xC0}, {Qt::Key_BracketLeft, false, 0xDB},
    {Qt::Key_BraceLeft, false, 0xDB}, {Qt::Key_Backslash, false, 0xDC}, {Qt::Key_Bar, false, 0xDC},
    {Qt::Key_BracketRight, false, 0xDD}, {Qt::Key_BraceRight, false, 0xDD}, {Qt::Key_Apostrophe, false, 0xDE},
    {Qt::Key_QuoteDbl, false, 0xDE},
    // Shifted digits of the main block.
    {Qt::Key_ParenRight, false, 0x30}, {Qt::Key_Exclam, false, 0x31}, {Qt::Key_At, false, 0x32},
    {Qt::Key_NumberSign, false, 0x33}, {Qt::Key_Dollar, false, 0x34}, {Qt::Key_Percent, false, 0x35},
    {Qt::Key_AsciiCircum, false, 0x36}, {Qt::Key_Ampersand, false, 0x37}, {Qt::Key_Asterisk, false, 0x38},
    {Qt::Key_ParenLeft, false, 0x39},
});

}  // namespace

uint16_t VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (keypad)
        for (const KeyEntry& e : kKeys)
            if (e.Keypad && e.Key == key) return e.Code;
    // Keypad keys without a keypad code of their own (Enter, the arrows with Num Lock off ...)
    // have the code of the main key.
    for (const KeyEntry& e : kKeys)
        if (!e.Keypad && e.Key == key) return e.Code;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>(0x30 + (key - Qt::Key_0));
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>(0x41 + (key - Qt::Key_A));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(0x70 + (key - Qt::Key_F1));
    return 0;
}

QtKeyOfVirtualKey QtKeyFromVirtualKey(uint16_t code) {
    if (code >= 0x30 && code <= 0x39) return {Qt::Key_0 + (code - 0x30), false};
    if (code >= 0x41 && code <= 0x5A) return {Qt::Key_A + (code - 0x41), false};
    if (code >= 0x70 && code <= 0x87) return {Qt::Key_F1 + (code - 0x70), false};
    for (const KeyEntry& e : kKeys)
        if (e.Code == code) return {e.Key, e.Keypad};
    return {};
}

}  // namespace quavex
