# The Debian package: `cpack -G DEB` in the build tree makes
# kelvora_<version>_<arch>.deb with both programs, the desktop entry, the
# metainfo, the icon, the quotation file type, the copyright and changelog.
# Its dependencies are computed by dpkg-shlibdeps from the libraries the
# programs link, plus what they load or start at run time.

set(KELVORA_MAINTAINER "Kelvora <packages@kelvora.example>" CACHE STRING
    "The Debian package's maintainer, name and address")

set(_doc ${CMAKE_INSTALL_DATADIR}/doc/kelvora)
set(_debian ${PROJECT_BINARY_DIR}/debian)

# copyright, in Debian's machine-readable form: the program's own terms and
# those of the Song face compiled into it.
# The face's terms as Debian ships them, the English licence within.
file(READ ${KELVORA_SONG_FACE_DOC}/copyright _face_licence)
string(REGEX REPLACE "\n$" "" _face_licence "${_face_licence}")
string(REGEX REPLACE "\n\n" "\n.\n" _face_licence "${_face_licence}")
string(REGEX REPLACE "\n" "\n " _face_licence " ${_face_licence}")
# The Latin face's licence paragraph as Debian ships it.
file(READ ${KELVORA_LATIN_FACE_DOC}/copyright _latin_copyright)
string(REGEX MATCH "License: bitstream-vera\n( [^\n]*\n)+" _latin_licence "${_latin_copyright}")
if(NOT _latin_licence)
  message(FATAL_ERROR "No bitstream-vera licence in ${KELVORA_LATIN_FACE_DOC}/copyright")
endif()
string(REGEX REPLACE "\n$" "" _latin_licence "${_latin_licence}")
# The Hei face's: its Apache-2.0 paragraph, as Debian ships it.
file(READ ${KELVORA_HEI_FACE_DOC}/copyright _hei_copyright)
string(REGEX MATCH "License: Apache-2.0\n( [^\n]*\n)+" _hei_licence "${_hei_copyright}")
if(NOT _hei_licence)
  message(FATAL_ERROR "No Apache-2.0 licence in ${KELVORA_HEI_FACE_DOC}/copyright")
endif()
string(REGEX REPLACE "\n$" "" _hei_licence "${_hei_licence}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${_debian}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${_debian}/changelog @ONLY)
# Compressed without a time stamp, so the package is the same on each build.
add_custom_command(OUTPUT ${_debian}/changelog.gz
                   COMMAND gzip -9nc ${_debian}/changelog > ${_debian}/changelog.gz
                   DEPENDS ${_debian}/changelog)
add_custom_target(kelvora_debian_changelog ALL DEPENDS ${_debian}/changelog.gz)
install(FILES ${_debian}/copyright ${_debian}/changelog.gz DESTINATION ${_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${KELVORA_COMPANY_NAME})
set(CPACK_PACKAGE_CONTACT ${KELVORA_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cost and quotation calculator for one transformer")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "For each of eight cost items of one transformer, enter a type (grade), a
usage and a unit price: the program keeps every line cost, the total, the
price that earns the gross margin, the quotation in RMB with tax and the
quotation in a foreign currency, recalculated on every keystroke. It prints
the sheet, keeps quotations in files, and re-prices them from the command
line (kelvora-quote).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${KELVORA_WEB_ADDRESS}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded or started at run time, so not seen by dpkg-shlibdeps: Qt's X11
# and Wayland platform plugins and libcups (at the first print); Qt Sql's
# SQLite and PostgreSQL drivers, which the quotation register loads; the
# toolkit's Chinese texts and the URL opener; the system information
# viewers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libcups2 (>= 2.2), libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "hardinfo | gnome-system-monitor | kinfocenter")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(BUILD_TESTING)
  add_test(NAME debian_package
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/debian_package_test.sh ${PROJECT_BINARY_DIR})
  # It installs and removes the package on this machine: alone, one X
  # server at a time.
  kelvora_set_test(debian_package LABEL package TIMEOUT 600 SKIP_RETURN_CODE 77 RUN_SERIAL ON
                   RESOURCE_LOCK xvfb_run ENVIRONMENT "KELVORA_WINDOW_TITLE=${KELVORA_WINDOW_TITLE}")
endif()
