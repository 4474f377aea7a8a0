// Writes the character-to-key tables of the keyboard layouts, as C++ source, for the
// terminal platform (console/linux/terminal/layout_tables.h declares what it defines).
//
//   make_layout_tables RULES_LIST OUTPUT
//
// RULES_LIST is xkb-data's list of layouts and variants (rules/base.lst). Every layout and
// every variant in it is compiled with libxkbcommon (rules "evdev", model "pc105"); for each
// key of the PC's main block (scan codes 2-13, 16-27, 30-41, 43-53, and 86, the extra key of
// ISO keyboards) the characters of levels 1-4 of its first group are read, one row of
// characters a level. Layouts that type the same as "us" are named but get no rows; equal
// rows are written once. Runs at build time only: qmk itself links no xkb library.
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/scan_codes.h"

namespace {

// The main block's scan codes; an evdev key code is the scan code plus 8 in X terms.
std::vector<int> main_block_keys() {
    std::vector<int> keys;
    for (int scan = 2; scan <= 13; ++scan)
        keys.push_back(scan);
    for (int scan = 16; scan <= 27; ++scan)
        keys.push_back(scan);
    for (int scan = 30; scan <= 41; ++scan)
        keys.push_back(scan);
    for (int scan = 43; scan <= 53; ++scan)
        keys.push_back(scan);
    keys.push_back(kKeyIsoExtra);
    return keys;
}
constexpr int kEvdevOffset = 8;
constexpr int kLevels = 4;

// One level of a layout: the character of each main-block key (main_block_keys order), 0
// where the key types none there.
using Row = std::vector<unsigned>;
using Levels = std::vector<Row>;  // kLevels rows

// "layout" and "layout(variant)" names from the list's layout and variant sections.
std::vector<std::pair<std::string, std::string>> read_names(const char* path) {
    std::ifstream in(path);
    std::vector<std::pair<std::string, std::string>> names;
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        if (line.rfind("! ", 0) == 0) {
            section = line.substr(2);
            continue;
        }
        std::istringstream words(line);
        std::string first;
        std::string second;
        if (!(words >> first)) {
            continue;
        }
        if (section == "layout") {
            names.push_back({first, ""});
        } else if (section == "variant" && (words >> second) && second.back() == ':') {
            names.push_back({second.substr(0, second.size() - 1), first});
        }
    }
    return names;
}

// The layout's levels, or false where libxkbcommon cannot compile it.
bool layout_levels(xkb_context* context, const std::string& layout, const std::string& variant,
                   Levels& levels) {
    xkb_rule_names names = {};
    names.rules = "evdev";
    names.model = "pc105";
    names.layout = layout.c_str();
    names.variant = variant.c_str();
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        return false;
    }
    levels.assign(kLevels, Row());
    for (int level = 0; level < kLevels; ++level) {
        for (int key : main_block_keys()) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(
                keymap, xkb_keycode_t(key + kEvdevOffset), 0, xkb_level_index_t(level), &symbols);
            unsigned character = count == 1 ? xkb_keysym_to_utf32(symbols[0]) : 0;
            // Control characters and characters past 16 bits are no key of a text terminal.
            if (character < 0x20 || character == 0x7F || character > 0xFFFF) {
                character = 0;
            }
            levels[size_t(level)].push_back(character);
        }
    }
    xkb_keymap_unref(keymap);
    return true;
}

// Every layout's rows, shared where two layouts type the same at a level.
struct Tables {
    std::vector<Row> rows;
    // Name ("de", "fr(bepo)") -> index of its row at each level; empty: types as us.
    std::map<std::string, std::vector<size_t>> named;
    size_t layouts = 0;  // names without a variant
};

// Adds the layout `name` typing `levels` to the tables; a layout that types as us gets no
// rows of its own.
void add_layout(Tables& tables, const std::string& name, const Levels& levels, const Levels& us) {
    std::vector<size_t>& indices = tables.named[name];
    if (levels == us) {
        return;
    }
    for (const Row& row : levels) {
        const auto same = std::find(tables.rows.begin(), tables.rows.end(), row);
        indices.push_back(size_t(same - tables.rows.begin()));
        if (same == tables.rows.end()) {
            tables.rows.push_back(row);
        }
    }
}

// The tables of every layout and variant in the rules list `rules_list` that compiles; false
// after a message when xkb or the us layout cannot be had.
bool collect_tables(const char* rules_list, Tables& tables) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (context == nullptr) {
        std::fprintf(stderr, "make_layout_tables: no xkb context\n");
        return false;
    }
    xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    Levels us;
    if (!layout_levels(context, "us", "", us)) {
        std::fprintf(stderr, "make_layout_tables: the us layout does not compile\n");
        xkb_context_unref(context);
        return false;
    }
    for (const auto& [layout, variant] : read_names(rules_list)) {
        Levels levels;
        if (!layout_levels(context, layout, variant, levels)) {
            continue;
        }
        tables.layouts += variant.empty() ? 1 : 0;
        add_layout(tables, variant.empty() ? layout : layout + "(" + variant + ")", levels, us);
    }
    xkb_context_unref(context);
    return true;
}

// The C++ source of the tables, for console/linux/terminal/layout_tables.h.
std::string table_source(const Tables& tables) {
    std::ostringstream out;
    out << "// Generated by tools/make_layout_tables from xkb-data; not edited by hand.\n"
        << "#include \"console/linux/terminal/layout_tables.h\"\n\n";
    out << "const uint8_t kLayoutRowKeys[kLayoutRowLength] = {";
    for (int key : main_block_keys()) {
        out << key << ", ";
    }
    out << "};\n\n";
    out << "alignas(kLayoutRowsAlignment) const LayoutRow kLayoutRows[] = {\n";
    for (const Row& row : tables.rows) {
        out << "    {{";
        for (unsigned character : row) {
            out << "0x" << std::hex << character << std::dec << ", ";
        }
        out << "}},\n";
    }
    out << "};\n\n";
    out << "const LayoutName kLayoutNames[] = {\n";
    for (const auto& [name, indices] : tables.named) {
        out << "    {\"" << name << "\", {";
        for (size_t level = 0; level < kLevels; ++level) {
            out << (indices.empty() ? std::string("kNoLayoutRow") : std::to_string(indices[level]))
                << ", ";
        }
        out << "}},\n";
    }
    out << "};\n\n";
    out << "const size_t kLayoutNameCount = " << tables.named.size() << ";\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_layout_tables RULES_LIST OUTPUT\n");
        return 2;
    }
    Tables tables;
    if (!collect_tables(argv[1], tables)) {
        return 1;
    }
    std::ofstream file(argv[2]);
    file << table_source(tables);
    if (!file) {
        std::fprintf(stderr, "make_layout_tables: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("make_layout_tables: %zu names (%zu layouts), %zu rows\n", tables.named.size(),
                tables.layouts, tables.rows.size());
    return 0;
}
