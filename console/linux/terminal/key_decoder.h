// Terminal input bytes to key events: the kitty keyboard protocol's forms and the legacy
// forms of xterm-like terminals, tmux and the Linux console. Pure functions, no I/O.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "console/linux/terminal/keyboard_layout.h"
#include "console/scan_codes.h"

// The byte that starts escape sequences, and the Esc key's.
constexpr uint8_t kEscape = 0x1B;

// Modifier bits of a key event, numbered as the kitty keyboard protocol numbers them
// (its modifier field less one; xterm's field uses the same low three bits).
constexpr uint8_t kModShift = 0x01;
constexpr uint8_t kModAlt = 0x02;
constexpr uint8_t kModCtrl = 0x04;
constexpr uint8_t kModCapsLock = 0x40;
constexpr uint8_t kModNumLock = 0x80;

// Keys are named by the PC keyboard's scan code of the key at that place (1-88, in
// console/scan_codes.h; the keypad's cursor keys and the separate ones share their code, as
// the BIOS reads them), plus these keys that have no code of their own.
constexpr uint8_t kKeyNone = 0;  // a key the PC keyboard does not have
constexpr uint8_t kKeyPrintScreen = 0xB7;
constexpr uint8_t kKeyPause = 0xC5;

enum class KeyAction : uint8_t { kPress, kRepeat, kRelease };

struct KeyEvent {
    uint8_t key;        // scan code 1-88 or one of the kKey values above
    uint8_t modifiers;  // kMod bits; lock bits only where the terminal reports them
    KeyAction action;
};

struct DecodedInput {
    // Bytes used, from the start. 0: the bytes begin a sequence that is not complete yet.
    size_t length;
    // False for bytes that are no key: terminal replies, keys the decoder does not know.
    bool has_event;
    KeyEvent event;
};

// Decodes the first key (or other sequence) of `bytes`, `length` >= 1. With `complete`
// false, a prefix that more bytes could extend is left alone (length 0); with it true (no
// more bytes came within the Esc delay) the prefix is decoded as far as it goes: a lone
// ESC is the Esc key, ESC and a key is Alt with that key, ESC ESC is Alt+Esc (a third ESC
// starts the next key). Reads no byte past `length`; takes time linear in the bytes it
// looks at, and never more than one sequence's worth of them.
// Characters are the keys that type them on `layout`: its own characters at their places
// there, other ASCII characters at their US places; a kitty key event's base-layout key, where
// the terminal sends one, is the key's place whatever the layout.
DecodedInput decode_key(const uint8_t* bytes, size_t length, bool complete,
                        const KeyboardLayout& layout = kUsLayout);

// Most bytes kept waiting to be decoded. More than that is a flood, not typing.
constexpr size_t kPendingInputLimit = 4096;

// How many bytes at the start of the input waiting to be decoded are dropped as noise: none
// up to kPendingInputLimit; past it, everything before the last ESC, or everything when no
// ESC is there or the sequence from the last ESC on is itself longer than the limit.
size_t input_noise_length(const uint8_t* bytes, size_t length);
