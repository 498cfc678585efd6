// The table of remappable key actions of the flight program and the fixed
// codes of the modifier keys. Shared by the game program and the launcher,
// so it depends on nothing else.
#include "enhanced/key_actions.h"

// Order matters: the remapping releases and presses modifiers in this order.
const key_modifier key_modifiers[KEY_MODIFIER_COUNT] = {
    {KEY_SHIFT, 0x2A, 0x36},
    {KEY_CTRL, 0x1D, 0x11D},
    {KEY_ALT, 0x38, 0x138},
};

// id, default key, code sent to the flight program. The order is also the
// order of the launcher's table and of the items it writes; where two
// actions share a key, the earlier row wins.
const key_action key_actions[KEY_ACTION_COUNT] = {
    {"stick_forward", 0x148, 0x148},   // cursor Up
    {"stick_back", 0x150, 0x150},      // cursor Down
    {"stick_left", 0x14B, 0x14B},      // cursor Left
    {"stick_right", 0x14D, 0x14D},     // cursor Right
    {"rudder_left", 0x33, 0x33},       // comma
    {"rudder_right", 0x34, 0x34},      // full stop
    {"throttle_down", 0x0C, 0x0C},     // minus
    {"throttle_up", 0x0D, 0x0D},       // equals
    {"throttle_full", 0x37, 0x37},     // keypad star
    // The flight program maps the codes 56h and 55h to its two flap
    // commands, so each flap action answers a single key without Shift.
    {"flaps_down", 0x21, 0x56},        // F
    {"flaps_up", 0x1021, 0x55},        // Shift+F
    {"gear", 0x26, 0x26},              // L
    {"dive_brakes", 0x30, 0x30},       // B
    {"wheel_brakes", 0x11, 0x11},      // W
    {"autopilot", 0x1E, 0x1E},         // A
    {"guns", 0x39, 0x39},              // Space
    {"bombs", 0x0E, 0x0E},             // Backspace
    {"rockets", 0x13, 0x13},           // R
    {"weapon_station", 0x22, 0x22},    // G
    {"drop_tanks", 0x20, 0x20},        // D
    {"unjam", 0x16, 0x16},             // U
    {"bail_out", 0x2030, 0x2030},      // Ctrl+B
    {"radio", 0x1F, 0x1F},             // S
    {"chase_view", 0x41, 0x41},        // F7
    {"weapon_camera", 0x42, 0x42},     // F8
    {"zoom_out", 0x1A, 0x1A},          // left bracket
    {"zoom_in", 0x1B, 0x1B},           // right bracket
    {"map", 0x32, 0x32},               // M
    {"pause", 0x19, 0x19},             // P
    {"preferences", 0x44, 0x44},       // F10
    {"realism", 0x4013, 0x4013},       // Alt+R
    {"sound", 0x401F, 0x401F},         // Alt+S
    {"joystick", 0x4024, 0x4024},      // Alt+J
    {"mouse", 0x4020, 0x4020},         // Alt+D
    {"quit", 0x4010, 0x4010},          // Alt+Q
    // Enhanced view only: advances the wire mode, never reaches the game.
    {"wireframes", 0x6022, KEY_SEND_WIRE},  // Ctrl+Alt+G
};
