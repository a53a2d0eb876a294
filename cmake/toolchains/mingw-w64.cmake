# Shared part of the Windows cross toolchains: Debian's MinGW-w64 GCC with the
# posix thread model (GoogleTest needs std::mutex, which the win32 model
# lacks). The including file sets KELVORA_MINGW_TRIPLET and the processor.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER /usr/bin/${KELVORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${KELVORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${KELVORA_MINGW_TRIPLET}-windres)
set(CMAKE_AR /usr/bin/${KELVORA_MINGW_TRIPLET}-ar)
set(CMAKE_RANLIB /usr/bin/${KELVORA_MINGW_TRIPLET}-ranlib)

# Libraries and headers from the target; programs (moc, rcc, uic, Wine) from
# the build machine. KELVORA_QT_MINGW names a Qt built for this target, with
# GoogleTest beside it.
set(CMAKE_FIND_ROOT_PATH /usr/${KELVORA_MINGW_TRIPLET})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELVORA_QT_MINGW KELVORA_MINGW_TRIPLET)
if(KELVORA_QT_MINGW)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KELVORA_QT_MINGW})
  set(QT_HOST_PATH /usr CACHE PATH "Qt's build tools on the build machine")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
