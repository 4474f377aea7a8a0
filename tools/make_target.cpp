// Writes a synthetic resident-program executable for the demo and the tests.
//
//   make_target PATH SIZE [MARKER_OFFSET [BYTE ...]]
//
// SIZE bytes of filler that never contains the marker; with MARKER_OFFSET (decimal, may be
// repeated as a comma list "100,900"), the marker "resident start" at each offset, followed
// after the first one by the given hexadecimal BYTEs, as many as fit in the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kMarkerText[] = "resident start";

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
    std::vector<unsigned char> image(static_cast<size_t>(size));
    // Filler: an MZ header start, then bytes from a small generator. Its bytes are never
    // lower-case letters, so no part of the marker can appear by chance.
    unsigned state = 0x2545F491u;
    for (size_t i = 0; i < image.size(); ++i) {
        state = state * 1103515245u + 12345u;
        unsigned char byte = static_cast<unsigned char>(state >> 16);
        if (byte >= 'a' && byte <= 'z') {
            byte = static_cast<unsigned char>(byte - 0x40);
        }
        image[i] = byte;
    }
    if (image.size() >= 2) {
        image[0] = 'M';
        image[1] = 'Z';
    }
    if (argc >= 4) {
        std::vector<long> offsets;
        for (const char* p = argv[3];;) {
            char* end = nullptr;
            const long offset = std::strtol(p, &end, 10);
            if (end == p || offset < 0) {
                return usage();
            }
            offsets.push_back(offset);
            if (*end == 0) {
                break;
            }
            if (*end != ',') {
                return usage();
            }
            p = end + 1;
        }
        const size_t marker_length = std::strlen(kMarkerText);
        for (long offset : offsets) {
            for (size_t i = 0; i < marker_length; ++i) {
                if (offset + static_cast<long>(i) < size) {
                    image[static_cast<size_t>(offset) + i] =
                        static_cast<unsigned char>(kMarkerText[i]);
                }
            }
        }
        const long block = offsets.front() + static_cast<long>(marker_length);
        for (int i = 4; i < argc; ++i) {
            const long at = block + (i - 4);
            if (at < size) {
                image[static_cast<size_t>(at)] =
                    static_cast<unsigned char>(std::strtoul(argv[i], nullptr, 16));
            }
        }
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
