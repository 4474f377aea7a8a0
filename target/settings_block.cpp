// Finds the settings block in the target image and moves its value in and out, byte by
// byte at the block's named offsets.
#include "target/settings_block.h"

const char kMarker[] = "resident start";

int32_t find_marker(const uint8_t* image, uint16_t length, const char* marker) {
    int marker_length = 0;
    while (marker[marker_length] != 0) {
        ++marker_length;
    }
    if (marker_length <= 0 || marker_length > length) {
        return -1;
    }
    const int32_t last_start = int32_t(length) - marker_length;
    for (int32_t start = 0; start <= last_start; ++start) {
        int matched = 0;
        while (matched < marker_length && image[start + matched] == uint8_t(marker[matched])) {
            ++matched;
        }
        if (matched == marker_length) {
            return start + marker_length;
        }
    }
    return -1;
}

bool settings_block_fits(int32_t offset, uint16_t length) {
    // Compared as length - offset so that no offset near INT32_MAX can overflow.
    return offset >= 0 && offset <= int32_t(length) &&
           int32_t(length) - offset >= kSettingsBlockSize;
}

SettingsBlock load_settings(const uint8_t* image, int32_t offset) {
    const uint8_t* block = image + offset;
    SettingsBlock settings;
    for (int pair = 0; pair < kColourPairCount; ++pair) {
        settings.attributes[pair] = block[kAttributesOffset + pair];
    }
    settings.hot_key.scan = block[kHotKeyScanOffset];
    settings.hot_key.mask = block[kHotKeyMaskOffset];
    return settings;
}

void store_settings(uint8_t* image, int32_t offset, const SettingsBlock& settings) {
    uint8_t* block = image + offset;
    for (int pair = 0; pair < kColourPairCount; ++pair) {
        block[kAttributesOffset + pair] = settings.attributes[pair];
    }
    block[kHotKeyScanOffset] = uint8_t(settings.hot_key.scan & 0xFF);
    block[kHotKeyMaskOffset] = uint8_t(settings.hot_key.mask & 0xFF);
}
