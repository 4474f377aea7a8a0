// Finding the display adapter, the copy of the screen buffer to it, and the cursor.
#include "console/display.h"

#include "console/pc.h"
#include "console/screen_buffer.h"

DisplayInfo display_info = {kColourSegment, false};

namespace {

// Equipment list bits 4-5: initial video mode; both set means 80x25 monochrome.
const uint16_t kInitialVideoModeBits = 0x0030;

// An EGA or later answers the information call with a memory-size code of 0-3 and a
// colour/mono flag of 0-1; without one BL keeps 0x10.
const uint8_t kLargestEgaMemoryCode = 3;
const uint8_t kLargestEgaMonoFlag = 1;

// The CGA's mode-control register (its status register is in console/pc.h).
const uint16_t kCgaModeControlPort = 0x3D8;
// 80x25 text, colour burst off, blink, display disabled.
const uint8_t kCgaModeDisplayOff = 0x25;
// 80x25 text, colour burst on, display enabled, blink.
const uint8_t kCgaModeDisplayOn = 0x29;

}  // namespace

void detect_display() {
    if ((pc_equipment_list() & kInitialVideoModeBits) == kInitialVideoModeBits) {
        display_info.video_segment = kMonochromeSegment;
        display_info.snow = false;
        return;
    }
    display_info.video_segment = kColourSegment;
    const PcEgaInformation ega = pc_ega_information();
    const bool ega_present = ega.bl <= kLargestEgaMemoryCode && ega.bh <= kLargestEgaMonoFlag;
    display_info.snow = !ega_present;
}

void show_screen() {
    if (!display_info.snow) {
        pc_copy_to_display(display_info.video_segment, screen_buffer, kScreenBytes);
        return;
    }
    while ((pc_in(kCgaStatusPort) & kVerticalRetraceBit) == 0) {
    }
    pc_out(kCgaModeControlPort, kCgaModeDisplayOff);
    pc_copy_to_display(display_info.video_segment, screen_buffer, kScreenBytes);
    pc_out(kCgaModeControlPort, kCgaModeDisplayOn);
}

void set_cursor(int row, int column) {
    pc_set_cursor(uint8_t(row), uint8_t(column));
}
