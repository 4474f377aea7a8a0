# Read by cpack once for each generator (CPACK_PROJECT_CONFIG_FILE): the settings that
# differ between the Debian package and the DOS zip.

if(CPACK_GENERATOR STREQUAL "DEB")
  # qmk_VERSION_amd64.deb. A static qmk needs no other package: no Depends.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  # The extended description, lines of at most 80 columns as Debian wants them.
  set(CPACK_PACKAGE_DESCRIPTION
      "QMK changes the five settings bytes that the memory-resident DOS program\n"
      "Quillmar keeps in its executable QM.EXE (its hot key and the colours of its\n"
      "normal text, highlighted text and status line) in a full-screen 80x25 editor\n"
      "that looks and takes keys like the PC screen, and rewrites QM.EXE safely,\n"
      "keeping the previous file as QM.BAK.\n"
      "The package also holds the DOS program QMK.COM and its manual QMK.TXT.")
  if(CPACK_QMK_DOS_MISSING)
    # Built without Open Watcom v2: said in the package and on cpack's output.
    string(REPLACE "The package also holds the DOS program QMK.COM and its manual QMK.TXT."
           "This build lacks the DOS program QMK.COM (made without Open Watcom v2)."
           CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
    message(WARNING "QMK.COM is missing from this release: it was built without Open Watcom "
                    "v2, so there is no DOS zip and the Debian package lacks QMK.COM")
  endif()
  string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # qmk-VERSION-dos.zip: QMK.COM and QMK.TXT at the top, nothing else.
  set(CPACK_PACKAGE_FILE_NAME "qmk-${CPACK_PACKAGE_VERSION}-dos")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
