# The window program started where it finds no display: one German line on standard error and
# exit status 1, not Qt's abort. -DPROGRAM=path [-DEMULATOR=qemu-i386]
set(line "^varirid: Keine Anzeige für das Fenster gefunden; geben Sie eine an, etwa mit DISPLAY=:0 varirid, ")

# A display number no X server listens on here: none has its socket.
set(free_display 4700)
while(EXISTS "/tmp/.X11-unix/X${free_display}")
  math(EXPR free_display "${free_display} + 1")
endwhile()

# Runs the program with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM as given (empty: unset).
function(run_program display platform)
  unset(ENV{WAYLAND_DISPLAY})
  foreach(variable DISPLAY QT_QPA_PLATFORM)
    unset(ENV{${variable}})
  endforeach()
  if(NOT display STREQUAL "-")
    set(ENV{DISPLAY} "${display}")
  endif()
  if(NOT platform STREQUAL "-")
    set(ENV{QT_QPA_PLATFORM} "${platform}")
  endif()
  execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${ARGN} TIMEOUT ${timeout}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Each case: a name, DISPLAY and QT_QPA_PLATFORM ("-": unset), then arguments.
set(timeout 120)
set(cases
  "no platform named|-|-"
  "xcb named|-|xcb"
  "xcb with options|-|xcb:foo=1"
  "an empty DISPLAY||-"
  "-platform xcb over offscreen|-|offscreen|-platform|xcb"
  "an X server that is not there|:${free_display}|xcb")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(POP_FRONT parts name display platform)
  run_program("${display}" "${platform}" ${parts})
  # Qt's own warnings may say first which display failed; the program's line is the last.
  string(REGEX REPLACE "^(.*\n)?([^\n]*)\n$" "\\2" last "${err}")
  if(NOT status STREQUAL "1" OR NOT out STREQUAL "" OR NOT last MATCHES "${line}" OR err MATCHES "einstall")
    message(FATAL_ERROR "${name}: exit ${status}\nstdout: ${out}\nstderr: ${err}")
  endif()
  if(NOT display MATCHES "^:" AND NOT err STREQUAL "${last}\n")
    message(FATAL_ERROR "${name}: more than one line on standard error:\n${err}")
  endif()
  message(STATUS "${name}: exit 1, ${last}")
endforeach()

# Where a display is given or the platform needs none, the program does not stop for lack of
# one: it opens its window offscreen and runs until it is ended here.
set(timeout 5)
foreach(case "-platform offscreen|-|-|-platform|offscreen" "QT_QPA_PLATFORM=offscreen|-|offscreen")
  string(REPLACE "|" ";" parts "${case}")
  list(POP_FRONT parts name display platform)
  run_program("${display}" "${platform}" ${parts})
  if(status STREQUAL "1" OR err MATCHES "Keine Anzeige")
    message(FATAL_ERROR "${name}: exit ${status}\n${err}")
  endif()
  message(STATUS "${name}: still running after ${timeout} s (${status})")
endforeach()
