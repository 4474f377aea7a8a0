// The keyboard-protocol query's answers: which bytes answer it, what each answer and the
// passing time decide, and which input waits for the rest of an answer.
#include "console/linux/terminal/keyboard_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Views a string's bytes as the unsigned bytes the query functions take. The pointer lives only as
// long as the string, so each caller keeps the std::string in a named local first.
const uint8_t* bytes_of(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Only a reply with '?' counts: ending in 'u' it is keyboard flags, ending in 'c' device
// attributes. Secondary attributes with '>', a key report without '?', a reply missing its final
// byte, a mode sequence and a lone 'u' all give kNone.
TEST(KeyboardQuery, AnswersAreRecognised) {
    struct Case {
        const char* bytes;
        QueryAnswer answer;
    };
    const Case cases[] = {
        {"\x1b[?0u", QueryAnswer::kKeyboardFlags},
        {"\x1b[?31u", QueryAnswer::kKeyboardFlags},
        {"\x1b[?62;22c", QueryAnswer::kDeviceAttributes},
        {"\x1b[?1;2c", QueryAnswer::kDeviceAttributes},
        {"\x1b[?65;1;9c", QueryAnswer::kDeviceAttributes},
        {"\x1b[>0;10;1c", QueryAnswer::kNone},  // secondary attributes
        {"\x1b[27u", QueryAnswer::kNone},       // a key
        {"\x1b[97;65u", QueryAnswer::kNone},
        {"\x1b[?62;22", QueryAnswer::kNone},  // cut short
        {"\x1b[?1049h", QueryAnswer::kNone},
        {"u", QueryAnswer::kNone},
    };
    for (const Case& c : cases) {
        const std::string bytes = c.bytes;
        // The failure message skips the first byte, the ESC, so the rest prints readably.
        EXPECT_EQ(query_answer_of(bytes_of(bytes), bytes.size()), c.answer) << bytes.substr(1);
    }
}

// A step of the conversation: an answer, or a time (ms since the query) looked at.
struct Step {
    QueryAnswer answer;
    // Milliseconds since the query was sent. after_time reads it, and an answer step leaves it 0.
    long elapsed_ms;  // used when answer is kNone
};

constexpr Step kFlags = {QueryAnswer::kKeyboardFlags, 0};
constexpr Step kAttributes = {QueryAnswer::kDeviceAttributes, 0};
// Builds a time step: kNone as the answer sends protocol_after down the time path with `ms`.
constexpr Step at(long ms) {
    return Step{QueryAnswer::kNone, ms};
}

// The protocol decided after `steps`, from a query just sent.
KeyboardProtocol protocol_after(const std::vector<Step>& steps) {
    // Starts from a freshly sent query and folds the steps in order. Each call returns a new
    // KeyboardQuery, so order decides the result: {kAttributes, kFlags} gives legacy, while
    // {kFlags, kAttributes} gives kitty.
    KeyboardQuery query = keyboard_query_sent();
    for (const Step& step : steps) {
        query = step.answer == QueryAnswer::kNone ? after_time(query, step.elapsed_ms)
                                                  : after_answer(query, step.answer);
    }
    return query.protocol;
}

// Attributes alone decide legacy, and flags followed by attributes decide kitty. With flags but no
// attributes, 999 ms is still undecided and 1000 ms decides kitty; with nothing at all, 1000 ms
// decides legacy. Once decided, later answers and times change nothing.
TEST(KeyboardQuery, AnswersAndTimeDecide) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        KeyboardProtocol protocol;
    };
    const KeyboardProtocol kUndecided = KeyboardProtocol::kUndecided;
    const KeyboardProtocol kKitty = KeyboardProtocol::kKitty;
    const KeyboardProtocol kLegacy = KeyboardProtocol::kLegacy;
    const Case cases[] = {
        {"nothing yet", {at(0), at(999)}, kUndecided},
        {"attributes alone: legacy", {kAttributes}, kLegacy},
        {"flags, then attributes: kitty", {kFlags, at(500), kAttributes}, kKitty},
        {"flags alone wait for the attributes", {kFlags, at(999)}, kUndecided},
        {"flags after the attributes change nothing", {kAttributes, kFlags}, kLegacy},
        {"a second attributes answer changes nothing", {kFlags, kAttributes, kAttributes}, kKitty},
        {"no answer in time: legacy", {at(1000)}, kLegacy},
        {"flags but no attributes in time: kitty", {kFlags, at(1000)}, kKitty},
        {"answers after giving up change nothing", {at(1000), kFlags, kAttributes}, kLegacy},
        {"decided stays decided", {kAttributes, at(5000)}, kLegacy},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(protocol_after(c.steps), c.protocol) << c.what;
    }
}

// A value-initialised KeyboardQuery is kNotAsked. Answers and time leave it there, the wait left
// is -1 (nothing to wait for), and no input is held back for it.
TEST(KeyboardQuery, NothingIsAwaitedWithoutAQuery) {
    const KeyboardQuery not_asked = {};
    EXPECT_EQ(not_asked.protocol, KeyboardProtocol::kNotAsked);
    EXPECT_EQ(after_answer(not_asked, QueryAnswer::kDeviceAttributes).protocol,
              KeyboardProtocol::kNotAsked);
    EXPECT_EQ(after_time(not_asked, 5000).protocol, KeyboardProtocol::kNotAsked);
    EXPECT_EQ(query_wait_left_ms(not_asked, 0), -1);
    // The start of a reply cut short, which an undecided query would hold back.
    const std::string start = "\x1b[?6";
    EXPECT_FALSE(holds_answer_start(not_asked, bytes_of(start), start.size()));
}

// The wait left is 1000 minus the elapsed time, floored at 0: 400 ms leaves 600, and 30000 ms
// gives 0, not a negative number. A decided query reports -1.
TEST(KeyboardQuery, WaitsAreBoundedUntilDecided) {
    const KeyboardQuery undecided = keyboard_query_sent();
    EXPECT_EQ(query_wait_left_ms(undecided, 0), 1000);
    EXPECT_EQ(query_wait_left_ms(undecided, 400), 600);
    EXPECT_EQ(query_wait_left_ms(undecided, 1000), 0);
    EXPECT_EQ(query_wait_left_ms(undecided, 30000), 0);
    const KeyboardQuery decided = after_answer(undecided, QueryAnswer::kDeviceAttributes);
    EXPECT_EQ(query_wait_left_ms(decided, 0), -1);
}

// Only input beginning ESC [ ? that has not reached a final byte is held, and only while the query
// is undecided. A bare ESC or "ESC [" passes on as a key, and so does a key cut short. A complete
// reply, or one broken by an unexpected byte such as 'x', is not held either.
TEST(KeyboardQuery, OnlyAnAnswerCutShortIsHeldBack) {
    struct Case {
        const char* bytes;
        bool held;
    };
    const Case cases[] = {
        {"\x1b[?", true},        {"\x1b[?62;2", true},
        {"\x1b[?1:2", true},     {"\x1b", false},  // Esc, or the start of any key
        {"\x1b[", false},                          // Alt+[ after the delay
        {"\x1b[1;", false},                        // a key cut short
        {"\x1b[?62;22c", false}, {"\x1b[?6x", false},
    };
    const KeyboardQuery undecided = keyboard_query_sent();
    // At 1000 ms the query gives up and decides, so after that the same bytes are never held.
    const KeyboardQuery decided = after_time(undecided, 1000);
    for (const Case& c : cases) {
        const std::string bytes = c.bytes;
        EXPECT_EQ(holds_answer_start(undecided, bytes_of(bytes), bytes.size()), c.held)
            << bytes.substr(1);
        EXPECT_FALSE(holds_answer_start(decided, bytes_of(bytes), bytes.size())) << bytes.substr(1);
    }
}

// Only mode 9001 exactly, with a single-digit status of 1 or 2 and the full "$y" ending, is
// recognised. Status 0 or 4, mode 9002, a longer number such as 90011, a two-digit status, or a
// missing 'y' all give kNone.
TEST(KeyboardQuery, Win32InputModeKnownOnlyByItsAnswer) {
    struct AnswerCase {
        const char* bytes;
        QueryAnswer answer;
    };
    const AnswerCase answers[] = {
        {"\x1b[?9001;1$y", QueryAnswer::kWin32InputMode},  // set
        {"\x1b[?9001;2$y", QueryAnswer::kWin32InputMode},  // reset
        {"\x1b[?9001;0$y", QueryAnswer::kNone},            // not recognised
        {"\x1b[?9001;4$y", QueryAnswer::kNone},            // permanently reset
        {"\x1b[?9002;1$y", QueryAnswer::kNone},            // another mode
        {"\x1b[?90011;1$y", QueryAnswer::kNone},
        {"\x1b[?9001;1$", QueryAnswer::kNone},  // cut short
        {"\x1b[?9001;12$y", QueryAnswer::kNone},
    };
    for (const AnswerCase& c : answers) {
        const std::string bytes = c.bytes;
        EXPECT_EQ(query_answer_of(bytes_of(bytes), bytes.size()), c.answer) << bytes.substr(1);
    }

    // The mode answer as a step; its time is unused, like kFlags.
    const Step kMode = {QueryAnswer::kWin32InputMode, 0};
    struct Case {
        const char* what;
        std::vector<Step> steps;
        KeyboardProtocol protocol;
    };
    // A mode answer that arrives before the decision gives kWin32, beating kitty flags and still
    // holding when the attributes time out. Arriving after the attributes, it is too late and the
    // protocol stays legacy.
    const Case cases[] = {
        {"mode known, then attributes", {kMode, kAttributes}, KeyboardProtocol::kWin32},
        {"mode known and kitty flags: the mode",
         {kMode, kFlags, kAttributes},
         KeyboardProtocol::kWin32},
        {"mode known, no attributes in time", {kMode, at(1000)}, KeyboardProtocol::kWin32},
        {"mode known after the attributes changes nothing",
         {kAttributes, kMode},
         KeyboardProtocol::kLegacy},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(protocol_after(c.steps), c.protocol) << c.what;
    }
    // A mode answer cut short before its final 'y' is held back like any other cut-short reply.
    const std::string start = "\x1b[?9001;2$";
    EXPECT_TRUE(holds_answer_start(keyboard_query_sent(), bytes_of(start), start.size()));
}

}  // namespace
