# varirid_write_script_values(FILE NAME...): writes each named variable as a shell assignment,
# NAME='value', for the scripts to source. The value is quoted so that the shell takes every
# byte of it as it is: a ' is closed, escaped and reopened; nothing else is special inside
# single quotes. The file is rewritten only when a value changed, so nothing that depends on
# it is redone for nothing.
function(varirid_write_script_values file)
  set(text "# Written by CMake when it configures this build; scripts source it.\n")
  foreach(name IN LISTS ARGN)
    string(REPLACE "'" "'\\''" value "${${name}}")
    string(APPEND text "${name}='${value}'\n")
  endforeach()
  set(old "")
  if(EXISTS "${file}")
    file(READ "${file}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${file}" "${text}")
  endif()
endfunction()
