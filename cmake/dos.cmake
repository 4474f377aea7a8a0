# The DOS build: QMK.COM, a tiny-model real-mode .COM of 8086 code for any PC from the 8088
# up, from the portable sources plus runtime/dos and console/dos, with Open Watcom v2's
# 16-bit C++ compiler (wpp) and linker (wlink). Open Watcom's tiny-model start-up (cstart_t)
# and the few C library routines the program calls are linked into it.
#
# The toolchain: WATCOM (the environment or the cache), an Open Watcom v2 installation; or
# the kit beside the project, ../shared/toolchains/open-watcom-v2-dos16.tar.xz, unpacked
# into the build tree. Without either, QMK.COM and its tests are left out with one line
# saying so, and every other build and test runs.
#
# Included by the top CMakeLists.txt. Also run as a script (cmake -P) after each link with
# QMK_DOS_REPORT_MAP set, to report the size of a .COM and the memory it needs.

if(QMK_DOS_REPORT_MAP)
  # Script mode: QMK_DOS_REPORT_MAP (wlink's map), QMK_DOS_REPORT_COM, QMK_DOS_REPORT_NEED
  # (the file the memory need is written to).
  file(READ ${QMK_DOS_REPORT_MAP} map)
  # The end of bss: the end of the one group (wlink's "Memory size"); its start: the _BSS
  # segment's address, as segment:offset.
  if(NOT map MATCHES "\nMemory size: +([0-9a-f]+) " OR
     NOT map MATCHES "\n_BSS +BSS +DGROUP +([0-9a-f]+):([0-9a-f]+) ")
    message(FATAL_ERROR "no memory size or _BSS segment in ${QMK_DOS_REPORT_MAP}")
  endif()
  math(EXPR _edata "0x${CMAKE_MATCH_1} * 16 + 0x${CMAKE_MATCH_2}" OUTPUT_FORMAT DECIMAL)
  string(REGEX MATCH "\nMemory size: +([0-9a-f]+) " size_line "${map}")
  math(EXPR _end "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
  file(SIZE ${QMK_DOS_REPORT_COM} com_size)
  get_filename_component(com_name ${QMK_DOS_REPORT_COM} NAME)
  math(EXPR bss_size "${_end} - ${_edata}")
  # The start-up (cstart_t) puts the stack above bss: the top of the stack at the end of bss
  # rounded up to a paragraph plus the stack size (the word __stacksize, at least 2 KB),
  # rounded up to a paragraph. It refuses to run unless the block holds more paragraphs
  # than that.
  if(NOT map MATCHES "\n([0-9a-f]+):([0-9a-f]+) +__stacksize\n")
    message(FATAL_ERROR "no __stacksize in ${QMK_DOS_REPORT_MAP}")
  endif()
  math(EXPR stack_word "0x${CMAKE_MATCH_1} * 16 + 0x${CMAKE_MATCH_2} - 0x100")
  file(READ ${QMK_DOS_REPORT_COM} stack_bytes OFFSET ${stack_word} LIMIT 2 HEX)
  string(SUBSTRING "${stack_bytes}" 0 2 low)
  string(SUBSTRING "${stack_bytes}" 2 2 high)
  math(EXPR stack "0x${high}${low}")
  if(stack LESS 2048)
    set(stack 2048)
  endif()
  math(EXPR stack_top "((((${_end} + 15) / 16 * 16) + ${stack} + 15) / 16) * 16")
  math(EXPR memory_paragraphs "${stack_top} / 16 + 1")
  math(EXPR memory_bytes "${memory_paragraphs} * 16")
  if(stack_top GREATER 65534)
    message(FATAL_ERROR "${com_name} does not fit in its 64 KB segment: ${com_size} bytes of "
                        "file, bss ends at ${_end}, stack ${stack} bytes")
  endif()
  # QMK.COM's own limits: the file at most 20 KB, the memory it needs at most 48 KB.
  if(com_name STREQUAL "QMK.COM" AND (com_size GREATER 20480 OR memory_bytes GREATER 49152))
    message(FATAL_ERROR "${com_name} is over its limits: ${com_size} bytes of file (at most "
                        "20480), ${memory_bytes} bytes of memory (at most 49152)")
  endif()
  file(WRITE ${QMK_DOS_REPORT_NEED}
       "memory_paragraphs ${memory_paragraphs}\nfile_bytes ${com_size}\n")
  message(STATUS "${com_name}: ${com_size} bytes (code and data); bss ${bss_size} bytes; "
                 "stack ${stack} bytes; needs ${memory_bytes} bytes "
                 "(${memory_paragraphs} paragraphs) of memory")
  return()
endif()

# The toolchain: WATCOM, or the kit beside the project unpacked into the build tree.
set(WATCOM "$ENV{WATCOM}" CACHE PATH "An Open Watcom v2 installation for the DOS build")
get_filename_component(QMK_WATCOM_KIT_BESIDE
  ${PROJECT_SOURCE_DIR}/../shared/toolchains/open-watcom-v2-dos16.tar.xz ABSOLUTE)
set(QMK_WATCOM_KIT ${QMK_WATCOM_KIT_BESIDE} CACHE FILEPATH
    "The Open Watcom v2 kit for the DOS build, used when WATCOM is not set")
set(QMK_WATCOM_ROOT "")
if(WATCOM)
  set(QMK_WATCOM_ROOT ${WATCOM})
elseif(EXISTS ${QMK_WATCOM_KIT})
  set(QMK_WATCOM_ROOT ${CMAKE_BINARY_DIR}/open-watcom/ow16)
  set(unpacked ${CMAKE_BINARY_DIR}/open-watcom/unpacked.stamp)
  if(NOT EXISTS ${unpacked} OR ${QMK_WATCOM_KIT} IS_NEWER_THAN ${unpacked})
    file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/open-watcom)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/open-watcom)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xJf ${QMK_WATCOM_KIT}
                    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/open-watcom RESULT_VARIABLE unpacked_kit)
    if(NOT unpacked_kit EQUAL 0)
      message(FATAL_ERROR "could not unpack ${QMK_WATCOM_KIT}")
    endif()
    file(TOUCH ${unpacked})
  endif()
endif()

# Binaries: bin/ in the kit, binl64/ or binl/ in a Linux installation of Open Watcom v2;
# the start-up and the 16-bit DOS C and C++ libraries: lib/ in the kit, lib286/dos/ and
# lib286/ in an installation.
unset(QMK_WPP CACHE)
unset(QMK_WLINK CACHE)
unset(QMK_WLIB CACHE)
unset(QMK_WATCOM_CSTART CACHE)
unset(QMK_WATCOM_CLIB CACHE)
unset(QMK_WATCOM_CPPLIB CACHE)
if(QMK_WATCOM_ROOT)
  set(bin_hints ${QMK_WATCOM_ROOT}/bin ${QMK_WATCOM_ROOT}/binl64 ${QMK_WATCOM_ROOT}/binl)
  set(lib_hints ${QMK_WATCOM_ROOT}/lib ${QMK_WATCOM_ROOT}/lib286/dos ${QMK_WATCOM_ROOT}/lib286)
  find_program(QMK_WPP wpp HINTS ${bin_hints} NO_DEFAULT_PATH)
  find_program(QMK_WLINK wlink HINTS ${bin_hints} NO_DEFAULT_PATH)
  find_program(QMK_WLIB wlib HINTS ${bin_hints} NO_DEFAULT_PATH)
  find_file(QMK_WATCOM_CSTART cstart_t.obj HINTS ${lib_hints} NO_DEFAULT_PATH)
  find_file(QMK_WATCOM_CLIB clibs.lib HINTS ${lib_hints} NO_DEFAULT_PATH)
  find_file(QMK_WATCOM_CPPLIB plibs.lib HINTS ${lib_hints} NO_DEFAULT_PATH)
endif()
if(NOT QMK_WPP OR NOT QMK_WLINK OR NOT QMK_WLIB OR NOT QMK_WATCOM_CSTART OR NOT QMK_WATCOM_CLIB
   OR NOT QMK_WATCOM_CPPLIB)
  message(STATUS "QMK.COM not built: no Open Watcom v2 (set WATCOM to an installation, or "
                 "put open-watcom-v2-dos16.tar.xz in ../shared/toolchains/)")
  return()
endif()
message(STATUS "QMK.COM: Open Watcom v2 in ${QMK_WATCOM_ROOT}")

# 8086 code (-0), small model (tiny when linked as a .COM), size first, no stack checks, no
# default-library records, no exceptions, C++ with namespaces and the two-argument
# static_assert (-za0x), warnings as errors but W014 (a header's constant that this source
# does not use).
set(QMK_DOS_COMPILE_OPTIONS
  -zq -0 -ms -os -s -zl -xd -bt=dos -w3 -we -wcd=14 -za0x -i=${PROJECT_SOURCE_DIR}
  -i=${QMK_WATCOM_ROOT}/h "-dQMK_VERSION=\"${PROJECT_VERSION}\"")
set(QMK_WATCOM_ENV ${CMAKE_COMMAND} -E env WATCOM=${QMK_WATCOM_ROOT})

file(GLOB QMK_DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/runtime/dos/*.cpp
  ${PROJECT_SOURCE_DIR}/console/dos/*.cpp)

# The table QMK.COM tells the BIOS's scan codes by (console/dos/bios_scan_codes.cpp): a
# header of constants written from the PC keyboard model by a tool built with the host's
# compiler, in the build's dos/ directory.
add_executable(make_scan_code_table tools/make_scan_code_table.cpp
  ${PROJECT_SOURCE_DIR}/console/pc_keyboard.cpp)
target_include_directories(make_scan_code_table PRIVATE ${PROJECT_SOURCE_DIR})
set(QMK_DOS_GENERATED_DIR ${CMAKE_BINARY_DIR}/dos/generated)
set(QMK_DOS_SCAN_CODE_TABLE ${QMK_DOS_GENERATED_DIR}/bios_scan_code_table.h)
add_custom_command(
  OUTPUT ${QMK_DOS_SCAN_CODE_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QMK_DOS_GENERATED_DIR}
  COMMAND make_scan_code_table ${QMK_DOS_SCAN_CODE_TABLE}
  DEPENDS make_scan_code_table
  COMMENT "Writing the BIOS's scan codes by shift state for QMK.COM"
  VERBATIM)
add_custom_target(qmk_dos_scan_code_table DEPENDS ${QMK_DOS_SCAN_CODE_TABLE})
list(APPEND QMK_DOS_COMPILE_OPTIONS -i=${QMK_DOS_GENERATED_DIR})

# Every header a DOS source may include: each object depends on all of them (wpp's own
# dependency lists name the source without its directory; the whole DOS build compiles in a
# few seconds).
file(GLOB QMK_DOS_HEADERS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/app/*.h ${PROJECT_SOURCE_DIR}/target/*.h
  ${PROJECT_SOURCE_DIR}/editor/*.h ${PROJECT_SOURCE_DIR}/console/*.h
  ${PROJECT_SOURCE_DIR}/runtime/*.h ${PROJECT_SOURCE_DIR}/runtime/dos/*.h
  ${PROJECT_SOURCE_DIR}/tests/dos/*.h)
list(APPEND QMK_DOS_HEADERS ${QMK_DOS_SCAN_CODE_TABLE})

# qmk_dos_objects(OUT_VARIABLE DIRECTORY SOURCE...): compiles each SOURCE with wpp into
# DIRECTORY (its path below the project kept). Sets OUT_VARIABLE to the objects.
function(qmk_dos_objects out directory)
  set(objects "")
  foreach(source ${ARGN})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(REGEX REPLACE "\\.cpp$" ".obj" relative ${relative})
    set(object ${directory}/${relative})
    get_filename_component(object_directory ${object} DIRECTORY)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${object_directory}
      COMMAND ${QMK_WATCOM_ENV} ${QMK_WPP} ${QMK_DOS_COMPILE_OPTIONS} -fo=${object}
              -fr=${object}.err ${source}
      DEPENDS ${source} ${QMK_DOS_HEADERS}
      COMMENT "Compiling ${relative} for the 8086"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# Everything but the entry point, compiled once as a library; each .COM links what it uses.
set(QMK_DOS_CORE_LIBRARY ${CMAKE_BINARY_DIR}/dos/qmk_dos_core.lib)
qmk_dos_objects(QMK_DOS_CORE_OBJECTS ${CMAKE_BINARY_DIR}/dos/core
  ${QMK_PORTABLE_SOURCES} ${QMK_DOS_PLATFORM_SOURCES})
add_custom_command(
  OUTPUT ${QMK_DOS_CORE_LIBRARY}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QMK_DOS_CORE_LIBRARY}
  COMMAND ${QMK_WATCOM_ENV} ${QMK_WLIB} -q -n ${QMK_DOS_CORE_LIBRARY} ${QMK_DOS_CORE_OBJECTS}
  DEPENDS ${QMK_DOS_CORE_OBJECTS}
  COMMENT "Collecting the 8086 objects of QMK.COM's core"
  VERBATIM)
add_custom_target(qmk_dos_core DEPENDS ${QMK_DOS_CORE_LIBRARY})

# The other portable sources, which QMK.COM leaves out (the DOS-name rules, the emulated
# PC's keyboard and type-ahead, the code page 437 glyphs): compiled by wpp too, so that the
# compiler keeps all of them in the dialect both compilers take.
qmk_dos_objects(QMK_DOS_DIALECT_OBJECTS ${CMAKE_BINARY_DIR}/dos/dialect
  ${QMK_CASED_NAMES_SOURCES} ${QMK_PC_KEYBOARD_SOURCES} ${QMK_HOSTED_PC_SOURCE}
  ${QMK_CP437_SOURCE})
add_custom_target(qmk_dos_dialect ALL DEPENDS ${QMK_DOS_DIALECT_OBJECTS})
add_dependencies(qmk_dos_dialect qmk_dos_scan_code_table)

# qmk_add_dos_com(TARGET FILE_NAME SOURCE...): builds FILE_NAME (in the current binary
# directory) from the C++ SOURCEs, Open Watcom's start-up and the core, as part of ALL,
# with its link map TARGET.map and its memory need TARGET.need beside it. Sets
# <TARGET>_PATH in the caller's scope.
function(qmk_add_dos_com target file_name)
  set(directory ${CMAKE_CURRENT_BINARY_DIR})
  set(com ${directory}/${file_name})
  set(map ${directory}/${target}.map)
  set(need ${directory}/${target}.need)
  qmk_dos_objects(objects ${directory}/${target}_objects ${ARGN})
  set(files "")
  foreach(object ${objects})
    list(APPEND files file ${object})
  endforeach()
  add_custom_command(
    OUTPUT ${com} ${map} ${need}
    COMMAND ${QMK_WATCOM_ENV} ${QMK_WLINK} name ${com} format dos com
            option quiet option eliminate option map=${map}
            file ${QMK_WATCOM_CSTART} ${files} library ${QMK_DOS_CORE_LIBRARY}
            library ${QMK_WATCOM_CLIB} library ${QMK_WATCOM_CPPLIB}
    COMMAND ${CMAKE_COMMAND} -DQMK_DOS_REPORT_MAP=${map} -DQMK_DOS_REPORT_COM=${com}
            -DQMK_DOS_REPORT_NEED=${need}
            -P ${PROJECT_SOURCE_DIR}/cmake/dos.cmake
    DEPENDS ${objects} ${QMK_DOS_CORE_LIBRARY} ${QMK_WATCOM_CSTART} ${QMK_WATCOM_CLIB}
            ${PROJECT_SOURCE_DIR}/cmake/dos.cmake
            ${QMK_WATCOM_CPPLIB}
    COMMENT "Linking ${file_name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${com})
  # The core and the generated header are made in the top directory; a .COM of the tests'
  # directories waits for them.
  add_dependencies(${target} qmk_dos_core qmk_dos_scan_code_table)
  set(${target}_PATH ${com} PARENT_SCOPE)
endfunction()

qmk_add_dos_com(qmk_com QMK.COM ${PROJECT_SOURCE_DIR}/app/dos_main.cpp)
