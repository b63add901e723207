# The Debian package, from the install rules: `cpack -G DEB` in the build directory makes
# plebix_VERSION_ARCH.deb, installing under /usr, its binaries stripped, its man pages
# compressed and /usr/share/doc/plebix holding the copyright and the changelog, with the
# dependencies dpkg-shlibdeps finds in the binaries. tests/package/debian_package_test.sh
# builds it and runs lintian on it.

set(PLEBIX_MAINTAINER "Plebix developers <plebix-developers@users.noreply.github.com>")
# The day this version was released, as Debian changelogs give it.
set(PLEBIX_RELEASE_DATE "Thu, 24 Dec 2026 12:00:00 +0000")

# Debian wants both compressed at their best, and without a time stamp, so that the same
# sources give the same package.
function(plebix_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND gzip -9 -n -c ${source} > ${output}
                     DEPENDS ${source}
                     COMMENT "Compressing ${output}")
endfunction()

set(plebix_man_pages ${CMAKE_CURRENT_SOURCE_DIR}/man/plebix.1)
if(PLEBIX_ADMIN)
  list(APPEND plebix_man_pages ${CMAKE_CURRENT_SOURCE_DIR}/man/plebix-admin.8)
endif()
set(plebix_compressed)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
foreach(page ${plebix_man_pages})
  get_filename_component(page_name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${page_name})
  plebix_gzip(${page} ${CMAKE_BINARY_DIR}/man/${page_name}.gz)
  list(APPEND plebix_compressed ${CMAKE_BINARY_DIR}/man/${page_name}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page_name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
plebix_gzip(${CMAKE_BINARY_DIR}/debian/changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_target(plebix_compressed_docs ALL DEPENDS ${plebix_compressed} ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plebix)
set(CPACK_PACKAGE_VENDOR "the Plebix developers")
set(CPACK_PACKAGE_CONTACT "${PLEBIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "voting door for bulletin-board systems")
# CPack puts the summary above it and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A BBS package starts the door for one caller, who lists the open topics,
votes, changes a vote, adds a choice or a whole topic and sees the results.
The sysop at the local console can delete topics, chat with the caller and
move the time limit. Many nodes share the two data files VOTES.DAT and
USER_IDX.DAT. plebix-admin sets up a board, checks and repairs its files and
writes the results as a bulletin or a web page.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)

if(BUILD_TESTING)
  add_test(NAME debian_package_passes_lintian
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/debian_package_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(debian_package_passes_lintian PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
