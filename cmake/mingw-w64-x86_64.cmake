# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, which std::thread and std::mutex need). Executables are linked
# statically, so that each runs as a single file; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# The static Qt of the Windows wizard (scripts/build-qt-windows.sh), where the build names it.
if(DEFINED ENV{KELMORA_QT_WINDOWS_SDK} AND NOT "$ENV{KELMORA_QT_WINDOWS_SDK}" STREQUAL "")
    list(APPEND CMAKE_FIND_ROOT_PATH $ENV{KELMORA_QT_WINDOWS_SDK})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Debian's wine64 package has no "wine" command of its own.
find_program(KELMORA_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KELMORA_WINE NAMES wine wine64)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELMORA_WINE})
# GCC 12 warns of overlapping copies inside std::string where there are none.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
