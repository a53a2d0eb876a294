# Tests of a Windows build run under Wine: every test program and every
# step that runs a program of the build goes through bin/wine-run, which
# uses the build's own Wine prefix.
set(KELVORA_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)

# The folders that hold the DLLs of the MinGW runtime and of Qt.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE _libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(KELVORA_MINGW_GCC_DLL_DIR ${_libstdcxx} DIRECTORY)
set(KELVORA_MINGW_SYSROOT_DLL_DIR /usr/${KELVORA_MINGW_TRIPLET}/lib)
set(_dll_dirs ${KELVORA_MINGW_GCC_DLL_DIR} ${KELVORA_MINGW_SYSROOT_DLL_DIR})
if(KELVORA_QT_MINGW)
  list(PREPEND _dll_dirs ${KELVORA_QT_MINGW}/bin)
endif()
set(KELVORA_WINEPATH "")
foreach(dir IN LISTS _dll_dirs)
  string(REPLACE "/" "\\" dir "Z:${dir}")
  if(KELVORA_WINEPATH)
    string(APPEND KELVORA_WINEPATH ";")
  endif()
  string(APPEND KELVORA_WINEPATH "${dir}")
endforeach()

set(KELVORA_WINE_RUN ${PROJECT_BINARY_DIR}/bin/wine-run)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${KELVORA_WINE_RUN} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVORA_WINE_RUN})

# Offscreen, Qt for Windows looks for fonts only beside itself: the suites
# are pointed at the Song face the program uses.
set(KELVORA_WINE_FONTDIR /usr/share/fonts/truetype/arphic-gbsn00lp CACHE PATH
    "A folder with the Song face, for the offscreen tests under Wine")
set(KELVORA_OFFSCREEN_FONTS ";QT_QPA_FONTDIR=Z:${KELVORA_WINE_FONTDIR}")
