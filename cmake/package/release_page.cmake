# Run by cpack after it has made each package (CPACK_POST_BUILD_SCRIPTS): beside the DOS
# zip, in the packages' directory, the browser page qmk.html as a release file of its own,
# where the build made it, and qmk-VERSION-windows.zip where qmk.exe was built: qmk.exe,
# QMK.COM for the DOS emulators, and their manuals, at the top.

if(CPACK_GENERATOR STREQUAL "ZIP" AND EXISTS "${CPACK_QMK_WEB_PAGE}")
  file(COPY_FILE "${CPACK_QMK_WEB_PAGE}" "${CPACK_PACKAGE_DIRECTORY}/qmk.html")
endif()

if(CPACK_GENERATOR STREQUAL "ZIP" AND EXISTS "${CPACK_QMK_WINDOWS_EXE}")
  set(windows_stage "${CPACK_PACKAGE_DIRECTORY}/windows-stage")
  file(REMOVE_RECURSE "${windows_stage}")
  file(MAKE_DIRECTORY "${windows_stage}")
  file(COPY_FILE "${CPACK_QMK_WINDOWS_EXE}" "${windows_stage}/qmk.exe")
  file(COPY_FILE "${CPACK_QMK_SOURCE_DIR}/README.md" "${windows_stage}/README.md")
  file(COPY_FILE "${CPACK_QMK_SOURCE_DIR}/docs/windows.md" "${windows_stage}/WINDOWS.md")
  set(windows_files qmk.exe README.md WINDOWS.md)
  if(EXISTS "${CPACK_QMK_DOS_COM}")
    file(COPY_FILE "${CPACK_QMK_DOS_COM}" "${windows_stage}/QMK.COM")
    file(COPY_FILE "${CPACK_QMK_DOS_MANUAL}" "${windows_stage}/QMK.TXT")
    list(APPEND windows_files QMK.COM QMK.TXT)
  endif()
  set(windows_zip "${CPACK_PACKAGE_DIRECTORY}/qmk-${CPACK_PACKAGE_VERSION}-windows.zip")
  file(REMOVE "${windows_zip}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${windows_zip}" --format=zip
                          ${windows_files}
                  WORKING_DIRECTORY "${windows_stage}" RESULT_VARIABLE result)
  file(REMOVE_RECURSE "${windows_stage}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not make ${windows_zip}")
  endif()
endif()
