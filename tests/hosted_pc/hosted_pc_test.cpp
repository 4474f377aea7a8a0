// The emulated PC under the console's own display, speaker and keyboard code: what the host is
// asked to show and to sound, what the ports read back, and the keys read from what the host
// typed ahead.
#include "console/hosted_pc.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "console/display.h"
#include "console/keyboard.h"
#include "console/screen_buffer.h"
#include "console/speaker.h"
#include "tests/shift_bits.h"

namespace {

struct Switch {
    uint32_t frequency_hz;
    double at_us;
};

// What the host was asked, since the last clear().
struct RecordingHost {
    std::vector<uint8_t> shown;
    int cursor_row = -1;
    int cursor_column = -1;
    std::vector<Switch> switches;
    std::vector<double> finishes;
    // The keys: those that have come, typed ahead at the next take; those that come during
    // the next wait; whether keys can come at all.
    std::vector<BiosKey> come;
    std::vector<BiosKey> come_in_wait;
    bool keys_can_come = true;
    int waits = 0;
    int keys_read = 0;

    void clear() { *this = RecordingHost(); }
};

RecordingHost host;

}  // namespace

void host_show_screen(const uint8_t* cells, uint16_t count) {
    host.shown.assign(cells, cells + count);
}

void host_show_cursor(uint8_t row, uint8_t column) {
    host.cursor_row = row;
    host.cursor_column = column;
}

void host_sound(uint32_t frequency_hz, double at_us) {
    host.switches.push_back(Switch{frequency_hz, at_us});
}

void host_sound_finish(double until_us) {
    host.finishes.push_back(until_us);
}

bool host_take_keys() {
    if (!host.keys_can_come) {
        return false;
    }
    for (const BiosKey& key : host.come) {
        type_ahead_put(hosted_type_ahead, key);
    }
    host.come.clear();
    return true;
}

void host_wait_event() {
    ++host.waits;
    host.come.swap(host.come_in_wait);
}

void host_key_read() {
    ++host.keys_read;
}

namespace {

constexpr double kTurnUs = kDelayLoopTurnNs / 1000.0;

TEST(HostedPc, AColourAdapterWithoutSnowShowsTheWholeBufferAndTheCursor) {
    host.clear();
    detect_display();
    EXPECT_EQ(display_info.video_segment, kColourSegment);
    EXPECT_FALSE(display_info.snow);
    for (int i = 0; i < kScreenBytes; ++i) {
        screen_buffer[i] = uint8_t(i * 7);
    }
    show_screen();
    ASSERT_EQ(host.shown.size(), size_t(kScreenBytes));
    EXPECT_EQ(host.shown, std::vector<uint8_t>(screen_buffer, screen_buffer + kScreenBytes));
    // [row, column asked, row, column shown]
    const int cases[][4] = {{23, 0, 23, 0}, {0, 79, 0, 79}, {25, 80, 24, 79}};
    for (const auto& c : cases) {
        set_cursor(c[0], c[1]);
        EXPECT_EQ(host.cursor_row, c[2]) << c[0] << "," << c[1];
        EXPECT_EQ(host.cursor_column, c[3]) << c[0] << "," << c[1];
    }
}

// The error signal: three tones of 16 delay steps, the middle one off for three steps, each
// sounded whole before the next begins; port 61h's other bits kept and given back.
TEST(HostedPc, TheErrorSignalBecomesTonesAtTheSpeakersOwnTime) {
    host.clear();
    pc_out(kSpeakerControlPort, 0x30);  // bits other than the speaker's, as a PC has them
    host.clear();
    beep();
    const uint32_t low = kTimerClockHz / 2384;   // 500 Hz
    const uint32_t high = kTimerClockHz / 1872;  // 637 Hz
    // Each tone: one switch before its first delay and one after each of its 16, then off.
    ASSERT_EQ(host.switches.size(), 3u * 18u);
    const uint16_t middle_pattern = 0xFF3F;
    for (int tone_index = 0; tone_index < 3; ++tone_index) {
        const uint16_t delay = tone_index == 1 ? 1152 : 1024;
        for (int step = 0; step <= 17; ++step) {
            const Switch& s = host.switches[tone_index * 18 + step];
            uint32_t expected = tone_index == 1 ? high : low;
            if (step == 17) {
                expected = 0;
            } else if (tone_index == 1) {
                const uint16_t pattern =
                    uint16_t(middle_pattern >> step | middle_pattern << (16 - step));
                expected = (pattern & 3) == 3 ? high : 0;
            }
            SCOPED_TRACE(testing::Message() << "tone " << tone_index << " step " << step);
            EXPECT_EQ(s.frequency_hz, expected);
            EXPECT_DOUBLE_EQ(s.at_us, (step < 17 ? step : 16) * delay * kTurnUs);
        }
        ASSERT_EQ(host.finishes.size(), 3u);
        EXPECT_DOUBLE_EQ(host.finishes[tone_index], 16 * delay * kTurnUs);
    }
    EXPECT_EQ(pc_in(kSpeakerControlPort), 0x30);
}

TEST(HostedPc, TimerTwosCountTakesItsLowByteThenItsHighByte) {
    // [low byte, high byte, frequency]
    const uint32_t cases[][3] = {
        {0x50, 0x09, kTimerClockHz / 2384},
        {0x00, 0x00, kTimerClockHz / 65536},  // 0 counts as 65536
        {0x01, 0x00, kTimerClockHz},
    };
    for (const auto& c : cases) {
        host.clear();
        pc_out(kTimer2DataPort, uint8_t(c[0]));
        pc_out(kTimer2DataPort, uint8_t(c[1]));
        pc_out(kSpeakerControlPort, kSpeakerBits);
        pc_out(kSpeakerControlPort, 0x01);  // the gate open, the speaker not connected
        pc_interrupts_on();
        ASSERT_EQ(host.switches.size(), 2u);
        EXPECT_EQ(host.switches[0].frequency_hz, c[2]) << c[0] << " " << c[1];
        EXPECT_EQ(host.switches[1].frequency_hz, 0u);
        EXPECT_TRUE(host.finishes.empty()) << "no time passed: nothing to wait for";
    }
    EXPECT_EQ(pc_in(kCgaStatusPort) & kVerticalRetraceBit, kVerticalRetraceBit);
}

// Through the console's own keyboard code: a key is judged after the host's keys are taken,
// a read with none waiting waits for the host's next event, and once no key can come a read
// gives Esc without waiting, whatever is still typed ahead.
TEST(HostedPc, KeyReadsTakeTheHostsKeysAndWaitForTheNext) {
    host.clear();
    hosted_type_ahead = TypeAhead{};
    host.come_in_wait = {BiosKey{true, 0x1E41, LS}, BiosKey{false, 0, 0},
                         BiosKey{true, 0x3000, ALT}};
    EXPECT_FALSE(pc_key_waiting());
    EXPECT_EQ(read_scan_code(), 0x1E) << "A, after one wait";
    EXPECT_EQ(host.waits, 1);
    EXPECT_EQ(read_shift_mask(), LS);
    EXPECT_TRUE(pc_key_waiting());
    EXPECT_EQ(pc_read_key(), 0x3000) << "Alt+B, the event that gave no key passed over";
    EXPECT_EQ(pc_shift_byte(), ALT);
    EXPECT_EQ(host.keys_read, 2);
    EXPECT_EQ(host.waits, 1) << "no wait while a key waits";

    type_ahead_put(hosted_type_ahead, BiosKey{true, 0x2C7A, 0});
    host.keys_can_come = false;
    EXPECT_FALSE(pc_key_waiting());
    EXPECT_EQ(pc_read_key(), kEscKeyWord);
    EXPECT_EQ(pc_shift_byte(), 0);
    EXPECT_EQ(host.waits, 1);
    EXPECT_EQ(host.keys_read, 2) << "Esc in place of a key is no key read";
}

}  // namespace
