#pragma once

namespace Vantry::GUI::Keys {

// Key codes of key events.
enum EVirtualKey : int
{
    kCharacter = 0, // a key that produces text
    kEnter = 1,
    kSpace = 2,
    kTab = 3,
    kEsc = 4,
    kShift = 5,
    kAlt = 6,
    kCmd = 7,
    kCtrl = 8,
    kArrowUp = 9,
    kArrowDown = 10,
    kArrowLeft = 11,
    kArrowRight = 12,
    kPgUp = 13,
    kPgDn = 14,
    kInsert = 15,
    kDelete = 16, // forward delete
    kBackspace = 17,
    kF1 = 18,
    kF20 = 37,
    kUnknown = 38
};

// The names of the codes 0 to 38, separated by ';', in code order.
inline constexpr const char* kKeyNames =
    "character;Enter;Space;Tab;Esc;Shift;Alt;Cmd;Ctrl;ArrowUp;ArrowDown;ArrowLeft;ArrowRight;PgUp;PgDn;Insert;"
    "Delete;Backspace;F1;F2;F3;F4;F5;F6;F7;F8;F9;F10;F11;F12;F13;F14;F15;F16;F17;F18;F19;F20;unknown";

} // namespace Vantry::GUI::Keys
