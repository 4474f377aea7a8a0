// Every key source gives the same key words and shift bytes for the same physical keys: the
// sequences of tests/data/key_sequences.txt in kitty's, Windows Terminal's and the Linux
// console's encodings, each through the session's own loop (session_keys) with that source's
// keyboard, to the type-ahead buffer; and the recorded BIOS's words where they exist. (The
// page's encoding is read by tests/web/keyboard_test.js from the same table.)
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/hosted_pc.h"
#include "console/linux/linux_session.h"
#include "console/linux/session_keys.h"
#include "console/linux/session_state.h"
#include "console/linux/terminal/input_decode.h"
#include "console/linux/terminal/terminal_state.h"

namespace {

struct Sequence {
    std::string name;
    std::string recorded;                                       // the recording's row, or ""
    std::vector<std::string> words;                             // "WORD/BYTE", hexadecimal
    std::map<std::string, std::vector<std::string>> encodings;  // by source
};

std::vector<Sequence> read_sequences() {
    std::ifstream file(QMK_KEY_SEQUENCES_FILE);
    std::vector<Sequence> sequences;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#') {
            continue;
        }
        if (kind == "sequence") {
            sequences.push_back(Sequence{line.substr(kind.size() + 1), "", {}, {}});
            continue;
        }
        std::vector<std::string> tokens;
        for (std::string token; words >> token;) {
            tokens.push_back(token);
        }
        if (kind == "recorded") {
            sequences.back().recorded = tokens.at(0);
        } else if (kind == "words") {
            sequences.back().words = tokens;
        } else {
            sequences.back().encodings[kind] = tokens;
        }
    }
    return sequences;
}

// The recording's "WORD/BYTE" for its row `name`.
std::string recorded_key(const std::string& name) {
    std::ifstream file(QMK_BIOS_KEY_WORDS_FILE);
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string combination, scan, held, after, word;
        if (fields >> combination >> scan >> held >> after >> word && combination == name) {
            return word + "/" + held;
        }
    }
    return "(not recorded)";
}

// The bytes of one token of `source`'s encoding.
std::string bytes_of(const std::string& source, const std::string& token) {
    if (source == "kitty") {
        return "\x1b[" + token;
    }
    if (source == "win32") {
        return "\x1b[" + token + "_";
    }
    return std::string(1, char(std::stoi(token, nullptr, 16)));  // raw
}

// What the type-ahead buffer gets for `tokens` of `source`, each run of bytes between
// "lost"s read by the session's loop as one read, the Esc delay passed.
std::vector<std::string> typed_ahead(const std::string& source,
                                     const std::vector<std::string>& tokens) {
    SessionKeyboard keyboard = source == "raw" ? kConsoleKeyboard : kTerminalKeyboard;
    keyboard.show_locks = nullptr;  // no console's LEDs here
    keyboard.after_keys = nullptr;  // no keyboard query asked
    session_state = SessionState{};
    session_state.keyboard = source == "raw" ? KeyboardState{ModifierReports::kNone, 0, 0, 0, 0}
                                             : kTerminalKeyboardStart;
    terminal_state = TerminalState{};
    // kitty's events come once its protocol is in use (the keypad's keys by codes of their
    // own); Windows Terminal's records tell every key by its scan code and flag alone.
    terminal_state.query.protocol =
        source == "kitty" ? KeyboardProtocol::kKitty : KeyboardProtocol::kNotAsked;
    hosted_type_ahead = TypeAhead{};
    std::vector<std::string> keys;
    auto read_pending = [&] {
        type_pending_keys(keyboard);
        EXPECT_TRUE(session_state.input.empty()) << source << ": bytes left undecoded";
        while (type_ahead_waiting(hosted_type_ahead)) {
            char key[16];
            const uint16_t word = type_ahead_take(hosted_type_ahead);
            snprintf(key, sizeof key, "%04X/%02X", word, hosted_type_ahead.shift_byte_read);
            keys.push_back(key);
        }
    };
    for (const std::string& token : tokens) {
        if (token == "lost") {
            read_pending();
            release_all_keys(session_state.keyboard);
            continue;
        }
        const std::string bytes = bytes_of(source, token);
        session_state.input.insert(session_state.input.end(), bytes.begin(), bytes.end());
    }
    read_pending();
    return keys;
}

TEST(KeySources, EverySourceGivesTheSameKeysForTheSameKeysPressed) {
    const std::vector<Sequence> sequences = read_sequences();
    ASSERT_GE(sequences.size(), 8u);
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        if (!sequence.recorded.empty()) {
            EXPECT_EQ(std::vector<std::string>{recorded_key(sequence.recorded)}, sequence.words)
                << "the recorded BIOS";
        }
        for (const char* source : {"kitty", "win32", "raw"}) {
            ASSERT_TRUE(sequence.encodings.count(source)) << source;
            EXPECT_EQ(typed_ahead(source, sequence.encodings.at(source)), sequence.words) << source;
        }
    }
}

}  // namespace
