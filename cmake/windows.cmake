# The Windows build: qmk.exe, a Windows console program for x86-64, from the portable sources
# plus console/windows and runtime/windows, with Debian's mingw-w64 (the posix-threads g++),
# linked statically so that it imports only the system's own DLLs. One compiler run makes it,
# as em++ makes the page's program.
#
# Included by the top CMakeLists.txt; sets QMK_WINDOWS_EXE (empty where it is not built) and
# qmk_add_windows_program for the tests' own Windows programs.

set(QMK_WINDOWS_EXE "")
find_program(QMK_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(QMK_MINGW_OBJDUMP x86_64-w64-mingw32-objdump)
if(NOT QMK_MINGW_CXX)
  message(STATUS "qmk.exe: not built (it needs x86_64-w64-mingw32-g++-posix, "
                 "from g++-mingw-w64-x86-64-posix)")
  return()
endif()

# Optimised, every function in a section of its own and those never reached dropped, symbols
# stripped: the program is one file a user copies.
set(QMK_WINDOWS_FLAGS
  -std=c++17 -O2 ${QMK_WARNING_OPTIONS} -fno-exceptions -fno-rtti
  -ffunction-sections -fdata-sections -municode -static -s -Wl,--gc-sections
  -I${PROJECT_SOURCE_DIR} -D${QMK_VERSION_DEFINITION} -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN)

# qmk_add_windows_program(TARGET FILE_NAME SOURCE...): FILE_NAME in the current binary
# directory from the SOURCEs, part of ALL; sets <TARGET>_PATH in the caller's scope.
function(qmk_add_windows_program target file_name)
  set(program ${CMAKE_CURRENT_BINARY_DIR}/${file_name})
  # The target depends on a stamp: CMake reads a dependency named "<name>.exe" as the target
  # <name> (here qmk, the Linux build).
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*/*.h
       ${PROJECT_SOURCE_DIR}/console/windows/*.h ${PROJECT_SOURCE_DIR}/runtime/windows/*.h)
  add_custom_command(
    OUTPUT ${program} ${stamp}
    COMMAND ${QMK_MINGW_CXX} ${QMK_WINDOWS_FLAGS} ${ARGN} -o ${program}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARGN} ${headers}
    COMMENT "Compiling ${file_name} with mingw-w64"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
  set(${target}_PATH ${program} PARENT_SCOPE)
endfunction()

file(GLOB QMK_WINDOWS_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/console/windows/*.cpp
  ${PROJECT_SOURCE_DIR}/runtime/windows/*.cpp)
# The record-to-key-event rule (console/win32_key_record) is the one Windows Terminal's
# decoder uses too.
qmk_add_windows_program(qmk_windows qmk.exe
  ${QMK_PORTABLE_SOURCES} ${QMK_CASED_NAMES_SOURCES} ${QMK_PC_KEYBOARD_SOURCES}
  ${QMK_HOSTED_PC_SOURCE} ${QMK_CP437_SOURCE}
  ${QMK_WINDOWS_PLATFORM_SOURCES}
  ${PROJECT_SOURCE_DIR}/app/help_lists.cpp
  ${PROJECT_SOURCE_DIR}/app/windows_main.cpp)
set(QMK_WINDOWS_EXE ${qmk_windows_PATH})
