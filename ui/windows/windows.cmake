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

# The folder that holds the program on Windows, ready to copy to a Windows machine or to pack
# into the installer (scripts/windows.sh):
#   cmake --install BUILD --component windows_folder --prefix FOLDER
# Both programs; Qt's platform plugin and its styles, where qt.conf tells Qt to look; Qt's
# message texts in German (a .qm file is the same on every system, so the Linux one); and the
# DLLs all of these need (runtime_dlls.cmake). The Qt DLLs use the shared C++ run time, so
# this build's programs do too (its preset clears the toolchain's -static), and ship it.
set(varirid_qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
set(varirid_qwindows ${varirid_qt_plugins}/platforms/qwindows.dll)
file(GLOB varirid_qt_styles LIST_DIRECTORIES false ${varirid_qt_plugins}/styles/*.dll)
find_file(VARIRID_QT_GERMAN qtbase_de.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf
  "[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n")

install(TARGETS varirid varirid-render RUNTIME DESTINATION . COMPONENT windows_folder)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qt.conf DESTINATION . COMPONENT windows_folder)
install(FILES ${varirid_qwindows} DESTINATION plugins/platforms COMPONENT windows_folder)
# The folder is there even when this Qt has no style plugin.
install(DIRECTORY DESTINATION plugins/styles COMPONENT windows_folder)
if(varirid_qt_styles)
  install(FILES ${varirid_qt_styles} DESTINATION plugins/styles COMPONENT windows_folder)
endif()
install(FILES ${VARIRID_QT_GERMAN} DESTINATION translations COMPONENT windows_folder)

# Where the DLLs are looked for: Qt's own, then the compiler's run-time libraries (those of
# the compiler this build uses, wherever its version keeps them).
set(varirid_dll_folders ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
install(CODE "
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM \"${CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM}\")
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL \"${CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL}\")
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND}\")
  set(varirid_dll_files \"$<TARGET_FILE:varirid>;$<TARGET_FILE:varirid-render>;${varirid_qwindows};${varirid_qt_styles}\")
  set(varirid_dll_folders \"${varirid_dll_folders}\")
  set(varirid_dll_names \"${CMAKE_CURRENT_BINARY_DIR}/dll-names\")
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/windows/runtime_dlls.cmake\")"
  COMPONENT windows_folder)
