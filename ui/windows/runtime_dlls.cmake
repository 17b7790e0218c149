# Part of the install step of the Windows folder (windows.cmake sets the variables): installs
# every DLL that the programs and plugins need, directly or through another DLL, and that is
# not part of Windows itself, by CMake's runtime dependency scan (the toolchain file names the
# platform and the cross objdump for it).
#   varirid_dll_files    the programs and plugins, in the build and in Qt's folder
#   varirid_dll_folders  where DLLs are looked for, first one first: Qt's and the compiler's
#   varirid_dll_names    a scratch folder of this build
# A DLL found in none of the folders is Windows's own, which every Windows has.
#
# The scan compares DLL names as Windows does, without case, and looks files up by their names
# in lower case; Linux file names keep their case (Qt6Core.dll). So each DLL is looked up
# through a link under its lower-case name in a folder of its own, and installed under its
# own name.
file(REMOVE_RECURSE "${varirid_dll_names}")
file(MAKE_DIRECTORY "${varirid_dll_names}")
foreach(folder IN LISTS varirid_dll_folders)
  file(GLOB dlls LIST_DIRECTORIES false "${folder}/*.dll")
  foreach(dll IN LISTS dlls)
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" name)
    if(NOT EXISTS "${varirid_dll_names}/${name}")
      file(CREATE_LINK "${dll}" "${varirid_dll_names}/${name}" SYMBOLIC)
    endif()
  endforeach()
endforeach()

set(executables "")
set(modules "")
foreach(file IN LISTS varirid_dll_files)
  if(file STREQUAL "")
    continue()
  elseif(file MATCHES "\\.exe$")
    list(APPEND executables "${file}")
  else()
    list(APPEND modules "${file}")
  endif()
endforeach()
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${executables}
  MODULES ${modules}
  DIRECTORIES "${varirid_dll_names}"
  RESOLVED_DEPENDENCIES_VAR found
  UNRESOLVED_DEPENDENCIES_VAR windows_own)
list(SORT windows_own)
list(JOIN windows_own " " windows_own)
message(STATUS "Part of Windows, not installed: ${windows_own}")
foreach(link IN LISTS found)
  file(REAL_PATH "${link}" dll)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE SHARED_LIBRARY FILES "${dll}")
endforeach()
