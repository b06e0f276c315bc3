# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers, run under Wine.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The posix threads variant of the compilers is the one whose standard library has std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OMBRELUNE_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OMBRELUNE_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OMBRELUNE_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${OMBRELUNE_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OMBRELUNE_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own libraries are linked in, so an executable runs without MinGW DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Executables built here run under Wine, in a prefix of their own inside the build folder (made by
# scripts/wine-prefix.sh), with Wine's diagnostics silenced, its offers to install Mono and Gecko
# turned off, and no X server: windows and dialogs run on Wine's null display driver. Wine gives files
# their Linux names, and reads its arguments, in the locale's encoding: a UTF-8 locale carries
# every name.
find_program(OMBRELUNE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(OMBRELUNE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env -u DISPLAY LC_ALL=C.UTF-8 WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= ${OMBRELUNE_WINE})
endif()
# Tests are listed when CTest runs, not after each link, so that building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
