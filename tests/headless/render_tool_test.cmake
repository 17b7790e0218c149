# End-to-end checks of varirid-render: run it (through the emulator in the 32-bit build)
# and look at its exit status, its output and the files it writes.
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

function(expect_match what regex text)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${what}: '${text}' does not match '${regex}'")
  endif()
endfunction()

function(expect_hex file expected)
  file(READ "${file}" hex HEX)
  if(NOT hex STREQUAL expected)
    message(FATAL_ERROR "${file}: ${hex}, expected ${expected}")
  endif()
endfunction()

# The start-up view's status text, under both separators.
render(0 --status)
expect_match("status" "^2\\.560000 - -1\\.060000 / 1\\.200000 - -1\\.200000, Zeit für Zeichnen [0-9]+\\.[0-9][0-9]\n$" "${out}")
render(0 --status --decimal ,)
expect_match("status with comma" "^2,560000 - -1,060000 / 1,200000 - -1,200000, Zeit für Zeichnen [0-9]+,[0-9][0-9]\n$" "${out}")

# One pixel at (-0.5, 0.5): Mandelbrot-type count 4, Julia count 10; hexadecimal floats accepted.
render(0 --size 1x1 --bounds -0x1p-1,0,0,0.5 --counts "${WORK}/m.bin" --colours "${WORK}/mc.bin")
expect_hex("${WORK}/m.bin" "04000000")
expect_hex("${WORK}/mc.bin" "98cc0300")  # 4 * 62246 = 0x0003CC98
render(0 --size 1x1 --bounds -0.5,0,0,0.5 --julia --counts "${WORK}/j.bin" --auto-colour --depth 5 --colours "${WORK}/jc.bin")
expect_hex("${WORK}/j.bin" "06000000")
expect_hex("${WORK}/jc.bin" "32333301")  # 6 * (16777216 div 5) = 6 * 3355443 = 0x01333332

# Picture sizes and layout: 3x2 counts, row 0 first.
render(0 --size 3x2 --counts "${WORK}/c.bin" --compute-only --status)
file(SIZE "${WORK}/c.bin" size)
if(NOT size EQUAL 24)
  message(FATAL_ERROR "3x2 counts: ${size} bytes")
endif()

# --fit applies the fit to given bounds: the base area at 362x240 gives the start-up view.
render(0 --bounds -0.6,2.1,-1.2,1.2 --fit --status)
expect_match("fit" "^2\\.560000 - -1\\.060000 / " "${out}")

# Bad arguments: exit 2, a message naming the argument and the usage, nothing written.
foreach(bad "--size;3y2" "--depth;12x" "--bounds;1,2,3" "--param1;abc" "--wobble" "--counts"
            "--compute-only;--colours;${WORK}/bad.bin" "--fit" "--decimal;ab")
  render(2 ${bad})
  expect_match("bad ${bad}" "usage: varirid-render" "${err}")
endforeach()
if(EXISTS "${WORK}/bad.bin")
  message(FATAL_ERROR "a bad call wrote a file")
endif()

# A failing pass: the German message, exit 1, no file.
render(1 --auto-colour --depth 0 --counts "${WORK}/fail.bin")
expect_match("auto colour at depth 0" "^Division durch Null\n$" "${err}")
render(1 --size 0x10 --counts "${WORK}/fail.bin")
expect_match("empty picture" "^Gleitkommadivision durch Null\n$" "${err}")
render(1 --bounds 0,1,2e155,0 --size 5x4 --counts "${WORK}/fail.bin")
expect_match("overflow" "^Gleitkommaüberlauf\n$" "${err}")
if(EXISTS "${WORK}/fail.bin")
  message(FATAL_ERROR "a failed pass left a file")
endif()

# A file that cannot be created.
render(1 --counts "${WORK}/no/such/folder/c.bin")
expect_match("unwritable" "cannot create" "${err}")

render(0 --help)
expect_match("help" "usage: varirid-render" "${out}")
