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
  include(\"${CMAKE_CURRENT_LIST_DIR}/runtime_dlls.cmake\")"
  COMPONENT windows_folder)
