# 32-bit Windows build with mingw-w64; tests run through wine (see mingw-w64.cmake).
# SSE2 arithmetic, never x87, so that the doubles match the 64-bit build's.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VARIRID_WINDOWS_TRIPLE i686-w64-mingw32)
set(VARIRID_WINDOWS_FLAGS "-msse2 -mfpmath=sse")
set(VARIRID_WINE_NAMES wine)
# A prefix with 32-bit Windows in it, made by scripts/windows-32-bit.sh.
set(VARIRID_WINE_PREFIX_NAME wine32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
