# Run by cpack after it has installed the project into its staging directory and before it
# packs it (CPACK_PRE_BUILD_SCRIPTS): what only a package needs.
#
# Debian package: the man page compressed, the copyright file, the changelog and the
# lintian overrides. DOS zip: QMK.COM and QMK.TXT moved to the top, everything else removed.

set(stage "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(package_files "${CPACK_QMK_SOURCE_DIR}/cmake/package")

# Compresses `path` as Debian wants it (best compression, no name or time stamp inside).
function(gzip_in_place path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${path}")
  endif()
endfunction()

if(CPACK_GENERATOR STREQUAL "DEB")
  gzip_in_place("${stage}/${CPACK_QMK_MAN_PAGE}")
  set(doc "${stage}/${CPACK_QMK_DOC_DIR}")
  file(COPY "${package_files}/copyright" DESTINATION "${doc}")
  file(COPY "${package_files}/changelog" DESTINATION "${doc}")
  gzip_in_place("${doc}/changelog")
  file(MAKE_DIRECTORY "${stage}/share/lintian/overrides")
  file(COPY_FILE "${package_files}/lintian-overrides" "${stage}/share/lintian/overrides/qmk")
  # Directories 0755, as Debian wants them, whatever the umask of the one who packs.
  file(GLOB_RECURSE staged LIST_DIRECTORIES true "${stage}/*")
  foreach(path ${staged})
    if(IS_DIRECTORY "${path}")
      file(CHMOD "${path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  file(GLOB dos_files "${stage}/${CPACK_QMK_DOS_DIR}/*")
  file(GLOB everything "${stage}/*")
  foreach(path ${dos_files})
    get_filename_component(name "${path}" NAME)
    file(RENAME "${path}" "${stage}/${name}")
  endforeach()
  file(REMOVE_RECURSE ${everything})
endif()
