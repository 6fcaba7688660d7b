# The 32-bit Windows build: the same rules as the 64-bit one, for i686.
# wine runs its programs in the same 64-bit prefix (wine32).
set(VANDREL_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
