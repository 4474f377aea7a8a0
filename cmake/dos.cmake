# The DOS build: QMK.COM, a tiny-model real-mode .COM for a 386 or later, from the portable
# sources plus runtime/dos and console/dos, with the machine's g++ (-m16) and binutils.
#
# Included by the top CMakeLists.txt. Also run as a script (cmake -P) after each link with
# QMK_DOS_REPORT_ELF set, to report the size of a .COM and its free room in the segment.

if(QMK_DOS_REPORT_ELF)
  # Script mode: QMK_DOS_REPORT_ELF, QMK_DOS_REPORT_COM, QMK_DOS_NM, QMK_DOS_STACK_SIZE.
  execute_process(COMMAND ${QMK_DOS_NM} ${QMK_DOS_REPORT_ELF}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
  if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${QMK_DOS_REPORT_ELF}")
  endif()
  foreach(name __file_end __bss_start __bss_end __memory_paragraphs)
    if(symbols MATCHES "([0-9a-f]+) [A-Za-z] ([_A-Za-z0-9]*${name}[_A-Za-z0-9]*)\n")
      math(EXPR ${name} "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
    endif()
  endforeach()
  file(SIZE ${QMK_DOS_REPORT_COM} com_size)
  get_filename_component(com_name ${QMK_DOS_REPORT_COM} NAME)
  math(EXPR bss_size "${__bss_end} - ${__bss_start}")
  math(EXPR free_room "65536 - ${__bss_end} - ${QMK_DOS_STACK_SIZE}")
  # DOS loads a .COM at offset 100h and needs 2 bytes of stack for its return address.
  if(com_size GREATER 65278 OR free_room LESS 0)
    message(FATAL_ERROR "${com_name} does not fit in its 64 KB segment: "
                        "${com_size} bytes of file, bss ends at ${__bss_end}, "
                        "stack ${QMK_DOS_STACK_SIZE} bytes")
  endif()
  # The target image's block, when the program has one: its size as the linker placed it.
  execute_process(COMMAND ${QMK_DOS_NM} -S -C ${QMK_DOS_REPORT_ELF}
                  OUTPUT_VARIABLE sized_symbols RESULT_VARIABLE nm_result)
  set(image_note "")
  if(nm_result EQUAL 0 AND sized_symbols MATCHES "[0-9a-f]+ ([0-9a-f]+) [bB] [^\n]*::arena\n")
    math(EXPR image_size "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT DECIMAL)
    set(image_note " (the ${image_size}-byte target image included)")
  endif()
  # What the start-up code asks of DOS's memory block, in bytes and 16-byte paragraphs.
  math(EXPR memory_bytes "${__memory_paragraphs} * 16")
  message(STATUS "${com_name}: ${com_size} bytes (code and data); bss ${bss_size} bytes"
                 "${image_note}; stack ${QMK_DOS_STACK_SIZE} bytes; "
                 "${free_room} bytes of the 64 KB segment free; "
                 "needs ${memory_bytes} bytes (${__memory_paragraphs} paragraphs) of memory")
  return()
endif()

find_program(QMK_DOS_AS as REQUIRED)
find_program(QMK_DOS_LD ld REQUIRED)
find_program(QMK_DOS_OBJCOPY objcopy REQUIRED)
find_program(QMK_DOS_NM nm REQUIRED)

# Bytes kept for the stack at the top of the segment; the deepest call chain (message
# formatting, the editor's refusal line) uses well under 1 KB.
set(QMK_DOS_STACK_SIZE 4096)

# Real-mode code for a 386 (the default march emits CMOV), no PIE, nothing from a hosted
# runtime, 4-byte stack alignment, register arguments, small code, no frame pointer (EBP is
# one more register, and no frame set up and torn down: about 4% of the code; the inline
# assembly takes no memory operands and keeps EBP itself around BIOS calls that may clobber
# it), dead code dropped at link.
set(QMK_DOS_COMPILE_OPTIONS
  -m16 -march=i386 -fno-pie -fno-pic -ffreestanding -fno-exceptions -fno-rtti
  -fno-stack-protector -fcf-protection=none -fno-asynchronous-unwind-tables
  -fno-threadsafe-statics -mpreferred-stack-boundary=2 -mregparm=3 -Os -fomit-frame-pointer
  -ffunction-sections -fdata-sections)

set(QMK_DOS_LINKER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../runtime/dos/com.ld)
get_filename_component(QMK_DOS_LINKER_SCRIPT ${QMK_DOS_LINKER_SCRIPT} ABSOLUTE)
set(QMK_DOS_START_SOURCE ${PROJECT_SOURCE_DIR}/runtime/dos/start.S)

file(GLOB QMK_DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/runtime/dos/*.cpp
  ${PROJECT_SOURCE_DIR}/console/dos/*.cpp)

# The table QMK.COM tells the BIOS's scan codes by (console/dos/bios_scan_codes.cpp): a
# header of constants written from the PC keyboard model by a tool built with the host's
# compiler, in the build's dos/ directory.
add_executable(make_scan_code_table tools/make_scan_code_table.cpp
  ${PROJECT_SOURCE_DIR}/console/pc_keyboard.cpp)
target_include_directories(make_scan_code_table PRIVATE ${PROJECT_SOURCE_DIR})
set(QMK_DOS_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/dos)
set(QMK_DOS_SCAN_CODE_TABLE ${QMK_DOS_GENERATED_DIR}/bios_scan_code_table.h)
add_custom_command(
  OUTPUT ${QMK_DOS_SCAN_CODE_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QMK_DOS_GENERATED_DIR}
  COMMAND make_scan_code_table ${QMK_DOS_SCAN_CODE_TABLE}
  DEPENDS make_scan_code_table
  COMMENT "Writing the BIOS's scan codes by shift state for QMK.COM"
  VERBATIM)

# Everything but the entry point, compiled once for real mode; each .COM links what it uses.
add_library(qmk_dos_core OBJECT ${QMK_PORTABLE_SOURCES} ${QMK_DOS_PLATFORM_SOURCES}
  ${QMK_DOS_SCAN_CODE_TABLE})
target_include_directories(qmk_dos_core PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(qmk_dos_core PRIVATE ${QMK_DOS_GENERATED_DIR})
target_compile_options(qmk_dos_core PUBLIC ${QMK_DOS_COMPILE_OPTIONS})
target_compile_definitions(qmk_dos_core PUBLIC QMK_VERSION="${PROJECT_VERSION}")

# qmk_add_dos_com(TARGET FILE_NAME SOURCE...): builds FILE_NAME (in the current binary
# directory) from the C++ SOURCEs, the start-up code and qmk_dos_core, as part of ALL.
# Sets <TARGET>_PATH in the caller's scope.
function(qmk_add_dos_com target file_name)
  set(directory ${CMAKE_CURRENT_BINARY_DIR})
  set(start_object ${directory}/${target}_start.o)
  set(elf ${directory}/${target}.elf)
  set(com ${directory}/${file_name})

  add_custom_command(
    OUTPUT ${start_object}
    COMMAND ${QMK_DOS_AS} --32 -o ${start_object} ${QMK_DOS_START_SOURCE}
    DEPENDS ${QMK_DOS_START_SOURCE}
    COMMENT "Assembling the DOS start-up code for ${file_name}"
    VERBATIM)

  add_library(${target}_objects OBJECT ${ARGN})
  target_link_libraries(${target}_objects PRIVATE qmk_dos_core)

  add_custom_command(
    OUTPUT ${com} ${elf}
    COMMAND ${QMK_DOS_LD} -m elf_i386 -nostdlib --gc-sections --no-warn-rwx-segments
            -T ${QMK_DOS_LINKER_SCRIPT} --defsym=__stack_size=${QMK_DOS_STACK_SIZE}
            -Map=${directory}/${target}.map -o ${elf}
            ${start_object} $<TARGET_OBJECTS:${target}_objects> $<TARGET_OBJECTS:qmk_dos_core>
    COMMAND ${QMK_DOS_OBJCOPY} -O binary ${elf} ${com}
    COMMAND ${CMAKE_COMMAND} -DQMK_DOS_REPORT_ELF=${elf} -DQMK_DOS_REPORT_COM=${com}
            -DQMK_DOS_NM=${QMK_DOS_NM} -DQMK_DOS_STACK_SIZE=${QMK_DOS_STACK_SIZE}
            -P ${PROJECT_SOURCE_DIR}/cmake/dos.cmake
    DEPENDS ${start_object} ${QMK_DOS_LINKER_SCRIPT} ${target}_objects qmk_dos_core
            $<TARGET_OBJECTS:${target}_objects> $<TARGET_OBJECTS:qmk_dos_core>
    COMMENT "Linking ${file_name}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${com})
  set(${target}_PATH ${com} PARENT_SCOPE)
endfunction()

qmk_add_dos_com(qmk_com QMK.COM ${PROJECT_SOURCE_DIR}/app/dos_main.cpp)
