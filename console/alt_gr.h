// AltGr, the right Alt key on the layouts that give it a level of its own, as the key sources
// report it: Windows (Windows Terminal's records, the Windows console, the browsers there)
// as right Alt with a left Ctrl of its own making, a browser as the AltGraph state with or
// without Alt and Ctrl. The PC has no AltGr: the key is its right Alt, and a Ctrl that only
// comes with it is no key held. One rule for every source that reports AltGr.
#pragma once

#include <stdint.h>

// The key event modifiers (console/key_event.h's kMod bits) for what a source reports:
// `modifiers` as it reports them, `alt_gr` where it reports AltGr held, `other_ctrl` where it
// reports a Ctrl held besides the one AltGr brings (a right Ctrl; false where it cannot tell
// the Ctrl keys apart). With AltGr, Alt is on and Ctrl only with `other_ctrl`.
uint8_t modifiers_with_alt_gr(uint8_t modifiers, bool alt_gr, bool other_ctrl);
