# Cross-build for 32-bit Windows with Debian's mingw-w64: the original
# target. This kernel runs no 32-bit code, so the programs run under wine's
# 32-bit half emulated by qemu-user (cmake/wine-i686-emulated.sh), when both
# are installed.
set(QUARNEL_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
if(EXISTS /usr/bin/qemu-i386-static AND EXISTS /usr/lib/wine/wine
   AND EXISTS /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-i686-emulated.sh)
endif()
