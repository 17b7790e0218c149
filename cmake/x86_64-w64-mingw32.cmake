# 64-bit Windows build with mingw-w64; tests run through wine (see mingw-w64.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARIRID_WINDOWS_TRIPLE x86_64-w64-mingw32)
set(VARIRID_WINDOWS_FLAGS "")
set(VARIRID_WINE_NAMES wine64 wine)
set(VARIRID_WINE_PREFIX_NAME wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
