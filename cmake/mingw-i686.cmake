# Cross-build for 32-bit Windows with Debian's mingw-w64: the original
# target. This kernel cannot run 32-bit programs, so it is built, not run.
set(QUARNEL_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
