// The synthetic target's bytes: filler, markers and settings, in that order.
#include "tools/target_builder.h"

#include <string.h>

namespace {

// Spelled here on its own rather than taken from the program, so that targets built for
// the tests show a wrong marker in the program instead of sharing it.
const char kMarkerText[] = "resident start";

}  // namespace

std::vector<uint8_t> build_target(size_t size, const std::vector<size_t>& marker_offsets,
                                  const std::vector<uint8_t>& settings) {
    std::vector<uint8_t> image(size);
    unsigned state = 0x2545F491u;
    for (size_t i = 0; i < image.size(); ++i) {
        state = state * 1103515245u + 12345u;
        uint8_t byte = uint8_t(state >> 16);
        if (byte >= 'a' && byte <= 'z') {
            byte = uint8_t(byte - 0x40);
        }
        image[i] = byte;
    }
    if (image.size() >= 2) {
        image[0] = 'M';
        image[1] = 'Z';
    }
    const size_t marker_length = strlen(kMarkerText);
    for (size_t offset : marker_offsets) {
        for (size_t i = 0; i < marker_length && offset + i < size; ++i) {
            image[offset + i] = uint8_t(kMarkerText[i]);
        }
    }
    if (!marker_offsets.empty()) {
        const size_t block = marker_offsets.front() + marker_length;
        for (size_t i = 0; i < settings.size() && block + i < size; ++i) {
            image[block + i] = settings[i];
        }
    }
    return image;
}
