# What `cmake --install` puts beside the program, and the Debian package `cpack -G DEB` builds
# from the same install rules. The program itself is installed by the top CMakeLists.txt.
include(GNUInstallDirs)

# The README's links, relative to it: the pages of docs/ and the pipeline example.
file(GLOB _novra_linked_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
set(_novra_pipeline
    ${PROJECT_SOURCE_DIR}/examples/pipeline/README.md
    ${PROJECT_SOURCE_DIR}/examples/pipeline/crash-and-poll.sh
    ${PROJECT_SOURCE_DIR}/examples/pipeline/binkd.cfg.in
    ${PROJECT_SOURCE_DIR}/examples/pipeline/crashmail.prefs.in)

# On Windows the release is a ZIP: novra.exe, this README and the files it links to, the manual
# page and an example NOVRA.CFG (`cpack -G ZIP` in the Windows build folder).
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/examples/NOVRA.CFG
                ${PROJECT_SOURCE_DIR}/man/novra.1 ${PROJECT_SOURCE_DIR}/packaging/copyright
          DESTINATION doc)
  install(FILES ${_novra_linked_docs} DESTINATION doc/docs)
  install(FILES ${_novra_pipeline} DESTINATION doc/examples/pipeline)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME novra)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_STRIP_FILES TRUE)
  include(CPack)
  return()
endif()

# Debian policy: the manual page and the changelog go compressed with gzip -9n (no name or time
# in the gzip header, so the bytes depend on the text only).
find_program(NOVRA_GZIP gzip REQUIRED)
set(_novra_man_gz ${CMAKE_CURRENT_BINARY_DIR}/novra.1.gz)
set(_novra_changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${_novra_man_gz}
  COMMAND ${NOVRA_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/man/novra.1 > ${_novra_man_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/man/novra.1 VERBATIM)
add_custom_command(OUTPUT ${_novra_changelog_gz}
  COMMAND ${NOVRA_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${_novra_changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(novra_docs ALL DEPENDS ${_novra_man_gz} ${_novra_changelog_gz})

install(FILES ${_novra_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/examples/NOVRA.CFG
              ${PROJECT_SOURCE_DIR}/packaging/copyright ${_novra_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Every file the README links to, where its links find them beside it: docs/ and the event
# script with its configurations, examples/pipeline/, as the pipeline test runs them.
install(FILES ${_novra_linked_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${_novra_pipeline} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/pipeline)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME novra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "NOVRA developers")
set(CPACK_PACKAGE_CONTACT "NOVRA developers <novra@fidonet.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set or strip Crash and Hold on FidoNet netmail")
set(CPACK_PACKAGE_DESCRIPTION
  "NOVRA crashes or holds all outgoing netmail to the destinations a FidoNet
node operator names (net/node.point, with patterns for all points of a node,
all nodes of a net or every message), or strips those marks again. It works
on the three places netmail waits on a node: a netmail folder of stored
messages (*.MSG, FTS-0001), where it changes only the attribute word of
unsent messages; a JAM message base, where it changes only their headers'
attributes under the base's lock; and the mailer's Binkley-style outbound
(BSO, FTS-5005), where it renames and merges a node's packets and flow files
under the node's busy flag, and lists what waits for whom. It returns the
number of messages or nodes it changed as its exit code.")
set(CPACK_STRIP_FILES TRUE)
# Debian's own: owned by root, and folders 0755.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A static novra needs no shared library; a dynamic one the C and C++ runtime only (libgcc-s1
# comes with libstdc++6), at the floors dpkg-shlibdeps finds for a build on Debian 12. The
# package test runs dpkg-shlibdeps on the packaged program and fails when this no longer covers
# it. The static link is deliberate (start-up time), so lintian is told so.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
if(NOVRA_STATIC AND NOT NOVRA_SANITIZED)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
       "# novra is linked statically on purpose: it starts as fast as true (0.68 ms),\n"
       "# where linked dynamically it took 1.29 ms (bench/README.md).\n"
       "novra: statically-linked-binary [usr/bin/novra]\n")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME novra)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 11)")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
