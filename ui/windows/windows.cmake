# The Windows program: a window program (no console), with the icon, the version block and the
# manifest as resources. The icon is the picture varirid-render draws, made into an icon file.
enable_language(RC)
set_target_properties(varirid PROPERTIES WIN32_EXECUTABLE ON)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# A Linux build's varirid-render draws the same bytes and needs no wine (scripts/windows.sh).
set(VARIRID_HOST_RENDER "" CACHE FILEPATH "A Linux build's varirid-render, to draw the icon")
if(VARIRID_HOST_RENDER)
  set(varirid_icon_render ${VARIRID_HOST_RENDER})
else()
  set(varirid_icon_render ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:varirid-render>)
endif()
set(varirid_windows_bmp ${CMAKE_CURRENT_BINARY_DIR}/varirid-icon.bmp)
set(varirid_windows_icon ${CMAKE_CURRENT_BINARY_DIR}/varirid.ico)
add_custom_command(OUTPUT ${varirid_windows_icon}
  COMMAND ${varirid_icon_render} --size ${VARIRID_ICON_WIDTH}x${VARIRID_ICON_HEIGHT} -o ${varirid_windows_bmp}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows/make_icon.py
          ${varirid_windows_bmp} ${varirid_windows_icon}
  DEPENDS varirid-render ${CMAKE_CURRENT_SOURCE_DIR}/windows/make_icon.py
  COMMENT "Drawing the program icon for Windows")

set(varirid_windows_manifest ${CMAKE_CURRENT_BINARY_DIR}/varirid.manifest)
configure_file(windows/varirid.manifest ${varirid_windows_manifest} @ONLY)
configure_file(windows/varirid.rc.in ${CMAKE_CURRENT_BINARY_DIR}/varirid.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/varirid.rc PROPERTIES
  OBJECT_DEPENDS "${varirid_windows_icon};${varirid_windows_manifest}")
target_sources(varirid PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/varirid.rc)

# The folder that holds the program on Windows, with Qt's DLLs and plugins.
include(${CMAKE_CURRENT_SOURCE_DIR}/windows/folder.cmake)
