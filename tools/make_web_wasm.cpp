// Writes the browser page's program as a script line `const QmkWasm = "<base64>",
// QmkWasmSize = <bytes>;` from the WebAssembly file em++ made, packed (so that the page
// fits its limit: 16 KB of program become about 12 KB) in a byte-aligned LZ77 format that
// web/unpack.js reads back in a few milliseconds, so that the page compiles it itself
// (once, as its script starts) and hands each run's instance of the program its module.
// Inflating the zlib format in the page, or the browsers' DecompressionStream, held the first
// frame up by 15-45 ms.
//
// The packed format, until QmkWasmSize bytes are out: a number of literal bytes and those
// bytes; then, unless the end is reached, a match: its length less kShortestMatch, and its
// distance back less 1. Numbers are 7 bits a byte, lowest first, bit 7 set on all but the
// last byte.
//
//   make_web_wasm OUTPUT WASM
#include <stdint.h>
#include <stdio.h>

#include <map>
#include <vector>

#include "tools/base64.h"

namespace {

constexpr size_t kShortestMatch = 4;
// Earlier places of the same four bytes tried for each match.
constexpr int kMatchTries = 256;

void put_number(size_t value, std::vector<uint8_t>& out) {
    while (value >= 0x80) {
        out.push_back(uint8_t(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    out.push_back(uint8_t(value));
}

// The four bytes at `at` as one key.
uint32_t key_at(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// `bytes` packed: at each place the longest earlier match of kShortestMatch bytes or more
// among the latest kMatchTries places that begin with the same four bytes, else a literal.
std::vector<uint8_t> pack(const std::vector<uint8_t>& bytes) {
    const size_t size = bytes.size();
    std::map<uint32_t, size_t> latest;     // four bytes: their latest place + 1
    std::vector<size_t> earlier(size, 0);  // each place: the one before it + 1
    const auto remember = [&](size_t at) {
        if (at + 4 <= size) {
            size_t& last = latest[key_at(bytes, at)];
            earlier[at] = last;
            last = at + 1;
        }
    };
    std::vector<uint8_t> out;
    size_t literals = 0;  // where the pending literal bytes begin
    size_t at = 0;
    while (at < size) {
        size_t best = 0;
        size_t distance = 0;
        if (at + 4 <= size) {
            const auto found = latest.find(key_at(bytes, at));
            size_t candidate = found == latest.end() ? 0 : found->second;
            for (int tries = 0; candidate != 0 && tries < kMatchTries; ++tries) {
                const size_t from = candidate - 1;
                size_t length = 0;
                while (at + length < size && bytes[from + length] == bytes[at + length]) {
                    ++length;
                }
                if (length > best) {
                    best = length;
                    distance = at - from;
                }
                candidate = earlier[from];
            }
        }
        if (best < kShortestMatch) {
            remember(at);
            ++at;
            continue;
        }
        put_number(at - literals, out);
        out.insert(out.end(), bytes.begin() + long(literals), bytes.begin() + long(at));
        put_number(best - kShortestMatch, out);
        put_number(distance - 1, out);
        for (size_t i = 0; i < best; ++i) {
            remember(at + i);
        }
        at += best;
        literals = at;
    }
    put_number(at - literals, out);
    out.insert(out.end(), bytes.begin() + long(literals), bytes.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: make_web_wasm OUTPUT WASM\n");
        return 2;
    }
    std::vector<uint8_t> wasm;
    FILE* in = fopen(argv[2], "rb");
    if (in == nullptr) {
        perror(argv[2]);
        return 1;
    }
    for (int byte = fgetc(in); byte != EOF; byte = fgetc(in)) {
        wasm.push_back(uint8_t(byte));
    }
    fclose(in);
    FILE* out = fopen(argv[1], "w");
    if (out == nullptr) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out,
            "// The program as WebAssembly, packed (made by tools/make_web_wasm).\n"
            "const QmkWasm = \"%s\", QmkWasmSize = %lu;\n",
            base64(pack(wasm)).c_str(), static_cast<unsigned long>(wasm.size()));
    return fclose(out) == 0 ? 0 : 1;
}
