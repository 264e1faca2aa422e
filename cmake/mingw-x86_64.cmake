# Cross-build for 64-bit Windows with Debian's mingw-w64; runs under wine64.
set(QUARNEL_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# wine64 alone, since wine32 may also be installed beside it.
find_program(QUARNEL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT QUARNEL_WINE64)
  find_program(QUARNEL_WINE64 NAMES wine64 wine)
endif()
if(QUARNEL_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARNEL_WINE64})
endif()
