# --version and --help of one program: print on standard output and exit 0, with no display to
# open (a program that started its window first would fail here instead).
# -DPROGRAM=path -DNAME=varirid -DVERSION=1.0.0.0 [-DEMULATOR=qemu-i386]
foreach(option --version --help)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
            ${EMULATOR} "${PROGRAM}" ${option}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "0" OR NOT err STREQUAL "")
    message(FATAL_ERROR "${NAME} ${option}: exit ${status}\n${out}\n${err}")
  endif()
  if(option STREQUAL "--version")
    string(REPLACE "." "\\." version_regex "${VERSION}")
    if(NOT out MATCHES "^${NAME} ${version_regex}\n$")
      message(FATAL_ERROR "${NAME} --version printed '${out}', expected '${NAME} ${VERSION}'")
    endif()
  elseif(NOT out MATCHES "^usage: ${NAME} .*--version")
    message(FATAL_ERROR "${NAME} --help printed '${out}'")
  endif()
endforeach()
