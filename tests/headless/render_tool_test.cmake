# End-to-end checks of varirid-render: run it (through the emulator in the 32-bit build)
# and look at its exit status, its output and the files it writes. One group of checks a
# run: CASE names it, and WORK is its own folder.
include(${CMAKE_CURRENT_LIST_DIR}/render_functions.cmake)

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

# Other programs that judge the files: host programs, which read what either build wrote.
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

# The status text of the start-up view and of given bounds.
function(case_status)
  # The start-up view's status text, under both separators.
  render(0 --status)
  expect_match("status" "^2\\.560000 - -1\\.060000 / 1\\.200000 - -1\\.200000, Zeit für Zeichnen [0-9]+\\.[0-9][0-9]\n$" "${out}")
  render(0 --status --decimal ,)
  expect_match("status with comma" "^2,560000 - -1,060000 / 1,200000 - -1,200000, Zeit für Zeichnen [0-9]+,[0-9][0-9]\n$" "${out}")

  # --fit applies the fit to given bounds: the base area at 362x240 gives the start-up view.
  render(0 --bounds -0.6,2.1,-1.2,1.2 --fit --status)
  expect_match("fit" "^2\\.560000 - -1\\.060000 / " "${out}")

  # Subnormal numbers are numbers; only what overflows to infinity is refused.
  render(0 --size 3x2 --bounds 1e-310,1,-1,4.9e-324 --status)
  expect_match("subnormal bounds" "^0\\.000000 - 1\\.000000 / 0\\.000000 - -1\\.000000, " "${out}")
  render(2 --bounds 1e309,1,-1,1)
  expect_match("overflowing bound" "^varirid-render: --bounds: not a number" "${err}")
endfunction()

# The numbers written: their values, their layout, and the same bytes on standard output.
function(case_counts)
  # One pixel at (-0.5, 0.5): Mandelbrot-type count 4, Julia count 10; hexadecimal floats accepted.
  render(0 --size 1x1 --bounds -0x1p-1,0,0,0.5 --counts "${WORK}/m.bin" --colours "${WORK}/mc.bin")
  expect_hex("${WORK}/m.bin" "04000000")
  expect_hex("${WORK}/mc.bin" "98cc0300")  # 4 * 62246 = 0x0003CC98
  render(0 --size 1x1 --bounds -0.5,0,0,0.5 --julia --counts "${WORK}/j.bin" --auto-colour --depth 5 --colours "${WORK}/jc.bin")
  expect_hex("${WORK}/j.bin" "06000000")
  expect_hex("${WORK}/jc.bin" "32333301")  # 6 * (16777216 div 5) = 6 * 3355443 = 0x01333332

  # The cross term is the product of the coordinates, then scaled by --param1: at these
  # points the other order rounds differently, and --param2 is the first step's sum in the
  # right order, so the count turns on its last bit.
  foreach(case "--julia;--depth;0;-0x1.210358cf6a935p-1;-0x1.fcd6fe3d6c932p-2;0x1.12e060c963451p+0;01000000"
               "--julia;--depth;0;-0x1.5ff8d3a395088p-2;0x1.37f246d213efp-2;0x1.8e20e80f0d346p-3;00000000"
               "--depth;1;-0x1.5ece5c802dd2ap-1;-0x1.664fcc27dc613p-1;0x1.40ed507be34a4p+2;00000000"
               "--depth;1;-0x1.7de07093d0836p-1;-0x1.22d397b3324dp-1;0x1.15d89c41ceb51p+2;01000000")
    list(POP_BACK case expected)
    list(POP_BACK case param2)
    list(POP_BACK case y)
    list(POP_BACK case x)
    render(0 --size 1x1 --bounds ${x},0,0,${y} --param1 3 --param2 ${param2} ${case} --counts "${WORK}/cross.bin")
    expect_hex("${WORK}/cross.bin" "${expected}")
  endforeach()

  # Picture sizes and layout: 3x2 counts, row 0 first.
  render(0 --size 3x2 --counts "${WORK}/c.bin" --compute-only --status)
  file(SIZE "${WORK}/c.bin" size)
  if(NOT size EQUAL 24)
    message(FATAL_ERROR "3x2 counts: ${size} bytes")
  endif()

  # Names beyond ASCII arrive letter for letter, and the numbers on standard output are the
  # file's bytes (no carriage returns added on Windows).
  # The Julia pixel of count 10, a line feed byte, from above.
  set(ten --size 1x1 --bounds -0.5,0,0,0.5 --julia)
  render(0 ${ten} --counts "${WORK}/zähl_€.bin" -o "${WORK}/bild_ä.png")
  expect_hex("${WORK}/zähl_€.bin" "0a000000")
  file(GLOB written RELATIVE "${WORK}" "${WORK}/zähl*" "${WORK}/bild_*")
  list(SORT written)
  if(NOT written STREQUAL "bild_ä.png;zähl_€.bin")
    message(FATAL_ERROR "names beyond ASCII: ${written}")
  endif()
  execute_process(COMMAND ${EMULATOR} "${RENDER}" ${ten} --counts - OUTPUT_FILE "${WORK}/stdout.bin"
    RESULT_VARIABLE status)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/stdout.bin" "${WORK}/zähl_€.bin"
    RESULT_VARIABLE differ)
  if(NOT status EQUAL 0 OR NOT differ EQUAL 0)
    message(FATAL_ERROR "--counts - (exit ${status}) differs from the counts file")
  endif()
  # The status text goes to standard error when the numbers take standard output.
  foreach(numbers --counts --colours)
    execute_process(COMMAND ${EMULATOR} "${RENDER}" ${ten} ${numbers} - --status OUTPUT_FILE "${WORK}/stdout.bin"
      ERROR_VARIABLE err RESULT_VARIABLE status)
    file(SIZE "${WORK}/stdout.bin" size)
    if(NOT status EQUAL 0 OR NOT size EQUAL 4)
      message(FATAL_ERROR "${numbers} - --status: exit ${status}, ${size} bytes on standard output")
    endif()
    expect_match("${numbers} - --status" "^-0\\.500000 - 0\\.000000 / 0\\.500000 - 0\\.000000, Zeit für Zeichnen " "${err}")
  endforeach()
endfunction()

function(case_bad_arguments)
  # Bad arguments: exit 2, one line naming the argument and one pointing to --help (the usage
  # would scroll the line off a terminal), nothing written. Each kind once: a bad value, an
  # unknown argument, a missing value, options that do not go together, a type -o does not
  # take, a size beyond what a format's header holds (the text of every case is the parser's
  # own test's).
  set(try_help "\nTry 'varirid-render --help' for more information\\.\n$")
  foreach(bad "--size;3y2;--size: expected WxH: '3y2'" "--wobble;unknown argument: '--wobble'"
              "--counts;--counts: missing value"
              "--compute-only;--colours;${WORK}/bad.bin;--colours: no colours are written with --compute-only"
              "-o;${WORK}/bad.tif;-o: not a \\.bmp, "
              "--size;65536x10;-o;${WORK}/bad.gif;-o: a GIF picture has at most 65535 pixels a side: 65536x10")
    list(POP_BACK bad message)
    render(2 ${bad})
    expect_match("bad ${bad}" "^varirid-render: ${message}[^\n]*${try_help}" "${err}")
  endforeach()
  # Two outputs into one file: a bad argument that names both options, here an existing file
  # named twice through a link, which the call leaves as it was.
  file(WRITE "${WORK}/bad.target.png" "old")
  file(CREATE_LINK "${WORK}/bad.target.png" "${WORK}/bad.link.png" SYMBOLIC RESULT linked)
  if(linked EQUAL 0)
    render(2 -o "${WORK}/bad.link.png" --counts "${WORK}/bad.target.png")
    expect_match("same file through a link" "^varirid-render: --counts and -o: the same file: [^\n]+${try_help}" "${err}")
    file(READ "${WORK}/bad.target.png" kept)
    if(NOT kept STREQUAL "old")
      message(FATAL_ERROR "a call with one file for two outputs wrote it")
    endif()
    file(REMOVE "${WORK}/bad.target.png" "${WORK}/bad.link.png")
  else()
    message(STATUS "no symbolic links here: ${linked}")
    file(REMOVE "${WORK}/bad.target.png")
  endif()
  file(GLOB written "${WORK}/*" "${WORK}/.varirid-*")
  if(written)
    message(FATAL_ERROR "a bad call wrote ${written}")
  endif()
endfunction()

function(case_failing_pass)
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
  # A pass that fails at its first pixel hands on an empty band: nothing is written from it.
  foreach(first "--param2;nan;--counts;${WORK}/fail.bin" "--param1;nan;--counts;-" "--bounds;nan,1,1,0;--colours;${WORK}/fail.bin"
                "--bounds;0,1,inf,0;--counts;${WORK}/fail.bin;-o;${WORK}/fail.png")
    render(1 ${first})
    expect_match("failing at the first pixel: ${first}" "^Gleitkommaüberlauf\n$" "${err}")
    if(NOT out STREQUAL "")
      message(FATAL_ERROR "failing at the first pixel: ${first}: '${out}' on standard output")
    endif()
  endforeach()
  if(EXISTS "${WORK}/fail.bin" OR EXISTS "${WORK}/fail.png")
    message(FATAL_ERROR "a failed pass left a file")
  endif()
  file(GLOB left "${WORK}/.varirid-*")
  if(left)
    message(FATAL_ERROR "a failed pass left ${left}")
  endif()

  render(1 --auto-colour --depth 0 -o "${WORK}/fail.png")
  if(EXISTS "${WORK}/fail.png")
    message(FATAL_ERROR "a failed pass wrote a picture")
  endif()

  # An overflow in a later band (rows at y = 0, 4e153, ..., the pixel at 1.2e154, 1.2e154
  # in row 3 overflows) fails the pass after earlier bands were written: no file is left
  # and an existing one is kept.
  file(MAKE_DIRECTORY "${WORK}/late")
  foreach(name poster.png poster.jpg poster.gif poster.bmp poster.counts)
    file(WRITE "${WORK}/late/${name}" "old")
  endforeach()
  foreach(output "-o;poster.png" "-o;poster.jpg" "-o;poster.gif" "-o;poster.bmp" "--counts;poster.counts")
    list(GET output 0 option)
    list(GET output 1 name)
    render(1 --size 4x6 --bounds 0,1.6e154,2.4e154,0 --band 1 ${option} "${WORK}/late/${name}")
    expect_match("late overflow, ${name}" "^Gleitkommaüberlauf\n$" "${err}")
    file(READ "${WORK}/late/${name}" kept)
    if(NOT kept STREQUAL "old")
      message(FATAL_ERROR "a failed pass replaced ${name}")
    endif()
  endforeach()
  file(GLOB left "${WORK}/late/.varirid-*")
  if(left)
    message(FATAL_ERROR "a failed pass left ${left}")
  endif()
endfunction()

function(case_memory)
  # A picture whose plane coordinates alone do not fit in memory (or, in the 32-bit build,
  # in the address space) ends with one line and exit 1, never an abort. The 64-bit build
  # runs under a limit of its address space, so that the machine's memory is not at stake.
  # AddressSanitizer's allocator aborts on such a request by design, and wine runs the
  # 64-bit Windows program without that limit, so those builds do not run this case.
  if(EMULATOR)
    set(limited ${EMULATOR} "${RENDER}")
  else()
    set(limited bash -c "ulimit -v 4000000 && exec \"$@\"" bash "${RENDER}")
  endif()
  execute_process(COMMAND ${limited} --size 2147483647x2 --compute-only
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "huge picture: exit ${status}\n${err}")
  endif()
  expect_match("huge picture" "^Für ein so großes Bild reicht der Arbeitsspeicher nicht \\(2147483647x2\\)\n$" "${err}")
  # One row of this width needs gigabytes: the same message, and no file begun.
  execute_process(COMMAND ${limited} --size 2147483647x2147483647 -o "${WORK}/huge.png"
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "huge picture: exit ${status}\n${err}")
  endif()
  expect_match("huge picture" "^Für ein so großes Bild reicht der Arbeitsspeicher nicht \\(2147483647x2147483647\\)\n$" "${err}")
  file(GLOB left "${WORK}/huge.png" "${WORK}/.varirid-*")
  if(left)
    message(FATAL_ERROR "huge picture: ${left} was left")
  endif()
  # Memory does not grow with the height: one column of 2147483647 rows, whose rows'
  # coordinates alone would take 17 GB, starts at once and writes its counts, until the
  # reader has taken what it wants and goes.
  execute_process(COMMAND bash -c "\"$@\" --size 1x2147483647 --counts - | head -c 100000 >/dev/null; exit \${PIPESTATUS[0]}"
      bash ${limited}
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT err STREQUAL "varirid-render: cannot write standard output: Broken pipe\n")
    message(FATAL_ERROR "a column of 2147483647 rows: exit ${status}, '${err}'")
  endif()
endfunction()

function(case_unwritable)
  # A file that cannot be created.
  render(1 --counts "${WORK}/no/such/folder/c.bin")
  expect_match("unwritable" "^Datei \".*[/\\]no[/\\]such[/\\]folder[/\\]c.bin\" kann nicht erstellt werden\\. " "${err}")
  render(1 -o "${WORK}/no/such/folder/bild.png")
  set(full_path "${WORK}/no/such/folder/bild.png")
  if(WINDOWS)
    # The full path as Windows writes it; under wine the Linux root is drive Z:.
    string(REPLACE "/" "\\" full_path "Z:${full_path}")
  endif()
  set(expected "Datei \"${full_path}\" kann nicht erstellt werden. No such file or directory\n")
  if(NOT err STREQUAL expected)
    message(FATAL_ERROR "unwritable picture: '${err}', expected '${expected}'")
  endif()

  if(NOT WINDOWS)
    # A file without the right to write it is not replaced, though its folder would let a
    # new file take its place: the system's reason, and the file as it was. Root may write
    # any file, so root runs the render as nobody here.
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(as_user "")
    if(uid STREQUAL "0")
      find_program(SETPRIV setpriv REQUIRED)
      set(as_user ${SETPRIV} --reuid=65534 --regid=65534 --clear-groups)
    endif()
    file(MAKE_DIRECTORY "${WORK}/open")
    file(CHMOD "${WORK}/open" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
      GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
    file(WRITE "${WORK}/open/kept.png" "old")
    file(CHMOD "${WORK}/open/kept.png" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
    execute_process(COMMAND ${as_user} ${EMULATOR} "${RENDER}" --size 3x2 -o "${WORK}/open/kept.png"
      RESULT_VARIABLE status ERROR_VARIABLE err)
    set(expected "Datei \"${WORK}/open/kept.png\" kann nicht erstellt werden. Permission denied\n")
    file(READ "${WORK}/open/kept.png" kept)
    if(NOT status EQUAL 1 OR NOT err STREQUAL expected OR NOT kept STREQUAL "old")
      message(FATAL_ERROR "a file without the right to write it: exit ${status}, '${err}', the file '${kept}'")
    endif()
  endif()

  if(NOT WINDOWS)
    # A loop of links is no file to write: the system's reason, and the links stay.
    file(MAKE_DIRECTORY "${WORK}/loop")
    file(CREATE_LINK b.png "${WORK}/loop/a.png" SYMBOLIC)
    file(CREATE_LINK a.png "${WORK}/loop/b.png" SYMBOLIC)
    render(1 -o "${WORK}/loop/a.png")
    set(expected "Datei \"${WORK}/loop/a.png\" kann nicht erstellt werden. Too many levels of symbolic links\n")
    if(NOT err STREQUAL expected)
      message(FATAL_ERROR "a loop of links: '${err}', expected '${expected}'")
    endif()
    foreach(name a.png b.png)
      if(NOT IS_SYMLINK "${WORK}/loop/${name}")
        message(FATAL_ERROR "a loop of links: ${name} is no longer a link")
      endif()
    endforeach()
  endif()
endfunction()

function(case_full_disk)
  # A write that fails in any output, here on a full disk (a link to /dev/full) at the
  # last flush of a file, keeps the old file of every other output: each is complete
  # before the first is put in place. The last name of a case is the one that fails.
  file(MAKE_DIRECTORY "${WORK}/full")
  file(CREATE_LINK /dev/full "${WORK}/full/full.png" SYMBOLIC)
  file(CREATE_LINK /dev/full "${WORK}/full/full.bin" SYMBOLIC)
  foreach(case "--counts;c.bin;-o;full.png;full.png"
               "--counts;c.bin;--colours;full.bin;-o;t.png;full.bin"
               "--counts;full.bin;--colours;k.bin;full.bin")
    list(POP_BACK case failing)
    set(outputs "")
    set(kept "")
    while(case)
      list(POP_FRONT case option name)
      list(APPEND outputs ${option} "${WORK}/full/${name}")
      if(NOT name MATCHES "^full")
        file(WRITE "${WORK}/full/${name}" "old")
        list(APPEND kept ${name})
      endif()
    endwhile()
    render(1 --size 30x20 ${outputs})
    expect_match("full disk: ${outputs}"
      "^Datei \"${WORK}/full/${failing}\" kann nicht geschrieben werden\\. No space left on device\n$" "${err}")
    foreach(name ${kept})
      file(READ "${WORK}/full/${name}" content)
      if(NOT content STREQUAL "old")
        message(FATAL_ERROR "full disk: ${outputs}: ${name} was replaced")
      endif()
    endforeach()
    file(GLOB left "${WORK}/full/.varirid-*")
    if(left)
      message(FATAL_ERROR "full disk: ${outputs}: ${left} was left")
    endif()
  endforeach()

  # The same on a file system that fills up, where the counts fit and the picture after
  # them does not: a small file system of a mount namespace of its own, where one can be
  # made; the counts take every page there is.
  render(0 --size 100x100 -o "${WORK}/full/plain.png")
  file(SIZE "${WORK}/full/plain.png" png_size)
  file(MAKE_DIRECTORY "${WORK}/full/tmpfs")
  execute_process(COMMAND unshare --user --map-root-user --mount bash -c [=[
      folder=$1 png_size=$2
      shift 2
      mount -t tmpfs -o size=1m tmpfs "$folder" 2>/dev/null || exit 77
      cd "$folder" || exit 1
      echo old > c.bin
      echo old > t.png
      head -c 100M /dev/zero > filler 2>/dev/null
      counts_pages=$(( (100 * 100 * 4 + 4095) / 4096 ))
      truncate -s -$(( counts_pages * 4096 )) filler
      "$@" --size 100x100 --counts c.bin -o t.png
      echo "status $? c.bin $(cat c.bin) t.png $(cat t.png) left $(ls -A | grep -c '^\.varirid-') png $png_size"
    ]=] bash "${WORK}/full/tmpfs" ${png_size} ${EMULATOR} "${RENDER}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 77 OR NOT status EQUAL 0 AND err MATCHES "unshare")
    message(STATUS "no file system of our own to fill here (${err}); the /dev/full cases stand for it")
  else()
    expect_match("a disk that fills up" "^status 1 c.bin old t.png old left 0 png " "${out}")
    expect_match("a disk that fills up" "t.png\" kann nicht geschrieben werden\\. No space left on device" "${err}")
  endif()

  # A file beyond the file size limit fails its write with the system's reason, as a full
  # disk does: the program is not ended by SIGXFSZ, and leaves no temporary file.
  file(WRITE "${WORK}/full/limited.bin" "old")
  execute_process(COMMAND bash -c "ulimit -f 8 && exec \"$@\"" bash ${EMULATOR} "${RENDER}" --size 100x100
      --counts "${WORK}/full/limited.bin"
    RESULT_VARIABLE status ERROR_VARIABLE err)
  set(expected "Datei \"${WORK}/full/limited.bin\" kann nicht geschrieben werden. File too large\n")
  if(NOT status EQUAL 1 OR NOT err STREQUAL expected)
    message(FATAL_ERROR "beyond the file size limit: exit ${status}, '${err}', expected 1, '${expected}'")
  endif()
  file(READ "${WORK}/full/limited.bin" kept)
  file(GLOB left "${WORK}/full/.varirid-*")
  if(NOT kept STREQUAL "old" OR left)
    message(FATAL_ERROR "beyond the file size limit: the old file was replaced, or ${left} was left")
  endif()
endfunction()

function(case_standard_output)
  # Standard output, under every name it has, is one output: two of its names for two
  # outputs are a bad argument, and so is a file that standard output is.
  foreach(pair "--counts;/dev/stdout;--colours;-;--counts and --colours"
               "--colours;/proc/self/fd/1;-o;${WORK}/stdout.png;--colours and -o;stdout.png"
               "--counts;-;-o;${WORK}/stdout.png;--counts and -o;stdout.png"
               "--counts;/dev/fd/1;--colours;/dev/stdout;--counts and --colours")
    list(SUBLIST pair 0 4 outputs)
    list(GET pair 4 named)
    list(LENGTH pair length)
    if(length EQUAL 6)
      execute_process(COMMAND ${EMULATOR} "${RENDER}" ${outputs} OUTPUT_FILE "${WORK}/stdout.png"
        RESULT_VARIABLE status ERROR_VARIABLE err)
    else()
      execute_process(COMMAND ${EMULATOR} "${RENDER}" ${outputs} OUTPUT_VARIABLE out
        RESULT_VARIABLE status ERROR_VARIABLE err)
    endif()
    if(NOT status EQUAL 2)
      message(FATAL_ERROR "${outputs}: exit ${status}, expected 2\n${err}")
    endif()
    expect_match("standard output twice: ${outputs}" "^varirid-render: ${named}: the same file: " "${err}")
  endforeach()
  # It is written where it stands: what a shell wrote before stays, a file opened for
  # appending is appended to, and a picture goes in the place its rows belong (a BMP's
  # bottom row first) after what was there, with the status text beside it on standard
  # error. A BMP has no such places in a file that is appended to: an error, the file as
  # it was.
  set(shell [=[
      { printf 'header\n'; "$@"; } > "$0"]=])
  # The Julia pixel of count 10.
  set(ten --size 1x1 --bounds -0.5,0,0,0.5 --julia)
  foreach(name /dev/stdout /dev/fd/1 /proc/self/fd/1)
    execute_process(COMMAND bash -c "${shell}" "${WORK}/after_header.bin" ${EMULATOR} "${RENDER}" ${ten} --counts ${name}
      RESULT_VARIABLE status)
    expect_hex("${WORK}/after_header.bin" "6865616465720a0a000000")
    file(WRITE "${WORK}/log.bin" "log\n")
    foreach(run 1 2)
      execute_process(COMMAND bash -c [=["$@" >> "$0"]=] "${WORK}/log.bin" ${EMULATOR} "${RENDER}" ${ten} --colours ${name}
        RESULT_VARIABLE status)
    endforeach()
    expect_hex("${WORK}/log.bin" "6c6f670a7c7f09007c7f0900")  # 10 * 62246 = 0x97F7C, twice
  endforeach()
  foreach(extension png bmp jpg gif)
    render(0 --size 7x5 -o "${WORK}/plain.${extension}")
    execute_process(COMMAND bash -c "${shell}" "${WORK}/in_place.${extension}" ${EMULATOR} "${RENDER}" --size 7x5
        -o "${WORK}/in_place.${extension}" --status
      RESULT_VARIABLE status ERROR_VARIABLE err)
    file(READ "${WORK}/plain.${extension}" plain HEX)
    file(READ "${WORK}/in_place.${extension}" in_place HEX)
    if(NOT status EQUAL 0 OR NOT in_place STREQUAL "6865616465720a${plain}")
      message(FATAL_ERROR "a ${extension} picture on standard output after a header: exit ${status}\n${err}")
    endif()
    expect_match("the status beside a picture on standard output" "^[-0-9.]+ - [-0-9.]+ / .*Zeit für Zeichnen" "${err}")
  endforeach()
  file(WRITE "${WORK}/log.bmp" "log\n")
  execute_process(COMMAND bash -c [=["$@" >> "$0"]=] "${WORK}/log.bmp" ${EMULATOR} "${RENDER}" --size 7x5 -o "${WORK}/log.bmp"
    RESULT_VARIABLE status ERROR_VARIABLE err)
  expect_match("a BMP appended to standard output" "^Datei \".*log.bmp\" kann nicht geschrieben werden\\. Illegal seek\n$" "${err}")
  expect_hex("${WORK}/log.bmp" "6c6f670a")

  # A reader that goes away early: an error with the system's reason, the files kept.
  file(MAKE_DIRECTORY "${WORK}/stop")
  file(WRITE "${WORK}/stop/pipe.png" "old")
  execute_process(COMMAND bash -c "\"$@\" | head -c 10 >/dev/null; exit \${PIPESTATUS[0]}" bash
      ${EMULATOR} "${RENDER}" --size 3000x3000 --counts - -o "${WORK}/stop/pipe.png"
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "closed pipe: exit ${status}, expected 1\n${err}")
  endif()
  expect_match("closed pipe" "^varirid-render: cannot write standard output: Broken pipe\n$" "${err}")
  file(READ "${WORK}/stop/pipe.png" kept)
  file(GLOB left "${WORK}/stop/.varirid-*")
  if(NOT kept STREQUAL "old" OR left)
    message(FATAL_ERROR "closed pipe: the old file was replaced, or ${left} was left")
  endif()

  # Standard output that takes nothing fails the program, whatever was written to it.
  foreach(call "--version" "--help" "--status;--compute-only;--size;3x2" "--counts;-;--size;3x2")
    execute_process(COMMAND ${EMULATOR} "${RENDER}" ${call} OUTPUT_FILE /dev/full
      RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL 1)
      message(FATAL_ERROR "${call} >/dev/full: exit ${status}, expected 1\n${err}")
    endif()
    expect_match("${call} >/dev/full" "^varirid-render: cannot write standard output: No space left on device\n$" "${err}")
  endforeach()
endfunction()

function(case_formats)
  # The start-up picture in each format, judged by other programs.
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
endfunction()

function(case_bands)
  # Every output is the same byte for byte whatever the band height and the number of
  # threads; the PNG, JPEG, GIF and BMP above are the default bands' files.
  set(view --size 61x37 --bounds -1.9,0.6,-1.1,1.2 --auto-colour --depth 40)
  foreach(extension png jpg gif bmp)
    render(0 ${view} -o "${WORK}/whole.${extension}" --band 100000 --threads 1)
    file(SHA256 "${WORK}/whole.${extension}" whole)
    foreach(run "1;2" "7;1" "7;3")
      list(GET run 0 band)
      list(GET run 1 threads)
      render(0 ${view} -o "${WORK}/band.${extension}" --band ${band} --threads ${threads})
      file(SHA256 "${WORK}/band.${extension}" banded)
      if(NOT banded STREQUAL whole)
        message(FATAL_ERROR "${extension}: bands of ${band} rows on ${threads} threads give other bytes")
      endif()
    endforeach()
  endforeach()
  render(0 ${view} --counts "${WORK}/whole.counts" --colours "${WORK}/whole.colours" --band 100000)
  foreach(band 1 7)
    render(0 ${view} --counts "${WORK}/band.counts" --colours "${WORK}/band.colours" --band ${band} --threads 2)
    foreach(kind counts colours)
      file(SHA256 "${WORK}/whole.${kind}" whole)
      file(SHA256 "${WORK}/band.${kind}" banded)
      if(NOT banded STREQUAL whole)
        message(FATAL_ERROR "${kind}: bands of ${band} rows give other bytes")
      endif()
    endforeach()
  endforeach()
  tool(${PNGCHECK} -q "${WORK}/whole.png")
  tool(${COMPARE} -metric AE "${WORK}/whole.bmp" "${WORK}/whole.png" null:)
  expect_match("banded BMP against the PNG" "^0$" "${err}")
endfunction()

function(case_stop_signals)
  # Ctrl-C, SIGTERM and SIGHUP stop a poster's render: exit 128 + the signal, no temporary
  # file left, the old file kept. bash with job control, so that the background render takes
  # SIGINT.
  file(MAKE_DIRECTORY "${WORK}/stop")
  foreach(stop "INT:130" "TERM:143" "HUP:129")
    string(REPLACE ":" ";" stop "${stop}")
    list(GET stop 0 signal)
    list(GET stop 1 expected)
    file(WRITE "${WORK}/stop/poster.png" "old")
    execute_process(COMMAND bash -c "set -m; \"$@\" & pid=$!; sleep 3; kill -${signal} $pid; wait $pid" bash
        ${EMULATOR} "${RENDER}" --size 100000x100000 -o "${WORK}/stop/poster.png"
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL expected)
      message(FATAL_ERROR "SIG${signal}: exit ${status}, expected ${expected}")
    endif()
    file(READ "${WORK}/stop/poster.png" kept)
    file(GLOB left "${WORK}/stop/.varirid-*")
    if(NOT kept STREQUAL "old" OR left)
      message(FATAL_ERROR "SIG${signal}: the old file was replaced, or ${left} was left")
    endif()
  endforeach()

  # The stop reaches the counting threads: a render whose one band would count for minutes
  # ends within seconds of SIGINT, though the signal came in the middle of that band (half a
  # second after the render opened its file), and leaves no file.
  file(WRITE "${WORK}/stop/deep.bin" "old")
  stop_render(INT "${WORK}/stop/.varirid-*" 0.5 10
    --size 2000x2000 --band 2000 --depth 2000000000 --compute-only --quiet --counts "${WORK}/stop/deep.bin")
  if(NOT status EQUAL 130)
    message(FATAL_ERROR "SIGINT in the middle of a band: exit ${status}, expected 130 ${out}")
  endif()
  file(READ "${WORK}/stop/deep.bin" kept)
  file(GLOB left "${WORK}/stop/.varirid-*")
  if(NOT kept STREQUAL "old" OR left)
    message(FATAL_ERROR "SIGINT in the middle of a band: the old file was replaced, or ${left} was left")
  endif()

  # A stop signal that the program was started to ignore, as nohup starts it, stays ignored:
  # sent while the render waits for the reader of its FIFO, the render goes on to its end
  # once the reader comes.
  file(REMOVE "${WORK}/stop/nohup")
  execute_process(COMMAND bash -c [=[
      trap '' HUP
      mkfifo "$0"
      "$@" & pid=$!
      for i in $(seq 600); do
        grep -Eq 'fifo_open|wait_for_partner|poll' /proc/$pid/wchan 2>/dev/null && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.05
      done
      kill -HUP $pid
      sleep 0.3
      wc -c <"$0"
      wait $pid]=] "${WORK}/stop/nohup" ${EMULATOR} "${RENDER}" --size 30x20 --quiet --counts "${WORK}/stop/nohup"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}" out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "2400")
    message(FATAL_ERROR "SIGHUP ignored from the start: exit ${status}, ${out} bytes read, expected 0 and 2400\n${err}")
  endif()
endfunction()

function(case_second_signal)
  # A second signal ends the render at once, and so does SIGQUIT: the program ends by the
  # signal, with no temporary file left. A reader that takes none of the numbers holds the
  # render in its first write (the signals are sent once it waits there), where the first
  # stop signal cannot end it; without the second, the render would end only once the
  # reader is gone, by its error (exit 1).
  file(MAKE_DIRECTORY "${WORK}/stop")
  foreach(stop "INT;130;2" "TERM;143;2" "HUP;129;2" "QUIT;131;1")
    list(GET stop 0 signal)
    list(GET stop 1 expected)
    list(GET stop 2 times)
    file(WRITE "${WORK}/stop/held.png" "old")
    file(REMOVE "${WORK}/stop/fifo")
    execute_process(COMMAND bash -c [=[
        ulimit -c 0
        set -m
        signal=$1 times=$2
        shift 2
        mkfifo "$0/fifo"
        sleep 20 < "$0/fifo" & reader=$!
        "$@" > "$0/fifo" & pid=$!
        for i in $(seq 600); do
          grep -q pipe_write /proc/$pid/wchan 2>/dev/null && break
          kill -0 $pid 2>/dev/null || break
          sleep 0.05
        done
        for i in $(seq $times); do
          if ! kill -0 $pid 2>/dev/null; then
            echo "ended before signal $i"
            kill $reader
            exit 98
          fi
          kill -$signal $pid
          sleep 0.3
        done
        for i in $(seq 100); do
          kill -0 $pid 2>/dev/null || break
          sleep 0.05
        done
        kill $reader
        wait $pid]=] "${WORK}/stop" ${signal} ${times}
        ${EMULATOR} "${RENDER}" --size 100000x100 --band 1 --depth 1 --quiet --counts - -o "${WORK}/stop/held.png"
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_QUIET)
    if(NOT status EQUAL expected)
      message(FATAL_ERROR "SIG${signal} ${times} times: exit ${status}, expected ${expected} ${out}")
    endif()
    file(READ "${WORK}/stop/held.png" kept)
    file(GLOB left "${WORK}/stop/.varirid-*")
    if(NOT kept STREQUAL "old" OR left)
      message(FATAL_ERROR "SIG${signal} ${times} times: the old file was replaced, or ${left} was left")
    endif()
  endforeach()
  file(REMOVE "${WORK}/stop/fifo")
endfunction()

function(case_fifo)
  # A FIFO is written where it stands, as standard output is, and its waits end on a stop
  # signal: the open, while no reader has opened it (here the counts' FIFO, after the
  # picture's temporary file was made), and a write, while its reader takes nothing (the
  # picture's FIFO, over 64 KiB of PNG). Exit 128 + the signal, the old files kept, no
  # temporary file left. The signal goes once the render waits there.
  foreach(stop "INT;130;open" "TERM;143;write" "HUP;129;open")
    list(GET stop 0 signal)
    list(GET stop 1 expected)
    list(GET stop 2 wait)
    file(REMOVE_RECURSE "${WORK}/fifo")
    file(MAKE_DIRECTORY "${WORK}/fifo")
    file(WRITE "${WORK}/fifo/old.png" "old")
    file(WRITE "${WORK}/fifo/old.bin" "old")
    if(wait STREQUAL "open")
      set(outputs -o "${WORK}/fifo/old.png" --counts "${WORK}/fifo/fifo")
    else()
      set(outputs --counts "${WORK}/fifo/old.bin" -o "${WORK}/fifo/fifo.png")
    endif()
    execute_process(COMMAND bash -c [=[
        set -m
        folder=$0 signal=$1 wait=$2
        shift 2
        if [ "$wait" = open ]; then
          mkfifo "$folder/fifo"
        else
          mkfifo "$folder/fifo.png"
          sleep 30 < "$folder/fifo.png" & reader=$!
        fi
        "$@" & pid=$!
        for i in $(seq 600); do
          grep -Eq 'fifo_open|wait_for_partner|pipe_write|poll' /proc/$pid/wchan 2>/dev/null && break
          kill -0 $pid 2>/dev/null || break
          sleep 0.05
        done
        kill -$signal $pid
        for i in $(seq 200); do
          kill -0 $pid 2>/dev/null || break
          sleep 0.05
        done
        if kill -0 $pid 2>/dev/null; then
          kill -KILL $pid
          echo "still running 10 seconds after SIG$signal"
        fi
        [ -n "$reader" ] && kill $reader
        wait $pid]=] "${WORK}/fifo" ${signal} ${wait}
        ${EMULATOR} "${RENDER}" --size 2000x2000 --quiet ${outputs}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_QUIET)
    if(NOT status EQUAL expected)
      message(FATAL_ERROR "SIG${signal} while the render waits in a FIFO's ${wait}: exit ${status}, expected ${expected} ${out}")
    endif()
    file(READ "${WORK}/fifo/old.png" kept_png)
    file(READ "${WORK}/fifo/old.bin" kept_bin)
    file(GLOB left "${WORK}/fifo/.varirid-*")
    if(NOT kept_png STREQUAL "old" OR NOT kept_bin STREQUAL "old" OR left)
      message(FATAL_ERROR "SIG${signal} in a FIFO's ${wait}: an old file was replaced, or ${left} was left")
    endif()
  endforeach()
endfunction()

function(case_progress)
  # On a terminal, a render of over a second shows the progress bar; --quiet keeps it off.
  # Not under the emulator, whose first band may take longer than the render is given.
  find_program(SCRIPT script)
  if(SCRIPT AND NOT EMULATOR)
    foreach(quiet "" "--quiet")
      execute_process(COMMAND ${SCRIPT} -qec
          "timeout -s INT 3 '${RENDER}' --size 100000x100000 -o '${WORK}/tty.png' ${quiet}" /dev/null
        OUTPUT_VARIABLE tty ERROR_VARIABLE ignored RESULT_VARIABLE ignored)
      if(quiet)
        if(tty MATCHES "elapsed")
          message(FATAL_ERROR "a progress bar in spite of --quiet: '${tty}'")
        endif()
      else()
        expect_match("progress bar" "\r\\[#*\\.+\\] +[0-9]+ %  0:0[0-9] elapsed, [0-9:]+ left" "${tty}")
      endif()
    endforeach()
  endif()

  # A render of less than a second shows none, on a terminal too.
  if(SCRIPT AND NOT EMULATOR)
    execute_process(COMMAND ${SCRIPT} -qec "'${RENDER}' --size 20x10 -o '${WORK}/short.png'" /dev/null
      OUTPUT_VARIABLE tty ERROR_VARIABLE ignored RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR tty MATCHES "elapsed")
      message(FATAL_ERROR "a short render on a terminal: exit ${status}, '${tty}'")
    endif()
  endif()

  # The progress bar is for a terminal only: standard error here is a pipe.
  render(0 --size 400x300 -o "${WORK}/quiet.png")
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "output on standard error that is no terminal: '${err}'")
  endif()

  render(0 --help)
  expect_match("help" "usage: varirid-render" "${out}")
endfunction()

if(NOT COMMAND case_${CASE})
  message(FATAL_ERROR "no such case: '${CASE}'")
endif()
cmake_language(CALL case_${CASE})
