// Writes the browser page's program as a script line `const QmkWasm = "<base64>",
// QmkWasmSize = <bytes>;` from the WebAssembly file em++ made, compressed in the zlib format
// (web/inflate.js gives it back: the program takes about half the room), so that the page
// compiles it itself (once, as its script starts) and hands each run's instance of the
// program its module.
//
//   make_web_wasm OUTPUT WASM
#include <stdint.h>
#include <stdio.h>
#include <zlib.h>

#include <vector>

#include "tools/base64.h"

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
    std::vector<uint8_t> packed(compressBound(uLong(wasm.size())));
    uLongf packed_size = uLongf(packed.size());
    if (compress2(packed.data(), &packed_size, wasm.data(), uLong(wasm.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        fprintf(stderr, "make_web_wasm: the program could not be compressed\n");
        return 1;
    }
    packed.resize(packed_size);
    FILE* out = fopen(argv[1], "w");
    if (out == nullptr) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out,
            "// The program as WebAssembly in the zlib format (made by tools/make_web_wasm).\n"
            "const QmkWasm = \"%s\", QmkWasmSize = %lu;\n",
            base64(packed).c_str(), static_cast<unsigned long>(wasm.size()));
    return fclose(out) == 0 ? 0 : 1;
}
