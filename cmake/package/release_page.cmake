# Run by cpack after it has made each package (CPACK_POST_BUILD_SCRIPTS): beside the DOS
# zip, the browser page qmk.html as a release file of its own, where the build made it.

if(CPACK_GENERATOR STREQUAL "ZIP" AND EXISTS "${CPACK_QMK_WEB_PAGE}")
  list(GET CPACK_PACKAGE_FILES 0 zip)
  get_filename_component(directory "${zip}" DIRECTORY)
  file(COPY_FILE "${CPACK_QMK_WEB_PAGE}" "${directory}/qmk.html")
endif()
