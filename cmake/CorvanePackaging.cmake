# Installing and packaging: stripped programs, the manual pages, the Debian documentation files
# (copyright, changelog) and the Debian package that `cpack -G DEB` makes from the build
# (scripts/package.sh does it in one go). Included before the subdirectories, so that the
# default set here applies to their install rules too.

option(CORVANE_INSTALL_STRIP "Strip the programs on install (cmake --install, cpack)" ON)
if(CORVANE_INSTALL_STRIP)
  # `cmake --install --strip` sets this; a plain install strips too unless told otherwise.
  install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)\n  set(CMAKE_INSTALL_DO_STRIP 1)\nendif()")
endif()

set(CORVANE_PACKAGE_MAINTAINER
  "The Corvane developers <maintainers@users.noreply.c-seed-fe35a932.example>"
  CACHE STRING "Maintainer field of the Debian package: name <address>")

find_program(CORVANE_GZIP gzip REQUIRED)

# Debian wants manual pages and changelogs compressed, without a time stamp (-n), so that the
# same sources make the same package.
function(corvane_gzip_file source)
  get_filename_component(name ${source} NAME)
  set(copy ${CMAKE_BINARY_DIR}/gz/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${CORVANE_GZIP} -9nf ${copy}
    DEPENDS ${source}
    VERBATIM)
endfunction()

corvane_gzip_file(${CMAKE_SOURCE_DIR}/man/corvane.1)
corvane_gzip_file(${CMAKE_SOURCE_DIR}/man/corvane-convert.1)
corvane_gzip_file(${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(corvane_compressed_docs ALL DEPENDS
  ${CMAKE_BINARY_DIR}/gz/corvane.1.gz
  ${CMAKE_BINARY_DIR}/gz/corvane-convert.1.gz
  ${CMAKE_BINARY_DIR}/gz/changelog.gz)

# The copyright file in Debian's machine-readable form, with the licence text of LICENSE.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE _corvane_license)
if(NOT _corvane_license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the licence text")
endif()
set(CORVANE_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" _corvane_license)
# Each line indented by one space, empty lines as " .".
string(REPLACE "\n\n" "\n.\n" _corvane_license "${_corvane_license}")
string(REPLACE "\n" "\n " CORVANE_LICENSE_TEXT " ${_corvane_license}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)

set(_corvane_docdir ${CMAKE_INSTALL_DATADIR}/doc/corvane)
install(FILES ${CMAKE_BINARY_DIR}/gz/corvane.1.gz ${CMAKE_BINARY_DIR}/gz/corvane-convert.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/gz/changelog.gz
  DESTINATION ${_corvane_docdir})

# The Debian package: corvane_<version>_<arch>.deb. dpkg-shlibdeps finds the libraries the
# programs link; Depends adds what the program loads or asks for by name: Liberation Mono for
# the dialogs' "Courier New", and ALSA's PulseAudio plugin, which routes the "default" device to
# the desktop's sound server. The Wayland platform plugin is recommended (Qt falls back to X11).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "The Corvane developers")
set(CPACK_PACKAGE_CONTACT "${CORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop recorder of sound into MP3 files")
# Lines of the long description stay within 79 characters (80 with Debian's leading space).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Corvane records the microphone into MP3 files, one per recording, named by\n"
  "the date and time the recording stopped. Its window lists the recordings,\n"
  "plays the selected one and deletes it on request; an Options dialog sets the\n"
  "bitrate and the storage folder. A recording that cannot be converted is kept\n"
  "as a WAV file, and one interrupted by a crash is recovered at the next start.\n"
  "\n"
  "The package also holds corvane-convert, which converts a WAV file into an MP3\n"
  "file the way the recorder does.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, libasound2-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
