# Shared part of the two Windows toolchain files, which set VARIRID_WINDOWS_TRIPLE first.
# Debian's mingw-w64 compilers in their -posix variants (std::thread needs the POSIX thread
# model); the programs and tests run through wine. The third-party libraries come from
# scripts/windows-deps.sh, which builds them into a cache outside the source tree.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VARIRID_WINDOWS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARIRID_WINDOWS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VARIRID_WINDOWS_TRIPLE}-windres)

if(DEFINED ENV{VARIRID_WINDOWS_CACHE})
  set(varirid_cache_default "$ENV{VARIRID_WINDOWS_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(varirid_cache_default "$ENV{XDG_CACHE_HOME}/varirid-windows")
else()
  set(varirid_cache_default "$ENV{HOME}/.cache/varirid-windows")
endif()
set(VARIRID_WINDOWS_CACHE "${varirid_cache_default}" CACHE PATH
  "Third-party libraries built for Windows by scripts/windows-deps.sh")
set(VARIRID_WINDOWS_PREFIX "${VARIRID_WINDOWS_CACHE}/${VARIRID_WINDOWS_TRIPLE}")

set(CMAKE_FIND_ROOT_PATH /usr/${VARIRID_WINDOWS_TRIPLE} "${VARIRID_WINDOWS_PREFIX}"
  "${VARIRID_WINDOWS_CACHE}/qt6/${VARIRID_WINDOWS_TRIPLE}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fused multiply-adds would change results; the 32-bit file adds SSE2 arithmetic.
set(CMAKE_C_FLAGS_INIT "${VARIRID_WINDOWS_FLAGS} -ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "${VARIRID_WINDOWS_FLAGS} -ffp-contract=off")
# Static run-time libraries and zlib: the programs start under wine without DLLs beside them.
# scripts/windows.sh clears this for the Qt program, which ships the run-time DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# The 64-bit file looks for wine64 first: its loader runs where the kernel runs no 32-bit code.
# The 32-bit programs run with a prefix of their own, through scripts/windows-32-bit.sh where
# the kernel runs no 32-bit code.
find_program(VARIRID_WINE NAMES ${VARIRID_WINE_NAMES} PATHS /usr/lib/wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR sh "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh"
  "${VARIRID_WINDOWS_CACHE}/${VARIRID_WINE_PREFIX_NAME}"
  "${VARIRID_WINE}")

# The window build's Qt, from scripts/windows-qt.sh; a -DQt6_DIR given to cmake comes first.
set(varirid_windows_qt "${VARIRID_WINDOWS_CACHE}/qt6/${VARIRID_WINDOWS_TRIPLE}/lib/cmake/Qt6")
if(NOT Qt6_DIR AND EXISTS "${varirid_windows_qt}")
  set(Qt6_DIR "${varirid_windows_qt}" CACHE PATH "Qt for Windows" FORCE)
endif()

# The DLLs a Windows program needs, for the install step's runtime dependency scan: CMake
# cannot tell the platform from a Linux host, and reads the imports with the cross objdump.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${VARIRID_WINDOWS_TRIPLE}-objdump)

# Qt's code generators (moc, rcc) are the host's, of the same version as the Windows Qt.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
