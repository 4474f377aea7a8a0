// The Linux session's keys on their way to the type-ahead buffer (session_keys' loop): the
// console's key codes decoded, applied and typed ahead up to the BIOS's 15 words, and the one
// rule of the session's own, a window too small taking only Esc.
#include "console/linux/session_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/hosted_pc.h"
#include "console/linux/linux_session.h"
#include "console/linux/session_state.h"
#include "tests/shift_bits.h"

namespace {

// A fresh session's keyboard as the console keeps it, no window trouble.
void start_session_keys() {
    session_state.keyboard = KeyboardState{ModifierReports::kNone, 0, 0, 0, 0};
    hosted_type_ahead = TypeAhead{};
    session_state.too_small = false;
    session_state.aborting = false;
    session_state.input.clear();
}

std::vector<uint16_t> words_waiting() {
    std::vector<uint16_t> words;
    while (type_ahead_waiting(hosted_type_ahead)) {
        words.push_back(type_ahead_take(hosted_type_ahead));
    }
    return words;
}

TEST(SessionKeys, SixteenKeyCodesLeaveFifteenWords) {
    start_session_keys();
    // Left Shift held, then Q W E R T Y U I O P (16-25) and A S D F G H (30-35) pressed.
    session_state.input = {kKeyLeftShift};
    for (uint8_t code = kKeyQ; code <= kKeyP; ++code) {
        session_state.input.push_back(code);
    }
    for (uint8_t code = kKeyA; code <= kKeyH; ++code) {
        session_state.input.push_back(code);
    }
    type_pending_keys(kConsoleKeyboard);
    const std::vector<uint16_t> words = words_waiting();
    ASSERT_EQ(words.size(), 15u);
    EXPECT_EQ(words.front(), 0x1051) << "Shift+Q first";
    EXPECT_EQ(words.back(), 0x2247) << "Shift+G the fifteenth; Shift+H dropped";
    EXPECT_EQ(hosted_type_ahead.shift_byte_read, LS);
    EXPECT_TRUE(session_state.input.empty());
}

TEST(SessionKeys, AWindowTooSmallTakesOnlyEsc) {
    start_session_keys();
    type_session_key(BiosKey{true, 0x1E61, 0});
    session_state.too_small = true;
    type_session_key(BiosKey{true, 0x1E61, 0});
    type_session_key(BiosKey{true, kEscKeyWord, LS | NUM});
    EXPECT_FALSE(session_state.aborting) << "Shift+Esc is not Esc";
    type_session_key(BiosKey{true, kEscKeyWord, NUM | CAPS | SCROLL});
    EXPECT_TRUE(session_state.aborting) << "Esc leaves whatever locks are on";
    EXPECT_EQ(words_waiting(), std::vector<uint16_t>{0x1E61}) << "only the key typed before";
}

}  // namespace
