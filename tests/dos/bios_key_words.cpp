// Prints what the Linux build's key translation gives, for comparison with DOSBox's BIOS.
//
// Reads lines "SCAN SHIFT" (hexadecimal: the PC scan code of the key pressed and the
// shift-state byte while it is read) and prints for each the int 16h AH=00h key word that
// bios_key_word returns, as four hexadecimal digits (0000: no key).
#include <cstdio>

#include "console/pc_keyboard.h"

int main() {
    unsigned scan = 0;
    unsigned shift = 0;
    while (std::scanf("%x %x", &scan, &shift) == 2) {
        std::printf("%04X\n", bios_key_word(uint8_t(scan), uint8_t(shift)));
    }
    return 0;
}
