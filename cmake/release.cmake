# The release: the two manuals made from their sources with the version filled in, what
# `cmake --install` puts under the prefix, and the packages `cpack` makes from the build
# directory: qmk_VERSION_amd64.deb, qmk-VERSION-dos.zip and, beside them, qmk.html where the
# browser build made it and qmk-VERSION-windows.zip where qmk.exe was built.
#
# Included by the top CMakeLists.txt after the Linux and the DOS builds are defined.

include(GNUInstallDirs)

# qmk(1), and QMK.TXT for DOS users: code page 437 text (its source is plain ASCII, which
# code page 437 shares) with CR LF line ends.
set(QMK_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/qmk.1)
set(QMK_DOS_MANUAL ${CMAKE_CURRENT_BINARY_DIR}/QMK.TXT)
configure_file(docs/qmk.1.in ${QMK_MAN_PAGE} @ONLY)
configure_file(docs/QMK.TXT.in ${QMK_DOS_MANUAL} @ONLY NEWLINE_STYLE DOS)

# The installed qmk carries no symbols; build/qmk keeps its debugging information.
set(QMK_STRIPPED ${CMAKE_CURRENT_BINARY_DIR}/stripped/qmk)
add_custom_command(TARGET qmk POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/stripped
  COMMAND ${CMAKE_STRIP} --strip-all --remove-section=.comment -o ${QMK_STRIPPED} $<TARGET_FILE:qmk>
  VERBATIM)

install(PROGRAMS ${QMK_STRIPPED} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QMK_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/terminal.md docs/dos.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET qmk_web)
  install(FILES docs/web.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
if(TARGET qmk_com)
  install(FILES ${qmk_com_PATH} ${QMK_DOS_MANUAL} DESTINATION ${CMAKE_INSTALL_DATADIR}/qmk/dos)
endif()

# Packages. Each generator's own settings, and the changes to the staged files that only a
# package needs (the Debian files, the DOS zip's flat layout), are in cmake/package/.
set(CPACK_PACKAGE_NAME qmk)
set(CPACK_PACKAGE_VENDOR "the QMK developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hot key and colour editor for Quillmar")
set(QMK_PACKAGE_MAINTAINER "The QMK developers <qmk-developers@example.org>"
    CACHE STRING "Maintainer of the Debian package: a name and a mail address")
set(CPACK_PACKAGE_CONTACT "${QMK_PACKAGE_MAINTAINER}")
# Without Open Watcom v2 there is no QMK.COM (cmake/dos.cmake): no DOS zip, and the Debian
# package and cpack say that QMK.COM is missing.
if(TARGET qmk_com)
  set(CPACK_GENERATOR DEB ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_QMK_DOS_MISSING TRUE)
endif()
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packages)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package/settings.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package/stage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package/release_page.cmake)
# Read by cmake/package/: where the Debian files come from, and the staged paths.
set(CPACK_QMK_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_QMK_MAN_PAGE ${CMAKE_INSTALL_MANDIR}/man1/qmk.1)
set(CPACK_QMK_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_QMK_DOS_DIR ${CMAKE_INSTALL_DATADIR}/qmk/dos)
if(TARGET qmk_web)
  set(CPACK_QMK_WEB_PAGE ${QMK_WEB_PAGE})
endif()
# The Windows zip's files (cmake/package/release_page.cmake), where they are built.
set(CPACK_QMK_WINDOWS_EXE "${QMK_WINDOWS_EXE}")
if(TARGET qmk_com)
  set(CPACK_QMK_DOS_COM ${qmk_com_PATH})
  set(CPACK_QMK_DOS_MANUAL ${QMK_DOS_MANUAL})
endif()
include(CPack)
