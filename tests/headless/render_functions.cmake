# What the end-to-end checks of varirid-render share: render(STATUS ARGUMENT...) runs RENDER
# (through EMULATOR, where there is one) in a fresh WORK folder and fails unless it ends
# with STATUS; it leaves its output in `out` and `err`. stop_render() stops one with a signal.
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

# stop_render(SIGNAL WAIT_FOR DELAY WITHIN ARGUMENT...) starts a render in the background,
# waits until a file matching the glob WAIT_FOR is there (or the render has ended), DELAY
# seconds more, and sends SIGNAL (several, one right after the other, as INT,TERM; with a
# "-" before it, to the render's whole process group, as a terminal sends its Ctrl-C). With WITHIN (seconds; 0: no bound) a render still running
# that long after the signal is killed, and `status` is 99. Sets `status` and `out`.
function(stop_render signal wait_for delay within)
  execute_process(COMMAND bash -c [=[
      signal=$1 wait_for=$2 delay=$3 within=$4
      shift 4
      set -m
      "$@" & pid=$!
      for i in $(seq 1200); do
        compgen -G "$wait_for" >/dev/null && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.05
      done
      sleep "$delay"
      for one in ${signal//,/ }; do
        case $one in -*) kill -"${one#-}" -- -$pid ;; *) kill -"$one" $pid ;; esac
      done
      if [ "$within" != 0 ]; then
        for i in $(seq $((within * 20))); do
          kill -0 $pid 2>/dev/null || break
          sleep 0.05
        done
        if kill -0 $pid 2>/dev/null; then
          kill -KILL $pid
          wait $pid
          echo "still running $within seconds after SIG$signal"
          exit 99
        fi
      fi
      wait $pid]=] bash "${signal}" "${wait_for}" "${delay}" "${within}" ${EMULATOR} "${RENDER}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_QUIET)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()
