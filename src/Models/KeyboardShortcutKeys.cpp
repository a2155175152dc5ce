/*
 * Translates Qt keys and modifiers to and from the stored key code and modifier mask through two
 * fixed tables, each used in both directions. Key lookups scan the key table linearly and return
 * the first match; each code and each Qt key appears in it once. The modifier conversions test or
 * set one bit per row of the modifier table, so mask bits outside those rows are lost on the way
 * back. shortcut() joins the two for the recorder.
 */
#include "KeyboardShortcutKeys.h"

#include <array>
#include <utility>

namespace {

// Virtual key codes of the home platform's ANSI keyboard, by the key they carry.
constexpr std::array<std::pair<int, Qt::Key>, 76> keyTable{{
        {0x00, Qt::Key_A},      {0x01, Qt::Key_S},         {0x02, Qt::Key_D},
        {0x03, Qt::Key_F},      {0x04, Qt::Key_H},         {0x05, Qt::Key_G},
        {0x06, Qt::Key_Z},      {0x07, Qt::Key_X},         {0x08, Qt::Key_C},
        {0x09, Qt::Key_V},      {0x0B, Qt::Key_B},         {0x0C, Qt::Key_Q},
        {0x0D, Qt::Key_W},      {0x0E, Qt::Key_E},         {0x0F, Qt::Key_R},
        {0x10, Qt::Key_Y},      {0x11, Qt::Key_T},         {0x12, Qt::Key_1},
        {0x13, Qt::Key_2},      {0x14, Qt::Key_3},         {0x15, Qt::Key_4},
        {0x16, Qt::Key_6},      {0x17, Qt::Key_5},         {0x18, Qt::Key_Equal},
        {0x19, Qt::Key_9},      {0x1A, Qt::Key_7},         {0x1B, Qt::Key_Minus},
        {0x1C, Qt::Key_8},      {0x1D, Qt::Key_0},         {0x1E, Qt::Key_BracketRight},
        {0x1F, Qt::Key_O},      {0x20, Qt::Key_U},         {0x21, Qt::Key_BracketLeft},
        {0x22, Qt::Key_I},      {0x23, Qt::Key_P},         {0x24, Qt::Key_Return},
        {0x25, Qt::Key_L},      {0x26, Qt::Key_J},         {0x27, Qt::Key_Apostrophe},
        {0x28, Qt::Key_K},      {0x29, Qt::Key_Semicolon}, {0x2A, Qt::Key_Backslash},
        {0x2B, Qt::Key_Comma},  {0x2C, Qt::Key_Slash},     {0x2D, Qt::Key_N},
        {0x2E, Qt::Key_M},      {0x2F, Qt::Key_Period},    {0x30, Qt::Key_Tab},
        {0x31, Qt::Key_Space},  {0x32, Qt::Key_QuoteLeft}, {0x33, Qt::Key_Backspace},
        {0x35, Qt::Key_Escape}, {0x60, Qt::Key_F5},        {0x61, Qt::Key_F6},
        {0x62, Qt::Key_F7},     {0x63, Qt::Key_F3},        {0x64, Qt::Key_F8},
        {0x65, Qt::Key_F9},     {0x67, Qt::Key_F11},       {0x69, Qt::Key_F13},
        {0x6B, Qt::Key_F14},    {0x6D, Qt::Key_F10},       {0x6F, Qt::Key_F12},
        {0x71, Qt::Key_F15},    {0x73, Qt::Key_Home},      {0x74, Qt::Key_PageUp},
        {0x75, Qt::Key_Delete}, {0x76, Qt::Key_F4},        {0x77, Qt::Key_End},
        {0x78, Qt::Key_F2},     {0x79, Qt::Key_PageDown},  {0x7A, Qt::Key_F1},
        {0x7B, Qt::Key_Left},   {0x7C, Qt::Key_Right},     {0x7D, Qt::Key_Down},
        {0x7E, Qt::Key_Up},
}};

// Each row pairs one bit of the stored mask with one Qt modifier; the conversions below recognise
// no other bits.
constexpr std::array<std::pair<int, Qt::KeyboardModifier>, 4> modifierTable{{
        {KeyboardShortcut::commandModifier, Qt::ControlModifier},
        {KeyboardShortcut::shiftModifier, Qt::ShiftModifier},
        {KeyboardShortcut::optionModifier, Qt::AltModifier},
        {KeyboardShortcut::controlModifier, Qt::MetaModifier},
}};

} // namespace

namespace KeyboardShortcutKeys {

std::optional<int> carbonKeyCode(Qt::Key key)
{
    // A key without a row, such as Qt::Key_F16 or a bare Qt::Key_Shift, yields none.
    for (const auto &[code, qtKey] : keyTable) {
        if (qtKey == key)
            return code;
    }
    return std::nullopt;
}

std::optional<Qt::Key> qtKey(int carbonKeyCode)
{
    // A code without a row, such as 0x0A or 0x34, yields none.
    for (const auto &[code, key] : keyTable) {
        if (code == carbonKeyCode)
            return key;
    }
    return std::nullopt;
}

int carbonModifiers(Qt::KeyboardModifiers modifiers)
{
    // For example, Qt Shift+Control sets 0x0200 | 0x0100 = 0x0300, which is Shift plus Command in
    // the stored mask.
    int mask = 0;
    for (const auto &[bit, modifier] : modifierTable) {
        if (modifiers.testFlag(modifier))
            mask |= bit;
    }
    return mask;
}

Qt::KeyboardModifiers qtModifiers(int carbonModifiers)
{
    Qt::KeyboardModifiers modifiers;
    for (const auto &[bit, modifier] : modifierTable) {
        // Unknown bits are skipped: 0x1201 gives Meta+Shift, and the 0x0001 bit is dropped.
        if (carbonModifiers & bit)
            modifiers |= modifier;
    }
    return modifiers;
}

std::optional<KeyboardShortcut> shortcut(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    const auto code = carbonKeyCode(key);
    // A key that has no code cannot be stored, whatever its modifiers.
    if (!code)
        return std::nullopt;
    return KeyboardShortcut{*code, carbonModifiers(modifiers)};
}

} // namespace KeyboardShortcutKeys
