# Cross-compiling the Windows build with Debian's mingw-w64, 64-bit unless
# VANDREL_MINGW_ARCH says i686 (cmake/mingw-w64-i686.cmake). The posix
# thread model: the win32 one has no std::mutex or std::thread. Everything
# links statically, so no mingw run-time DLL has to ship beside the programs.
if(NOT VANDREL_MINGW_ARCH)
  set(VANDREL_MINGW_ARCH x86_64)
endif()
set(triplet ${VANDREL_MINGW_ARCH}-w64-mingw32)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VANDREL_MINGW_ARCH})
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# CTest starts the test programs under wine, in the build's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
# Debian ships GoogleTest as sources only (googletest): the build compiles
# them with this toolchain.
set(VANDREL_GOOGLETEST_SOURCE_DIR /usr/src/googletest)
