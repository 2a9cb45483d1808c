# Run by cpack after it has installed the package's files into its staging folder: the shared libraries that the
# programs and module libraries need become the package's dependencies, ahead of those named in CMakeLists.txt.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(binaries)
foreach(f IN LISTS files)
  if(NOT IS_SYMLINK "${f}")
    file(READ "${f}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND binaries "${f}")
    endif()
  endif()
endforeach()
if(NOT binaries)
  message(FATAL_ERROR "No program in ${CPACK_TEMPORARY_DIRECTORY}")
endif()

# dpkg-shlibdeps wants a source package's control file and the binary package's DEBIAN folder around the files.
set(debian "${CPACK_TEMPORARY_DIRECTORY}/debian")
file(MAKE_DIRECTORY "${debian}" "${CPACK_TEMPORARY_DIRECTORY}/DEBIAN")
file(WRITE "${debian}/control" "")
execute_process(COMMAND dpkg-shlibdeps -O ${binaries}
  WORKING_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}"
  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE failed)
file(REMOVE_RECURSE "${debian}" "${CPACK_TEMPORARY_DIRECTORY}/DEBIAN")
if(failed OR NOT found MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies: ${found}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
