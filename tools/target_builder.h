// Synthetic resident-program executables for the demo and the tests: filler that never holds
// the marker, the marker at chosen offsets, and settings bytes behind the first one. The one
// builder behind tools/make_target and the tests that build targets in memory.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

// `size` bytes: "MZ", then filler from a fixed generator whose bytes are never lower-case
// letters, so that no part of the marker appears by chance. The marker "resident start" is
// copied to each of `marker_offsets` (cut short where it runs past the end), then
// `settings` behind the first marker, as many bytes as fit.
std::vector<uint8_t> build_target(size_t size, const std::vector<size_t>& marker_offsets,
                                  const std::vector<uint8_t>& settings);
