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
# -o takes only the four picture types, and there is no picture with --compute-only.
foreach(bad "-o;${WORK}/bad.tif" "-o;${WORK}/bad" "-o;${WORK}/bad.png.txt" "--compute-only;-o;${WORK}/bad.png")
  render(2 ${bad})
  expect_match("bad ${bad}" "^varirid-render: -o: .*usage: varirid-render" "${err}")
endforeach()
file(GLOB written "${WORK}/bad*")
if(written)
  message(FATAL_ERROR "a bad call wrote ${written}")
endif()

# A failing pass: the German message, exit 1, no file.
render(1 --auto-colour --depth 0 --counts "${WORK}/fail.bin")
expect_match("auto colour at depth 0" "^Division durch Null\n$" "${err}")
render(1 --size 0x10 --counts "${WORK}/fail.bin")
expect_match("empty picture" "^Gleitkommadivision durch Null\n$" "${err}")
render(1 --bounds 0,1,2e155,0 --size 5x4 --counts "${WORK}/fail.bin")
expect_match("overflow" "^Gleitkommaüberlauf\n$" "${err}")
# The steps after the last row and after the last column of a one-row picture belong to
# the pass: their overflow fails it although every pixel was computed.
render(1 --size 2x3 --bounds 0,1,0x1.fffffffffffffp+1023,0 --depth -1 --status --counts "${WORK}/fail.bin")
expect_match("overflow after the last row" "^Gleitkommaüberlauf\n$" "${err}")
render(1 --size 3x1 --bounds 0,0x1.fffffffffffffp+1023,1,0 --depth -1 --status --counts "${WORK}/fail.bin")
expect_match("overflow after the last column" "^Gleitkommaüberlauf\n$" "${err}")
if(EXISTS "${WORK}/fail.bin")
  message(FATAL_ERROR "a failed pass left a file")
endif()

# Subnormal numbers are numbers; only what overflows to infinity is refused.
render(0 --size 3x2 --bounds 1e-310,1,-1,4.9e-324 --status)
expect_match("subnormal bounds" "^0\\.000000 - 1\\.000000 / 0\\.000000 - -1\\.000000, " "${out}")
render(2 --bounds 1e309,1,-1,1)
expect_match("overflowing bound" "^varirid-render: --bounds: not a number" "${err}")

# A picture too large for memory (or, in the 32-bit build, for the address space) ends
# with one line and exit 1, never an abort. AddressSanitizer's allocator aborts on such a
# request by design, so the sanitized build leaves this one out.
if(NOT SANITIZED)
  render(1 --size 100000x100000 --compute-only)
  expect_match("huge picture" "^Für ein so großes Bild reicht der Arbeitsspeicher nicht \\(100000x100000\\)\n$" "${err}")
endif()

# A file that cannot be created.
render(1 --counts "${WORK}/no/such/folder/c.bin")
expect_match("unwritable" "cannot create" "${err}")
render(1 -o "${WORK}/no/such/folder/bild.png")
set(expected "Datei \"${WORK}/no/such/folder/bild.png\" kann nicht erstellt werden. No such file or directory\n")
if(NOT err STREQUAL expected)
  message(FATAL_ERROR "unwritable picture: '${err}', expected '${expected}'")
endif()
render(1 --auto-colour --depth 0 -o "${WORK}/fail.png")
if(EXISTS "${WORK}/fail.png")
  message(FATAL_ERROR "a failed pass wrote a picture")
endif()

# The start-up picture in each format, judged by other programs. They are host programs
# and read what either build wrote.
find_program(PNGCHECK pngcheck REQUIRED)
find_program(DJPEG djpeg REQUIRED)
find_program(GIFTEXT giftext REQUIRED)
find_program(IDENTIFY identify REQUIRED)
find_program(COMPARE compare REQUIRED)
function(tool)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: exit ${status}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

render(0 -o "${WORK}/bild.png")
tool(${PNGCHECK} -v "${WORK}/bild.png")
expect_match("pngcheck" "362 x 240 image, 24-bit RGB, non-interlaced" "${out}")
expect_match("pngcheck" "No errors detected" "${out}")
string(REGEX MATCHALL "chunk [A-Za-z]+" chunks "${out}")
expect_match("PNG chunks" "^chunk IHDR(;chunk IDAT)+;chunk IEND$" "${chunks}")

render(0 -o "${WORK}/bild.JPEG")
tool(${DJPEG} -pnm -outfile "${WORK}/bild.ppm" "${WORK}/bild.JPEG")
file(READ "${WORK}/bild.ppm" ppm LIMIT 15)
expect_match("djpeg" "^P6\n362 240\n255\n$" "${ppm}")
tool(${IDENTIFY} -format "%m %w %h %Q %[jpeg:sampling-factor] %[interlace]" "${WORK}/bild.JPEG")
expect_match("identify JPEG" "^JPEG 362 240 90 2x2,1x1,1x1 None$" "${out}")

render(0 -o "${WORK}/bild.gif")
file(READ "${WORK}/bild.gif" signature LIMIT 6 HEX)
expect_match("GIF signature" "^474946383761$" "${signature}")  # GIF87a
tool(${GIFTEXT} "${WORK}/bild.gif")
expect_match("giftext" "No Global Color Map.*Image is Non Interlaced.*Image Has Color Map.*terminated normally" "${out}")
if(out MATCHES "Ext Code")
  message(FATAL_ERROR "giftext shows an extension block:\n${out}")
endif()
# The start-up picture has 185 colours, each in a box of the octree of its own, so the
# GIF holds it exactly; and the BMP holds the same pixels as the PNG.
render(0 -o "${WORK}/bild.bmp")
tool(${IDENTIFY} -format "%m %w %h|" "${WORK}/bild.gif" "${WORK}/bild.bmp")
expect_match("identify GIF and BMP" "^GIF 362 240\\|BMP3 362 240\\|$" "${out}")
foreach(other bild.gif bild.bmp)
  tool(${COMPARE} -metric AE "${WORK}/${other}" "${WORK}/bild.png" null:)
  expect_match("${other} against the PNG" "^0$" "${err}")
endforeach()

render(0 --help)
expect_match("help" "usage: varirid-render" "${out}")
