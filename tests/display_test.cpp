// Display detection, the copy to the display (snow-free on a plain CGA) and the cursor, as
// calls on the fake PC.
#include "console/display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/screen_buffer.h"
#include "tests/fake_pc.h"

namespace {

using fake_pc::Call;
using fake_pc::pc;

// The calls as "name(arg,arg)" text, so that an order mismatch prints readably.
std::vector<std::string> call_trace() {
    std::vector<std::string> trace;
    for (const Call& call : pc.calls) {
        std::string text = call.name + "(";
        for (size_t i = 0; i < call.args.size(); ++i) {
            char number[16];
            snprintf(number, sizeof number, "%s0x%X", i == 0 ? "" : ",", call.args[i]);
            text += number;
        }
        trace.push_back(text + ")");
    }
    return trace;
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_pc::reset();
        // Every byte different, so that a short, shifted or partial copy shows.
        for (int i = 0; i < kScreenBytes; ++i) {
            screen_buffer[i] = uint8_t(i * 7 + i / 256);
        }
    }

    static void expect_display_holds_the_buffer() {
        EXPECT_EQ(std::memcmp(pc.display, screen_buffer, kScreenBytes), 0);
    }

    // Detects the display with a fresh record, so that only show_screen's calls follow.
    static void detect_then_forget_calls() {
        detect_display();
        pc.calls.clear();
    }
};

TEST_F(DisplayTest, MonochromeUsesSegmentB000WithoutProbeOrRetraceWait) {
    // Bits 4-5 both set, whatever the other bits say; the EGA answer would mean snow.
    for (uint16_t equipment : {uint16_t(0x0030), uint16_t(0xFFFF), uint16_t(0x4031)}) {
        SCOPED_TRACE(testing::Message() << "equipment 0x" << std::hex << equipment);
        fake_pc::reset();
        pc.equipment = equipment;
        pc.ega_bl = 0x10;
        detect_display();
        EXPECT_EQ(display_info.video_segment, 0xB000);
        EXPECT_FALSE(display_info.snow);
        EXPECT_TRUE(fake_pc::calls_named("ega_information").empty());

        pc.calls.clear();
        show_screen();
        EXPECT_EQ(call_trace(), std::vector<std::string>{"copy_to_display(0xB000,0xFA0)"});
        expect_display_holds_the_buffer();
    }
}

TEST_F(DisplayTest, EgaFoundGivesSegmentB800AndAPlainCopy) {
    // Colour modes: bits 4-5 = 00, 01 or 10.
    for (uint16_t equipment :
         {uint16_t(0x0020), uint16_t(0x0010), uint16_t(0x0000), uint16_t(0xFFCF)}) {
        SCOPED_TRACE(testing::Message() << "equipment 0x" << std::hex << equipment);
        fake_pc::reset();
        pc.equipment = equipment;
        pc.ega_bl = 3;
        pc.ega_bh = 0;
        detect_display();
        EXPECT_EQ(display_info.video_segment, 0xB800);
        EXPECT_FALSE(display_info.snow);
        EXPECT_EQ(fake_pc::calls_named("ega_information").size(), 1u);

        pc.calls.clear();
        show_screen();
        show_screen();
        EXPECT_EQ(call_trace(), (std::vector<std::string>{"copy_to_display(0xB800,0xFA0)",
                                                          "copy_to_display(0xB800,0xFA0)"}));
        expect_display_holds_the_buffer();
    }
}

// The probe's answer, BL and BH read as unsigned bytes: an adapter answers BL 0-3 and BH
// 0-1; anything else is a plain CGA, which snows.
TEST_F(DisplayTest, EgaAnswerBoundaries) {
    struct Case {
        uint8_t bl;
        uint8_t bh;
        bool snow;
    };
    const Case cases[] = {
        {0x00, 0x00, false}, {0x03, 0x00, false}, {0x03, 0x01, false}, {0x00, 0x01, false},
        {0x04, 0x00, true},  {0x03, 0x02, true},  {0x10, 0x00, true},  {0x10, 0x01, true},
        {0x80, 0x00, true},  {0xFF, 0x00, true},  {0x00, 0x80, true},  {0x00, 0xFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "BL 0x" << std::hex << int(c.bl) << " BH 0x" << int(c.bh));
        fake_pc::reset();
        pc.equipment = 0x0020;
        pc.ega_bl = c.bl;
        pc.ega_bh = c.bh;
        detect_display();
        EXPECT_EQ(display_info.video_segment, 0xB800);
        EXPECT_EQ(display_info.snow, c.snow);
    }
}

TEST_F(DisplayTest, PlainCgaWaitsForRetraceAndSwitchesdisplay_infoOffAroundEveryCopy) {
    pc.equipment = 0x0020;
    pc.ega_bl = 0x10;  // no EGA: BL comes back as it was asked
    pc.ega_bh = 0x00;
    detect_then_forget_calls();
    ASSERT_EQ(display_info.video_segment, 0xB800);
    ASSERT_TRUE(display_info.snow);

    // First copy: two reads without any bit, then one with every bit but retrace (bit 3),
    // then retrace. Second copy: display-enable alone, then retrace among other bits.
    pc.status_3da = {0x00, 0x00, 0xF7, 0x08, 0x01, 0x09};
    show_screen();
    expect_display_holds_the_buffer();
    screen_buffer[0] ^= 0xFF;
    show_screen();
    expect_display_holds_the_buffer();

    EXPECT_EQ(call_trace(), (std::vector<std::string>{
                                "in(0x3DA,0x0)",
                                "in(0x3DA,0x0)",
                                "in(0x3DA,0xF7)",
                                "in(0x3DA,0x8)",
                                "out(0x3D8,0x25)",
                                "copy_to_display(0xB800,0xFA0)",
                                "out(0x3D8,0x29)",
                                "in(0x3DA,0x1)",
                                "in(0x3DA,0x9)",
                                "out(0x3D8,0x25)",
                                "copy_to_display(0xB800,0xFA0)",
                                "out(0x3D8,0x29)",
                            }));
}

TEST_F(DisplayTest, SetCursorPassesRowAndColumnOfPageZero) {
    struct Case {
        int row;
        int column;
    };
    for (const Case& c : {Case{23, 0}, Case{7, 15}, Case{13, 21}, Case{0, 0}, Case{24, 79}}) {
        SCOPED_TRACE(testing::Message() << c.row << "/" << c.column);
        fake_pc::reset();
        set_cursor(c.row, c.column);
        ASSERT_EQ(pc.calls.size(), 1u);
        EXPECT_EQ(pc.calls[0].name, "set_cursor");
        EXPECT_EQ(pc.calls[0].args, (std::vector<int>{c.row, c.column}));
    }
}

}  // namespace
