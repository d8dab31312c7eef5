# Cross-building for 64-bit Windows with Debian's MinGW-w64 (POSIX threads, for
# std::thread and std::mutex). Libraries built for Windows are found below the
# prefixes listed in MORLUNE_WINDOWS_PREFIXES (wxMSW, GoogleTest). Programs built
# here run under Wine, in the Wine prefix named by MORLUNE_WINEPREFIX (default: a
# prefix inside the build folder).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${MORLUNE_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime and the threads library linked in, so that the programs and the
# module need system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

if(NOT MORLUNE_WINEPREFIX)
    set(MORLUNE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
endif()
# No Mono or Gecko prompt when Wine makes the prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEPREFIX=${MORLUNE_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    wine)
