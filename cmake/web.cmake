# The browser build: qmk.html, one self-contained page (the program compiled to WebAssembly
# from the portable sources plus console/web and runtime/web, the page's scripts from web/,
# the code page 437 font made from the console fonts), where em++ and the fonts are found.
#
# Included by the top CMakeLists.txt. Also run as a script (cmake -P) with
# QMK_WEB_TEMPLATE set, to put the page together and check its size.

# The most the page may weigh, everything in it, in bytes.
set(QMK_WEB_PAGE_LIMIT 65536)

if(QMK_WEB_TEMPLATE)
  # Script mode: QMK_WEB_TEMPLATE, QMK_WEB_SCRIPTS (a list, in order), QMK_WEB_PAGE,
  # QMK_VERSION.
  cmake_policy(VERSION 3.20)
  # The scripts' whole-line comments and indentation stay in their sources: the page is
  # read by browsers, the sources by people.
  set(QMK_WEB_SCRIPTS_TEXT "")
  foreach(script IN LISTS QMK_WEB_SCRIPTS)
    file(READ "${script}" text)
    string(REGEX REPLACE "\n[ ]*//[^\n]*" "" text "\n${text}")
    string(REGEX REPLACE "\n[ ]+" "\n" text "${text}")
    string(APPEND QMK_WEB_SCRIPTS_TEXT "${text}\n")
  endforeach()
  if(QMK_WEB_SCRIPTS_TEXT MATCHES "</script")
    message(FATAL_ERROR "a script of qmk.html contains </script")
  endif()
  file(READ "${QMK_WEB_TEMPLATE}" page)
  string(REPLACE "@QMK_WEB_SCRIPTS@" "${QMK_WEB_SCRIPTS_TEXT}" page "${page}")
  string(REPLACE "@QMK_VERSION@" "${QMK_VERSION}" page "${page}")
  file(WRITE "${QMK_WEB_PAGE}" "${page}")
  file(SIZE "${QMK_WEB_PAGE}" page_size)
  if(page_size GREATER QMK_WEB_PAGE_LIMIT)
    message(FATAL_ERROR "qmk.html is ${page_size} bytes, more than ${QMK_WEB_PAGE_LIMIT}")
  endif()
  message(STATUS "qmk.html: ${page_size} bytes, everything in it")
  return()
endif()

include(GNUInstallDirs)

# The program's facts for the page's scripts, from the C++ headers: made with the host's
# compiler whether or not the page is built, since node's tests of the scripts read them too.
set(QMK_WEB_DIR ${CMAKE_CURRENT_BINARY_DIR}/web)
set(QMK_WEB_CONSTANTS_SCRIPT ${QMK_WEB_DIR}/constants.js)
add_executable(make_web_constants tools/make_web_constants.cpp ${QMK_CP437_SOURCE}
  ${PROJECT_SOURCE_DIR}/console/linux/cp437.cpp)
target_include_directories(make_web_constants PRIVATE ${PROJECT_SOURCE_DIR})
# The screen's frame and the editor's item table, from the program's own sources.
target_link_libraries(make_web_constants PRIVATE qmk_core)
add_custom_command(
  OUTPUT ${QMK_WEB_CONSTANTS_SCRIPT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QMK_WEB_DIR}
  COMMAND make_web_constants ${QMK_WEB_CONSTANTS_SCRIPT}
  DEPENDS make_web_constants
  COMMENT "Writing the program's constants for the page's scripts"
  VERBATIM)
add_custom_target(qmk_web_constants ALL DEPENDS ${QMK_WEB_CONSTANTS_SCRIPT})

find_program(QMK_EMXX em++)
find_path(QMK_CONSOLE_FONTS FullGreek-VGA16.psf.gz PATHS /usr/share/consolefonts)
# em++ runs node scripts that need acorn; Debian keeps it where its node does not look.
find_path(QMK_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs)
find_package(ZLIB)
if(NOT QMK_EMXX OR NOT QMK_CONSOLE_FONTS OR NOT ZLIB_FOUND)
  message(STATUS "qmk.html: not built (it needs em++, the console fonts of "
                 "console-setup-linux and zlib)")
  return()
endif()

add_executable(make_web_font tools/make_web_font.cpp ${QMK_CP437_SOURCE})
target_include_directories(make_web_font PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(make_web_font PRIVATE ZLIB::ZLIB)
add_executable(make_web_wasm tools/make_web_wasm.cpp)
target_include_directories(make_web_wasm PRIVATE ${PROJECT_SOURCE_DIR})

set(QMK_WEB_FONT_SOURCE ${QMK_WEB_DIR}/cp437_font.cpp)
set(QMK_WEB_PROGRAM_SCRIPT ${QMK_WEB_DIR}/program.js)
set(QMK_WEB_WASM ${QMK_WEB_DIR}/program.wasm)
set(QMK_WEB_WASM_SCRIPT ${QMK_WEB_DIR}/wasm.js)
set(QMK_WEB_PAGE ${CMAKE_CURRENT_BINARY_DIR}/qmk.html)

# FullGreek has all but six of code page 437's glyphs, and Uni2 those.
set(QMK_WEB_FONTS ${QMK_CONSOLE_FONTS}/FullGreek-VGA16.psf.gz
                  ${QMK_CONSOLE_FONTS}/Uni2-VGA16.psf.gz)
add_custom_command(
  OUTPUT ${QMK_WEB_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QMK_WEB_DIR}
  COMMAND make_web_font ${QMK_WEB_FONT_SOURCE} ${QMK_WEB_FONTS}
  DEPENDS make_web_font ${QMK_WEB_FONTS}
  COMMENT "Making the code page 437 font of qmk.html"
  VERBATIM)

file(GLOB QMK_WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/console/web/*.cpp
  ${PROJECT_SOURCE_DIR}/runtime/web/*.cpp)
set(QMK_WEB_SOURCES ${QMK_PORTABLE_SOURCES} ${QMK_CASED_NAMES_SOURCES} ${QMK_PC_KEYBOARD_SOURCES}
    ${QMK_HOSTED_PC_SOURCE}
    ${QMK_WEB_PLATFORM_SOURCES} ${QMK_WEB_FONT_SOURCE} ${PROJECT_SOURCE_DIR}/app/web_main.cpp)
# One link of everything at -Os: the program as createQmk(), its WebAssembly beside it (the
# page carries it as a script of its own and hands each instance the module it compiled
# once, through instantiateWasm), blocking key reads and waits through ASYNCIFY, no file
# system, no fallbacks for browsers older than WebAssembly's.
set(QMK_WEB_FLAGS
  -std=c++17 -Os ${QMK_WARNING_OPTIONS} ${QMK_FREESTANDING_OPTIONS}
  -I${PROJECT_SOURCE_DIR} -D${QMK_VERSION_DEFINITION}
  -sASYNCIFY -sMODULARIZE -sEXPORT_NAME=createQmk -sENVIRONMENT=web -sFILESYSTEM=0
  -sMALLOC=emmalloc -sTEXTDECODER=2 -sSUPPORT_ERRNO=0 -sSUPPORT_LONGJMP=0 -sEXPORTED_RUNTIME_METHODS=ccall
  -sINCOMING_MODULE_JS_API=page,instantiateWasm -sDYNAMIC_EXECUTION=0)
set(QMK_WEB_ENVIRONMENT)
if(QMK_NODE_MODULES)
  set(QMK_WEB_ENVIRONMENT ${CMAKE_COMMAND} -E env NODE_PATH=${QMK_NODE_MODULES})
endif()
file(GLOB QMK_WEB_HEADERS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/*/*.h ${PROJECT_SOURCE_DIR}/console/web/*.h
  ${PROJECT_SOURCE_DIR}/runtime/web/*.h)
add_custom_command(
  OUTPUT ${QMK_WEB_PROGRAM_SCRIPT} ${QMK_WEB_WASM}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QMK_WEB_DIR}
  COMMAND ${QMK_WEB_ENVIRONMENT} ${QMK_EMXX} ${QMK_WEB_FLAGS} ${QMK_WEB_SOURCES}
          -o ${QMK_WEB_PROGRAM_SCRIPT}
  DEPENDS ${QMK_WEB_SOURCES} ${QMK_WEB_HEADERS}
  COMMENT "Compiling the program of qmk.html with em++"
  VERBATIM)

add_custom_command(
  OUTPUT ${QMK_WEB_WASM_SCRIPT}
  COMMAND make_web_wasm ${QMK_WEB_WASM_SCRIPT} ${QMK_WEB_WASM}
  DEPENDS make_web_wasm ${QMK_WEB_WASM}
  COMMENT "Putting the program of qmk.html into a script"
  VERBATIM)

# The page's scripts in the order they build on each other; the page's glue last.
set(QMK_WEB_SCRIPTS
  ${QMK_WEB_CONSTANTS_SCRIPT}
  ${QMK_WEB_WASM_SCRIPT}
  ${PROJECT_SOURCE_DIR}/web/unpack.js
  ${PROJECT_SOURCE_DIR}/web/keyboard.js
  ${PROJECT_SOURCE_DIR}/web/screen.js
  ${PROJECT_SOURCE_DIR}/web/reader.js
  ${PROJECT_SOURCE_DIR}/web/speaker.js
  ${PROJECT_SOURCE_DIR}/web/files.js
  ${QMK_WEB_PROGRAM_SCRIPT}
  ${PROJECT_SOURCE_DIR}/web/page.js)
set(QMK_WEB_TEMPLATE_FILE ${PROJECT_SOURCE_DIR}/web/qmk.html.in)
add_custom_command(
  OUTPUT ${QMK_WEB_PAGE}
  COMMAND ${CMAKE_COMMAND} -DQMK_WEB_TEMPLATE=${QMK_WEB_TEMPLATE_FILE}
          "-DQMK_WEB_SCRIPTS=${QMK_WEB_SCRIPTS}" -DQMK_WEB_PAGE=${QMK_WEB_PAGE}
          -DQMK_VERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/web.cmake
  DEPENDS ${QMK_WEB_SCRIPTS} ${QMK_WEB_TEMPLATE_FILE} ${PROJECT_SOURCE_DIR}/cmake/web.cmake
  COMMENT "Putting qmk.html together"
  VERBATIM)
add_custom_target(qmk_web ALL DEPENDS ${QMK_WEB_PAGE})

install(FILES ${QMK_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/qmk/web)
