// Finding the marker, whether the block fits, and the block's value decoded, handed to the
// editor's state and encoded back.
#include "target/settings_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/editor_state.h"

namespace {

// An image of `size` filler bytes with the marker copied in at each offset (cut short
// where it runs past the end).
std::vector<uint8_t> image_with_markers(size_t size, std::vector<size_t> offsets) {
    // Filler 0xAA is no byte of the marker, so filler never completes or extends a match.
    std::vector<uint8_t> image(size, 0xAA);
    for (size_t offset : offsets) {
        // Bytes past `size` are dropped, so a marker at 50 in a 60-byte image keeps only its first
        // 10 bytes; the "cut short" cases rely on this.
        for (size_t i = 0; i < 14 && offset + i < size; ++i) {
            image[offset + i] = uint8_t(kMarker[i]);
        }
    }
    return image;
}

struct MarkerCase {
    const char* what;
    size_t size;
    std::vector<size_t> markers;
    int32_t expected;
};

TEST(FindMarker, FindsTheEarliestCompleteMarker) {
    // The expected value is the offset just past the marker (offset + 14), or -1. A marker at 40
    // gives 54. {150, 30} gives 30 + 14 = 44 because the earliest marker in the image wins, not
    // the first one copied. A marker at 46 in 60 bytes ends exactly at the end and still counts.
    const MarkerCase cases[] = {
        {"at offset 0", 100, {0}, 14},
        {"in the middle", 100, {40}, 54},
        {"twice: the first wins", 200, {150, 30}, 44},
        {"ends at the very end", 60, {46}, 60},
        {"the whole image", 14, {0}, 14},
        {"cut short at the end", 60, {50}, -1},
        {"cut short after a complete one", 60, {10, 50}, 24},
        {"none", 100, {}, -1},
        {"image shorter than the marker", 10, {0}, -1},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> image = image_with_markers(c.size, c.markers);
        // No size here exceeds 200, so the uint16_t cast keeps the length whole.
        EXPECT_EQ(find_marker(image.data(), uint16_t(image.size()), kMarker), c.expected);
    }
}

TEST(FindMarker, NeedsEveryByteAndRestartsAfterAFalseStart) {
    // "residen" followed by the full marker: the scan must not skip past the second 'r'.
    const char text[] = "xxresidenresident startYYYYY";
    std::vector<uint8_t> image(text, text + std::strlen(text));
    // The full marker starts after "xx" and "residen", at 9, so the result is 9 + 14 = 23.
    EXPECT_EQ(find_marker(image.data(), uint16_t(image.size()), kMarker), 23);
    // One byte different: no match.
    const char near[] = "resident_start12345";
    std::vector<uint8_t> other(near, near + std::strlen(near));
    EXPECT_EQ(find_marker(other.data(), uint16_t(other.size()), kMarker), -1);
}

// The block is five bytes and fits when offset >= 0 and offset + 5 <= length. So {14, 19} fits,
// {14, 18} does not, and {65530, 65535} just fits. The INT32 rows require a correct answer even
// where offset + 5 would overflow int32_t.
TEST(SettingsBlockFits, NeedsAllFiveBytesInsideTheImage) {
    const struct {
        int32_t offset;
        uint16_t length;
        bool fits;
    } cases[] = {
        {14, 19, true},
        {14, 18, false},
        {14, 14, false},
        {-1, 20000, false},
        {19995, 20000, true},
        {19996, 20000, false},
        {0, 5, true},
        {0, 4, false},
        {0, 0, false},
        {65530, 65535, true},
        {65531, 65535, false},
        // Offsets whose sum with the block size would overflow 32 bits.
        {INT32_MAX, 65535, false},
        {INT32_MAX - 4, 65535, false},
        {INT32_MAX - 2, 0, false},
        {INT32_MIN, 65535, false},
        {-5, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
        EXPECT_EQ(settings_block_fits(c.offset, c.length), c.fits);
    }
}

TEST(LoadSettings, DecodesNibblesAndHotKeyWithoutClamping) {
    // Each attribute byte shows as two colours, high nibble first: 0x1E gives 1 and 14, 0xF0 gives
    // 15 and 0, and 0x8C gives 8 and 12. Bit 7 stays in the high nibble instead of being clamped.
    // Scan 0xC8 and mask 0xFF are kept as read.
    const uint8_t block[] = {0x1E, 0xF0, 0x8C, 0xC8, 0xFF};
    const SettingsBlock settings = load_settings(block, 0);
    EXPECT_EQ(settings.attributes[kTextColours], 0x1E);
    EXPECT_EQ(settings.attributes[kHighlightColours], 0xF0);
    EXPECT_EQ(settings.attributes[kStatusColours], 0x8C);
    EXPECT_EQ(settings.hot_key.scan, 0xC8);
    EXPECT_EQ(settings.hot_key.mask, 0xFF);
    // After filling, old_key and new_key both hold the loaded key.
    EditorState state = {};
    fill_editor_state(&state, settings);
    const uint16_t expected[6] = {1, 14, 15, 0, 8, 12};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(state.colour_values[i], expected[i]) << "colour " << i;
    }
    EXPECT_EQ(state.old_key.scan, 0xC8);
    EXPECT_EQ(state.old_key.mask, 0xFF);
    EXPECT_EQ(state.new_key.scan, 0xC8);
    EXPECT_EQ(state.new_key.mask, 0xFF);
}

TEST(StoreSettings, RoundTripsUnchangedBytesAndTouchesOnlyTheBlock) {
    const uint8_t blocks[][5] = {
        {0x1E, 0x70, 0x4F, 0x10, 0x08},  // ordinary
        {0x9F, 0xF8, 0x80, 0x00, 0x00},  // bright backgrounds, scan 0, no modifier
        {0x07, 0x70, 0x0F, 0xFF, 0xFF},  // scan above the key table, mask with bit 7
        {0x00, 0x00, 0x00, 84, 0x7F},
    };
    for (const auto& block : blocks) {
        // The marker fills bytes 10 to 23, so the block at 24 sits where find_marker would point.
        // Comparing the whole image also shows that no byte outside the five changed.
        std::vector<uint8_t> image = image_with_markers(40, {10});
        std::copy(block, block + 5, image.begin() + 24);
        const std::vector<uint8_t> before = image;
        EditorState state = {};
        fill_editor_state(&state, load_settings(image.data(), 24));
        // Called after the colours are set, as in the next test, so the stored attributes follow
        // colour_values.
        update_attrwords(&state);
        store_settings(image.data(), 24, edited_settings(state));
        EXPECT_EQ(image, before);
    }
}

TEST(StoreSettings, WritesAttributesAndTheNewKeyNeverTheOldOne) {
    std::vector<uint8_t> image(30, 0x55);
    EditorState state = {};
    fill_editor_state(&state, load_settings(image.data(), 20));
    // The pairs (1,14), (7,0) and (4,15) pack high nibble first into 0x1E, 0x70 and 0x4F, the
    // bytes expected below.
    const uint16_t colours[6] = {1, 14, 7, 0, 4, 15};
    std::copy(colours, colours + 6, state.colour_values);
    update_attrwords(&state);
    // 0x12D and 0x10C keep only their low bytes, 0x2D and 0x0C. old_key is set to a different
    // pair, so the result shows which key is written.
    state.new_key = HotKey{0x12D, 0x10C};  // only the low bytes are kept
    state.old_key = HotKey{1, 2};
    store_settings(image.data(), 20, edited_settings(state));
    const std::vector<uint8_t> block(image.begin() + 20, image.begin() + 25);
    EXPECT_EQ(block, (std::vector<uint8_t>{0x1E, 0x70, 0x4F, 0x2D, 0x0C}));
    // The 0x55 bytes on both sides of the block stay untouched.
    EXPECT_EQ(image[19], 0x55);
    EXPECT_EQ(image[25], 0x55);
}

}  // namespace
