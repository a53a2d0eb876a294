# 32-bit x86 Windows. The project computes in SSE2 on every 32-bit x86
# target (see the top-level CMakeLists), so figures match the other builds.
set(CMAKE_SYSTEM_PROCESSOR X86)
set(KELVORA_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
