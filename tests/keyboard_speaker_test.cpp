// Keys, the shift mask and the speaker's tones, as calls on the fake PC.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/speaker.h"
#include "tests/fake_pc.h"

namespace {

using fake_pc::Call;
using fake_pc::pc;

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { fake_pc::reset(); }
};

TEST_F(KeyboardTest, WaitKeyDiscardsTypeAheadAndReturnsTheNextKeyPressed) {
    fake_pc::type_ahead(30);  // A
    fake_pc::type_ahead(1);   // Esc
    fake_pc::type_ahead(0);   // a waiting key word of 0 is a key too
    fake_pc::press(68);       // F10, pressed once the program waits
    EXPECT_EQ(wait_key(), 68);
    EXPECT_FALSE(pc.ran_out_of_keys);
    EXPECT_TRUE(pc.waiting.empty());
    EXPECT_EQ(fake_pc::calls_named("read_key").size(), 4u);
    // The last look found nothing waiting before the blocking read.
    const std::vector<Call> looks = fake_pc::calls_named("key_waiting");
    ASSERT_EQ(looks.size(), 4u);
    EXPECT_EQ(looks.back().args, std::vector<int>{0});
}

TEST_F(KeyboardTest, WaitKeyWithNothingTypedAheadReadsOnce) {
    fake_pc::press(20, 0x08);
    EXPECT_EQ(wait_key(), 20);
    EXPECT_EQ(fake_pc::calls_named("read_key").size(), 1u);
}

TEST_F(KeyboardTest, ScanCodeIsTheHighByteZeroExtendedWhateverTheCharacter) {
    struct Case {
        uint16_t word;
        uint16_t scan;
    };
    for (const Case& c : {Case{0x1474, 20}, Case{0xFF00, 255}, Case{0x5D00, 93}, Case{0x7800, 120},
                          Case{0x00FF, 0}}) {
        SCOPED_TRACE(testing::Message() << "key word 0x" << std::hex << c.word);
        fake_pc::reset();
        pc.future.push_back(fake_pc::Key{c.word, 0});
        EXPECT_EQ(wait_key(), c.scan);
    }
}

TEST_F(KeyboardTest, ShiftMaskDropsTheInsertBitOnly) {
    struct Case {
        uint8_t shift_byte;
        uint16_t mask;
    };
    const Case cases[] = {{0x00, 0x00}, {0x80, 0x00}, {0xA0, 0x20}, {0x20, 0x20},
                          {0x08, 0x08}, {0x0C, 0x0C}, {0x7F, 0x7F}, {0xFF, 0x7F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift byte 0x" << std::hex << int(c.shift_byte));
        pc.shift = c.shift_byte;
        EXPECT_EQ(read_shift_mask(), c.mask);
    }
}

TEST_F(KeyboardTest, AltTGivesScanTwentyAndMaskAlt) {
    fake_pc::press(20, 0x08);
    EXPECT_EQ(wait_key(), 20);
    EXPECT_EQ(read_shift_mask(), 0x08);
}

// The calls of the speaker as text, so that a wrong order or value prints readably.
std::vector<std::string> speaker_trace() {
    std::vector<std::string> trace;
    for (const Call& call : pc.calls) {
        std::string text = call.name;
        for (int arg : call.args) {
            text += " " + std::to_string(arg);
        }
        trace.push_back(text);
    }
    return trace;
}

// What one tone must do, written out from the hardware's point of view: interrupts off,
// timer 2 programmed, port 0x61 read, then the speaker bits before the first delay and
// after each, the saved value back, interrupts on.
std::vector<std::string> expected_tone(uint8_t saved, uint16_t delay, uint16_t divisor,
                                       const std::vector<int>& speaker_bits) {
    std::vector<std::string> trace = {
        "interrupts_off",
        "out 67 182",  // 0x43 <- 0xB6
        "out 66 " + std::to_string(divisor & 0xFF),
        "out 66 " + std::to_string(divisor >> 8),
        "in 97 " + std::to_string(saved),
    };
    for (size_t i = 0; i < speaker_bits.size(); ++i) {
        if (i > 0) {
            trace.push_back("delay_loop " + std::to_string(delay));
        }
        trace.push_back("out 97 " + std::to_string(saved | speaker_bits[i]));
    }
    trace.push_back("out 97 " + std::to_string(saved));
    trace.push_back("interrupts_on");
    return trace;
}

const std::vector<int> kSteady = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
// Sounds for five delay periods, stops for three, sounds for the last eight.
const std::vector<int> kWithGap = {3, 3, 3, 3, 3, 1, 0, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3};

class SpeakerTest : public ::testing::TestWithParam<uint8_t> {
protected:
    void SetUp() override {
        fake_pc::reset();
        pc.port_61 = GetParam();
    }
};

TEST_P(SpeakerTest, MiddleToneOfTheSignalWritesItsSpeakerBitSequence) {
    tone(0xFF3F, 1152, 16, 1872);
    EXPECT_EQ(speaker_trace(), expected_tone(GetParam(), 1152, 1872, kWithGap));
}

TEST_P(SpeakerTest, PatternRotatesWithinSixteenBits) {
    // Bit 0 comes back in at bit 15: after 15 steps the low bits read 10b, after 16 01b.
    tone(0x0001, 7, 16, 0x1234);
    EXPECT_EQ(speaker_trace(), expected_tone(GetParam(), 7, 0x1234,
                                             {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1}));
    pc.calls.clear();
    tone(0x0002, 1, 1, 0xFFFF);
    EXPECT_EQ(speaker_trace(), expected_tone(GetParam(), 1, 0xFFFF, {2, 1}));
}

TEST_P(SpeakerTest, BeepIsThreeTonesAndLeavesPortSixtyOneAsItWas) {
    beep();
    std::vector<std::string> expected = expected_tone(GetParam(), 1024, 2384, kSteady);
    for (const auto& tone_trace : {expected_tone(GetParam(), 1152, 1872, kWithGap),
                                   expected_tone(GetParam(), 1024, 2384, kSteady)}) {
        expected.insert(expected.end(), tone_trace.begin(), tone_trace.end());
    }
    EXPECT_EQ(speaker_trace(), expected);
    EXPECT_EQ(pc.port_61, GetParam());
    EXPECT_EQ(fake_pc::writes_to(0x61).back(), GetParam());
}

// Saved values of port 0x61: speaker bits off with other bits set, none set, bits set
// that the tone must carry through every write.
INSTANTIATE_TEST_SUITE_P(SavedPort61, SpeakerTest, ::testing::Values(0x30, 0x4C, 0x00, 0xFC),
                         [](const ::testing::TestParamInfo<uint8_t>& info) {
                             char name[8];
                             snprintf(name, sizeof name, "x%02X", info.param);
                             return std::string(name);
                         });

}  // namespace
