# What the end-to-end checks of varirid-render share: render(STATUS ARGUMENT...) runs RENDER
# (through EMULATOR, where there is one) in a fresh WORK folder and fails unless it ends
# with STATUS; it leaves its output in `out` and `err`.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(render expected_status)
  execute_process(COMMAND ${EMULATOR} "${RENDER}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL expected_status)
    message(FATAL_ERROR "varirid-render ${ARGN}: exit ${status}, expected ${expected_status}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
