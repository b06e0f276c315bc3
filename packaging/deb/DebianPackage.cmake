# The Debian package: what cpack's DEB generator needs beyond the install rules, and the files
# Debian asks every package to carry in /usr/share/doc/<package>: the copyright file, in Debian's
# machine-readable format with the text of LICENSE, and the changelog, made from CHANGELOG.md.
# Both are installed by `cmake --install` too. Included from the top-level CMakeLists.txt before
# include(CPack), so that the CPACK_ settings reach it.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian ships programs stripped; nobody debugs a packaged build from its own symbols.
set(CPACK_STRIP_FILES ON)
# The package's folders get the usual modes whatever the umask of the one who builds it.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/FolderModes.cmake")

# The extended description, as `apt show ombrelune` shows it: lines that start with a blank are
# shown as they stand. No double quotes: cpack would mangle them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Ombrelune converts firmware memory images between Intel HEX and Motorola
S-records, both ways, exactly: every data byte lands at its address, every
failure is reported plainly, and an existing output file is replaced only
when the conversion succeeds.

Two programs share the one conversion:
 - ombrelune, a small window with one panel per direction, where an input
   file is picked or dropped and the output name is proposed;
 - ombrelune-cli, the command line for build scripts and makefiles, with
   the commands hex2srec and srec2hex, errors on one line that name the file
   and the line, and a meaningful exit status.

Reads Intel HEX data, extended linear address and end-of-file records, and
S1, S2 and S3 data records. Writes S3 records, or Intel HEX with extended
linear address records, at most 128 data bytes a record.]=])

# The copyright file: LICENSE's notice line gives the holder, the text after it the licence's
# terms (MIT, which Debian calls Expat), indented one blank with " ." for empty lines.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license)
if(NOT license MATCHES "\nCopyright (\\([cC]\\) )?([^\n]+)\n(.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\" followed by the terms")
endif()
set(OMBRELUNE_COPYRIGHT "${CMAKE_MATCH_2}")
string(STRIP "${CMAKE_MATCH_3}" OMBRELUNE_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" OMBRELUNE_LICENSE_TEXT "${OMBRELUNE_LICENSE_TEXT}")
string(REGEX REPLACE "\n" "\n " OMBRELUNE_LICENSE_TEXT " ${OMBRELUNE_LICENSE_TEXT}")
set(debianDocs "${PROJECT_BINARY_DIR}/debian-docs")
configure_file("${CMAKE_CURRENT_LIST_DIR}/copyright.in" "${debianDocs}/copyright" @ONLY)

add_custom_command(
  OUTPUT "${debianDocs}/changelog.gz"
  COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/changelog.sh" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
          "${debianDocs}/changelog.gz" "${CPACK_PACKAGE_NAME}" "${PROJECT_VERSION}"
          "${OMBRELUNE_MAINTAINER}"
  DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${CMAKE_CURRENT_LIST_DIR}/changelog.sh"
  COMMENT "Writing the Debian changelog from CHANGELOG.md"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS "${debianDocs}/changelog.gz")

include(GNUInstallDirs)
install(FILES "${debianDocs}/copyright" "${debianDocs}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
