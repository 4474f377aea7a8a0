# The keyboard layouts' character-to-key tables of the terminal platform, made at build time
# by tools/make_layout_tables from xkb-data's layouts with libxkbcommon (Debian packages
# xkb-data and libxkbcommon-dev). qmk links none of it: the tables are plain data.
#
# Without libxkbcommon or xkb-data the build goes on with no layout but US: a layout named
# by QMK_KEYBOARD_LAYOUT or the system's keyboard configuration is then unknown to qmk, which
# says so and reads keys as US ones. Sets QMK_LAYOUT_TABLES_SOURCE.

set(QMK_LAYOUT_TABLES_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/layout_tables.cpp)
set(QMK_XKB_RULES_LIST /usr/share/X11/xkb/rules/base.lst CACHE FILEPATH
  "xkb-data's list of layouts and variants that the layout tables cover")
find_path(QMK_XKBCOMMON_INCLUDE_DIR xkbcommon/xkbcommon.h)
find_library(QMK_XKBCOMMON_LIBRARY xkbcommon)

if(QMK_XKBCOMMON_INCLUDE_DIR AND QMK_XKBCOMMON_LIBRARY AND EXISTS ${QMK_XKB_RULES_LIST})
  add_executable(make_layout_tables tools/make_layout_tables.cpp)
  target_include_directories(make_layout_tables PRIVATE ${QMK_XKBCOMMON_INCLUDE_DIR}
                             ${PROJECT_SOURCE_DIR})
  target_link_libraries(make_layout_tables PRIVATE ${QMK_XKBCOMMON_LIBRARY})
  # In a sanitizer build the generator is instrumented too: what libxkbcommon keeps until
  # the process ends is no leak of qmk's.
  add_custom_command(OUTPUT ${QMK_LAYOUT_TABLES_SOURCE}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:make_layout_tables> ${QMK_XKB_RULES_LIST} ${QMK_LAYOUT_TABLES_SOURCE}
    DEPENDS make_layout_tables ${QMK_XKB_RULES_LIST}
    COMMENT "Layout tables from ${QMK_XKB_RULES_LIST}"
    VERBATIM)
else()
  message(WARNING "libxkbcommon-dev or xkb-data missing: qmk knows no keyboard layout but US")
  file(WRITE ${QMK_LAYOUT_TABLES_SOURCE}.new
    "// No xkb-data or libxkbcommon at configure time: the US layout alone.\n"
    "#include \"console/linux/terminal/layout_tables.h\"\n\n"
    "const uint8_t kLayoutRowKeys[kLayoutRowLength] = {};\n"
    "const LayoutRow kLayoutRows[] = {{}};\n"
    "const LayoutName kLayoutNames[] = {{\"us\", {kNoLayoutRow, kNoLayoutRow, kNoLayoutRow, kNoLayoutRow}}};\n"
    "const size_t kLayoutNameCount = 1;\n")
  configure_file(${QMK_LAYOUT_TABLES_SOURCE}.new ${QMK_LAYOUT_TABLES_SOURCE} COPYONLY)
endif()
