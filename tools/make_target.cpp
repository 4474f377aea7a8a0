// Writes a synthetic resident-program executable for the demo and the tests.
//
//   make_target PATH SIZE [MARKER_OFFSET [BYTE ...]]
//
// SIZE bytes of filler that never contains the marker; with MARKER_OFFSET (decimal, may be
// repeated as a comma list "100,900"), the marker "resident start" at each offset, followed
// after the first one by the given hexadecimal BYTEs, as many as fit in the file.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/target_builder.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: make_target PATH SIZE [MARKER_OFFSET[,OFFSET...] [BYTE ...]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return usage();
    }
    const long size = std::strtol(argv[2], nullptr, 10);
    if (size < 0) {
        return usage();
    }
    std::vector<size_t> offsets;
    std::vector<uint8_t> settings;
    if (argc >= 4) {
        for (const char* p = argv[3];;) {
            char* end = nullptr;
            const long offset = std::strtol(p, &end, 10);
            if (end == p || offset < 0) {
                return usage();
            }
            offsets.push_back(static_cast<size_t>(offset));
            if (*end == 0) {
                break;
            }
            if (*end != ',') {
                return usage();
            }
            p = end + 1;
        }
        for (int i = 4; i < argc; ++i) {
            settings.push_back(static_cast<uint8_t>(std::strtoul(argv[i], nullptr, 16)));
        }
    }
    const std::vector<uint8_t> image = build_target(static_cast<size_t>(size), offsets, settings);
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
