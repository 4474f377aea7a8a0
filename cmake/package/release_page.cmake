# Run by cpack after it has made each package (CPACK_POST_BUILD_SCRIPTS): beside the DOS
# zip, in the packages' directory, the browser page qmk.html as a release file of its own,
# where the build made it.

if(CPACK_GENERATOR STREQUAL "ZIP" AND EXISTS "${CPACK_QMK_WEB_PAGE}")
  file(COPY_FILE "${CPACK_QMK_WEB_PAGE}" "${CPACK_PACKAGE_DIRECTORY}/qmk.html")
endif()
