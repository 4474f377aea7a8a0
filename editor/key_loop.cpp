// The editor's key loop: moving between items, stepping colours, capturing a new hot key,
// and ending with Abort or, once the new hot key is accepted, Write.
#include "console/display.h"
#include "console/keyboard.h"
#include "console/scan_codes.h"
#include "console/screen_buffer.h"
#include "console/speaker.h"
#include "editor/editor.h"
#include "editor/tables.h"
#include "runtime/format.h"

namespace {

// Hot keys refused for colliding with Quillmar's own keys (Alt+T, Alt+S and the Ctrl
// cursor letters); checked on the whole mask.
struct ReservedKey {
    uint8_t mask;
    uint8_t scan;
    // mask is compared whole with the hot key's mask, and scan with its scan code; refusal indexes
    // RefusalMessages.
    uint8_t refusal;  // a Refusal
};
//                                     mask      scan   refusal
const ReservedKey kReservedKeys[] = {
    {kAltBit, kKeyT, kAltTRefusal},   {kAltBit, kKeyS, kAltSRefusal},
    {kCtrlBit, kKeyC, kCtrlCRefusal}, {kCtrlBit, kKeyD, kCtrlDRefusal},
    {kCtrlBit, kKeyE, kCtrlERefusal}, {kCtrlBit, kKeyR, kCtrlRRefusal},
    {kCtrlBit, kKeyS, kCtrlSRefusal}, {kCtrlBit, kKeyX, kCtrlXRefusal}};

// Colour values are 0-15; Space toggles the bright bit.
const uint16_t kLargestColour = 15;
// Space adds or removes 8, so 3 becomes 11 and 11 becomes 3.
const uint16_t kBrightColourStep = 8;

// The refusal line: row 15 from column 2, bright white on black.
const int kRefusalRow = 15;
const int kRefusalColumn = 2;
// Attribute 0x0F in the high byte: foreground 15 on background 0.
const uint16_t kRefusalAttrWord = 0x0F00;
const int kRefusalBufferSize = 80;

}  // namespace

EditorOutcome run_editor() {
    // Each run starts on the New Hot Key row, where draw_editor put the cursor.
    editor_state.current_item = kNewHotKeyItem;
    for (;;) {
        const uint16_t scan = wait_key();
        const uint16_t mask = read_shift_mask();
        const int current = editor_state.current_item;
        // Any held modifier makes the key a capture: a key without a name is dropped without a
        // beep, a colour row passes it to change_colour (which steps only for its step keys and
        // beeps otherwise), and the New Hot Key row takes it as the new hot key.
        if (mask != 0) {
            if (!key_has_name(scan)) {
                continue;
            }
            if (ItemTable[current].editable) {
                change_colour(current, scan);
            } else {
                // Each capture replaces new_key and is shown reversed; it is checked only when F10
                // is pressed.
                editor_state.new_key.scan = scan;
                editor_state.new_key.mask = mask;
                show_hot_key(kNewHotKeyItem, mask, kReverseAttrWord, key_name(scan));
            }
            continue;
        }
        switch (scan) {
            case kKeyEsc:
                return kEditorAbort;
            case kKeyF10: {
                // A refused key stays in new_key and the loop goes on, so another can be captured.
                const int refusal = hot_key_refusal(editor_state.new_key);
                if (refusal == kHotKeyAccepted) {
                    return kEditorWrite;
                }
                show_refusal_until_key(refusal);
                break;
            }
            case kKeyUp:
                editor_state.current_item = uint16_t(select_previous(current));
                break;
            case kKeyDown:
                editor_state.current_item = uint16_t(select_next(current));
                break;
            case kKeyMinus:
            case kKeyEquals:
            case kKeySpace:
            case kKeyKeypadMinus:
            case kKeyKeypadPlus:
                change_colour(current, scan);
                break;
            default:
                beep();
                break;
        }
    }
}

int select_previous(int item) {
    // Items are numbered 1-7 in a row, so up from the New Hot Key row wraps to the last colour
    // row, and down from the last wraps back.
    const int previous = item == kNewHotKeyItem ? kLastColourItem : item - 1;
    move_cursor_to(previous);
    return previous;
}

int select_next(int item) {
    const int next = item == kLastColourItem ? kNewHotKeyItem : item + 1;
    move_cursor_to(next);
    return next;
}

void change_colour(int item, uint16_t scan) {
    // The New Hot Key row has no colour value to step.
    if (!ItemTable[item].editable) {
        beep();
        return;
    }
    uint16_t& value = editor_state.colour_values[item - kFirstColourItem];
    uint16_t v = value;
    switch (scan) {
        case kKeyKeypadPlus:
        case kKeyEquals:
            // Steps wrap: plus on 15 gives 0, and minus on 0 gives 15.
            v = v == kLargestColour ? 0 : uint16_t(v + 1);
            break;
        case kKeyKeypadMinus:
        case kKeyMinus:
            v = v == 0 ? kLargestColour : uint16_t(v - 1);
            break;
        case kKeySpace:
            v = v < kBrightColourStep ? uint16_t(v + kBrightColourStep)
                                      : uint16_t(v - kBrightColourStep);
            break;
        default:
            beep();
            return;
    }
    // The value is stored only after a step key; then the value column, the attribute words and
    // the samples are redrawn before one show_screen.
    value = v;
    put_value(item, kNormalAttrWord);
    update_samples();
    show_screen();
}

int hot_key_refusal(const HotKey& key) {
    // A key without a modifier is refused before the reserved list is looked at.
    if (key.mask == 0) {
        return kNoShiftKeyRefusal;
    }
    for (unsigned i = 0; i < sizeof kReservedKeys / sizeof kReservedKeys[0]; ++i) {
        const ReservedKey& reserved = kReservedKeys[i];
        // Masks must match exactly, so Ctrl+Alt+T does not meet Alt+T's entry and is accepted.
        if (key.mask == reserved.mask && key.scan == reserved.scan) {
            return reserved.refusal;
        }
    }
    return kHotKeyAccepted;
}

void show_refusal_until_key(int index) {
    char text[kRefusalBufferSize];
    const int length =
        format_text(text, sizeof text, "%s -- Hit any key to resume", RefusalMessages[index]);
    const int start = cell_at(kRefusalRow, kRefusalColumn);
    put_text(text, start, length, kRefusalAttrWord);
    show_screen();
    beep();
    wait_key();
    // Blanks exactly the cells the message took, leaving the rest of row 15 as it was.
    fill_cells(kBlankCell, start, length);
    show_screen();
}
