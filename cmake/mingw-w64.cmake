# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain (POSIX
# threads), statically linked so that the programs run on a bare Windows.
# Tests and tools run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOVREL_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TOVREL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOVREL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TOVREL_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TOVREL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No DLLs beside the programs: the C and C++ runtimes and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# zlib as the static library, found below the toolchain's root.
set(ZLIB_USE_STATIC_LIBS ON)

# Programs built for Windows run under Wine (the tests' discovery among them).
find_program(TOVREL_WINE NAMES wine wine64)
if(TOVREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVREL_WINE})
endif()
