# The Windows package: one folder that a user unpacks and runs, with the
# program, exactly the Qt DLLs and plugins it loads, the MinGW runtime and
# the licence texts of all that is shipped. `cpack -G ZIP` in the build tree
# makes the archive; the target `installer` makes an installer of the same
# files (CPack's NSIS64 with our own script, cmake/nsis/NSIS.template.in).
set(_qt_dlls Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Sql)
foreach(dll IN LISTS _qt_dlls)
  install(FILES $<TARGET_FILE:${dll}> DESTINATION .)
endforeach()
# The windows platform and the native look; printing needs no plugin.
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION plugins/platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION plugins/styles)
# The quotation register's two drivers, and the libraries they load: SQLite,
# libpq and the OpenSSL that libpq's TLS needs.
install(FILES $<TARGET_FILE:Qt6::QSQLiteDriverPlugin> $<TARGET_FILE:Qt6::QPSQLDriverPlugin>
        DESTINATION plugins/sqldrivers)
foreach(dll sqlite3.dll libpq.dll libssl-3-x64.dll libcrypto-3-x64.dll)
  if(NOT EXISTS ${KELVORA_QT_MINGW}/bin/${dll})
    message(FATAL_ERROR "${dll} not found in ${KELVORA_QT_MINGW}/bin")
  endif()
  install(FILES ${KELVORA_QT_MINGW}/bin/${dll} DESTINATION .)
endforeach()

# Qt's own dialog texts in Chinese, found through qt.conf.
find_file(KELVORA_QT_ZH_CN_QM qtbase_zh_CN.qm
          PATHS ${KELVORA_QT_MINGW}/translations /usr/share/qt6/translations NO_DEFAULT_PATH)
if(NOT KELVORA_QT_ZH_CN_QM)
  message(FATAL_ERROR "qtbase_zh_CN.qm not found (Debian's qt6-translations-l10n has it)")
endif()
install(FILES ${KELVORA_QT_ZH_CN_QM} DESTINATION translations)
file(WRITE ${PROJECT_BINARY_DIR}/package/qt.conf
     "[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n")
install(FILES ${PROJECT_BINARY_DIR}/package/qt.conf DESTINATION .)

# The MinGW runtime: the C++ library, GCC's and the threads library.
set(_runtime libstdc++-6.dll libwinpthread-1.dll)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  list(APPEND _runtime libgcc_s_seh-1.dll)
else()
  list(APPEND _runtime libgcc_s_dw2-1.dll)
endif()
foreach(dll IN LISTS _runtime)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_path}")
    set(_path /usr/${KELVORA_MINGW_TRIPLET}/lib/${dll})
  endif()
  if(NOT EXISTS "${_path}")
    message(FATAL_ERROR "MinGW runtime ${dll} not found")
  endif()
  install(FILES ${_path} DESTINATION .)
endforeach()

# Licence texts, as Debian ships them with the packages the files come from.
set(_licences
    "Qt.txt=/usr/share/doc/libqt6core6/copyright"
    "Qt-translations.txt=/usr/share/doc/qt6-translations-l10n/copyright"
    "LGPL-3.txt=/usr/share/common-licenses/LGPL-3"
    "GPL-3.txt=/usr/share/common-licenses/GPL-3"
    "GCC-runtime.txt=/usr/share/doc/gcc-mingw-w64-base/copyright"
    "MinGW-w64-runtime.txt=/usr/share/doc/mingw-w64-common/copyright"
    "Song-face.txt=${KELVORA_SONG_FACE_DOC}/copyright"
    "Song-face-licence-zh.txt=${KELVORA_SONG_FACE_DOC}/license/gb/ARPHICPL.TXT"
    "Latin-face.txt=${KELVORA_LATIN_FACE_DOC}/copyright"
    "Hei-face.txt=${KELVORA_HEI_FACE_DOC}/copyright"
    "Apache-2.0.txt=/usr/share/common-licenses/Apache-2.0"
    "SQLite.txt=${KELVORA_QT_MINGW}/share/doc/sqlite3/LICENSE.md"
    "PostgreSQL-libpq.txt=${KELVORA_QT_MINGW}/share/doc/libpq/COPYRIGHT"
    "OpenSSL.txt=${KELVORA_QT_MINGW}/share/doc/openssl/LICENSE.txt")
foreach(entry IN LISTS _licences)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 _name)
  list(GET entry 1 _source)
  if(NOT EXISTS ${_source})
    message(FATAL_ERROR "licence text ${_source} not found")
  endif()
  install(FILES ${_source} DESTINATION licences RENAME ${_name})
endforeach()

# The DLLs as built carry their debugging sections; the package does not.
install(CODE "
  file(GLOB_RECURSE _dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
  foreach(_dll IN LISTS _dlls)
    execute_process(COMMAND ${CMAKE_STRIP} --strip-debug \${_dll} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Kelvora)
set(CPACK_PACKAGE_VENDOR ${KELVORA_COMPANY_NAME})
# The version in four numbers, as the programs' version information has it.
set(CPACK_PACKAGE_VERSION ${KELVORA_VERSION_TEXT})

# The installer: per machine into Program Files\Kelvora, in Chinese.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kelvora)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Kelvora)
set(CPACK_NSIS_DISPLAY_NAME "${KELVORA_PRODUCT_NAME}")
set(CPACK_NSIS_MUI_ICON ${KELVORA_ICON_ICO})
set(CPACK_NSIS_MUI_UNIICON ${KELVORA_ICON_ICO})
set(CPACK_NSIS_HELP_LINK "https://${KELVORA_WEB_ADDRESS}")
set(CPACK_KELVORA_NSIS_PROGRAM "${KELVORA_WINDOWS_EXE_NAME}.exe")
set(CPACK_KELVORA_NSIS_SHORTCUT "${KELVORA_WINDOW_TITLE}")
set(CPACK_KELVORA_NSIS_PROGID "Kelvora.Quotation.1")
set(CPACK_KELVORA_NSIS_EXTENSION ".kvq")
set(CPACK_KELVORA_NSIS_FILE_TYPE "Kelvora 报价单")
set(CPACK_KELVORA_NSIS_COPYRIGHT "© ${KELVORA_COPYRIGHT_YEAR} ${KELVORA_COMPANY_NAME}")
set(CPACK_KELVORA_NSIS_DATA_FOLDER "${KELVORA_TITLE}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackPerGenerator.cmake)

# Signing, where the maker has a certificate: both programs, the installer
# and its uninstaller, with Authenticode through Debian's osslsigncode. The
# certificate's password is read from the environment variable
# KELVORA_SIGN_PASSWORD when the package is made, never kept in the build.
set(KELVORA_SIGN_PKCS12 "" CACHE FILEPATH
    "A PKCS#12 file with the code-signing certificate and its key; empty: nothing is signed")
set(KELVORA_SIGN_TIMESTAMP_URL "" CACHE STRING
    "An RFC 3161 time-stamp server for the signatures; empty: no time stamp")
if(KELVORA_SIGN_PKCS12)
  find_program(KELVORA_OSSLSIGNCODE osslsigncode REQUIRED)
endif()
set(CPACK_KELVORA_SIGN_PKCS12 "${KELVORA_SIGN_PKCS12}")
set(CPACK_KELVORA_SIGN_TIMESTAMP_URL "${KELVORA_SIGN_TIMESTAMP_URL}")
set(CPACK_KELVORA_SIGN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/sign.sh)
set(CPACK_KELVORA_SIGN_DESCRIPTION "${KELVORA_PRODUCT_NAME}")
set(CPACK_KELVORA_SIGN_URL "https://${KELVORA_WEB_ADDRESS}")
set(CPACK_KELVORA_SIGNED_PROGRAMS "${KELVORA_WINDOWS_EXE_NAME}.exe" kelvora-quote.exe)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/WindowsSign.cmake)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME windows-x64)
else()
  set(CPACK_SYSTEM_NAME windows-x86)
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
add_custom_target(installer
                  COMMAND ${CMAKE_CPACK_COMMAND} -G NSIS64 -B ${PROJECT_BINARY_DIR}/package/nsis
                  COMMAND ${CMAKE_COMMAND} -E copy
                          ${PROJECT_BINARY_DIR}/package/nsis/Kelvora-${KELVORA_VERSION_TEXT}-${CPACK_SYSTEM_NAME}-setup.exe
                          ${PROJECT_BINARY_DIR}/
                  WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
add_dependencies(installer kelvora kelvora-quote)

set(CPACK_STRIP_FILES ON)
include(CPack)
