// The settings block on any image: the marker search against a plain reference search, the
// fit check against 64-bit arithmetic for any offset, and load then store writing back
// exactly the bytes that were read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/editor_state.h"
#include "target/settings_block.h"

namespace {

// Images reach at most this many bytes (the length is 16-bit).
constexpr size_t kLargestImage = 65535;
constexpr size_t kMarkerLength = 14;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Offset just past the first whole marker, or -1: the obvious search.
int32_t reference_marker_end(const uint8_t* image, size_t length) {
    for (size_t start = 0; start + kMarkerLength <= length; ++start) {
        if (std::memcmp(image + start, kMarker, kMarkerLength) == 0) {
            return int32_t(start + kMarkerLength);
        }
    }
    return -1;
}

bool reference_fits(int64_t offset, int64_t length) {
    return offset >= 0 && offset + kSettingsBlockSize <= length;
}

int32_t read_int32(const uint8_t* bytes) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= uint32_t(bytes[i]) << (8 * i);
    }
    return int32_t(value);
}

}  // namespace

// Input: 4 bytes of an offset to try (little-endian), 2 bytes of a length to try, then
// the image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) {
        return 0;
    }
    const int32_t any_offset = read_int32(data);
    const uint16_t any_length = uint16_t(data[4] | (data[5] << 8));
    if (settings_block_fits(any_offset, any_length) != reference_fits(any_offset, any_length)) {
        fail("settings_block_fits differs from the 64-bit reference");
    }

    const size_t length = size - 6 > kLargestImage ? kLargestImage : size - 6;
    // A copy of exactly the image's size, so that any read past its end is caught.
    std::vector<uint8_t> image(data + 6, data + 6 + length);
    const int32_t offset = find_marker(image.data(), uint16_t(length), kMarker);
    if (offset != reference_marker_end(image.data(), length)) {
        fail("find_marker differs from the reference search");
    }
    if (offset < 0 || !settings_block_fits(offset, uint16_t(length))) {
        return 0;
    }
    EditorState state = {};
    fill_editor_state(&state, load_settings(image.data(), offset));
    for (int i = 0; i < kColourCount; ++i) {
        if (state.colour_values[i] > 15) {
            fail("a colour value outside 0-15");
        }
    }
    // The attribute words as the editor keeps them after a colour change.
    update_attrwords(&state);
    std::vector<uint8_t> written = image;
    store_settings(written.data(), offset, edited_settings(state));
    if (written != image) {
        fail("load then store changed the image");
    }
    return 0;
}
