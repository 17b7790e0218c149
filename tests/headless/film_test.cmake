# End-to-end checks of varirid-render's zoom films: every frame equals the single render of
# its line in the list, made whole or in parts, resumed after a stop, and as a video. RENDER
# runs through EMULATOR; FAKE is a stand-in for ffmpeg (a script, or an .exe on Windows).
# One group of checks a run: CASE names it, and WORK is its own folder.
cmake_policy(SET CMP0054 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/render_functions.cmake)

function(expect_same_files a b)
  file(SHA256 "${a}" first)
  file(SHA256 "${b}" second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

function(expect_no_leftovers folder what)
  file(GLOB left "${folder}/.varirid-*")
  if(left)
    message(FATAL_ERROR "${what}: left ${left}")
  endif()
endfunction()

# A small film into the seahorse valley, its depth growing from 100 to 600.
set(film --size 48x36 --frames 12 --zoom-to 0.743643887037151,0.131825904205330 --zoom-factor 1.7
    --depth 100 --depth-end 600 --quiet)

# The whole film as PNG frames, in WORK/whole, for the cases that compare with it.
function(whole_film)
  render(0 ${film} -o "${WORK}/whole/f%03d.png")
endfunction()

# The stand-in for ffmpeg first on the PATH, doing what FAKE_FFMPEG says.
function(use_fake_ffmpeg)
  file(MAKE_DIRECTORY "${WORK}/fake/bin")
  if(WINDOWS)
    file(COPY_FILE "${FAKE}" "${WORK}/fake/bin/ffmpeg.exe")
    set(ENV{WINEPATH} "Z:${WORK}/fake/bin")
  else()
    file(COPY_FILE "${FAKE}" "${WORK}/fake/bin/ffmpeg")
    file(CHMOD "${WORK}/fake/bin/ffmpeg" PERMISSIONS OWNER_READ OWNER_EXECUTE OWNER_WRITE)
    set(ENV{PATH} "${WORK}/fake/bin:$ENV{PATH}")
  endif()
endfunction()

function(case_frames)
  # The whole film as PNG frames, and every fourth frame again as a single render of its line
  # in the list; the GIF frames take two passes each.
  whole_film()
  render(0 ${film} -o "${WORK}/gif/%d.gif" --manifest "${WORK}/gif.tsv")
  expect_same_files("${WORK}/whole/frames.tsv" "${WORK}/gif.tsv")
  file(STRINGS "${WORK}/whole/frames.tsv" lines)
  list(LENGTH lines count)
  if(NOT count EQUAL 13)
    message(FATAL_ERROR "frames.tsv: ${count} lines, expected a header and 12 frames")
  endif()
  list(GET lines 0 header)
  if(NOT header STREQUAL "frame\tlinks\trechts\toben\tunten\tdepth")
    message(FATAL_ERROR "frames.tsv header: '${header}'")
  endif()
  foreach(k 0 4 8 11)
    math(EXPR line "${k} + 1")
    list(GET lines ${line} row)
    string(REPLACE "\t" ";" row "${row}")
    list(GET row 0 number)
    list(SUBLIST row 1 4 bounds)
    list(GET row 5 depth)
    string(REPLACE ";" "," bounds "${bounds}")
    if(NOT number EQUAL k)
      message(FATAL_ERROR "frames.tsv line ${line} is frame ${number}")
    endif()
    render(0 --size 48x36 --bounds ${bounds} --depth ${depth} -o "${WORK}/single${k}.png")
    render(0 --size 48x36 --bounds ${bounds} --depth ${depth} -o "${WORK}/single${k}.gif")
    string(SUBSTRING "00${k}" 0 3 padded)
    string(LENGTH "00${k}" long)
    math(EXPR from "${long} - 3")
    string(SUBSTRING "00${k}" ${from} 3 padded)
    expect_same_files("${WORK}/whole/f${padded}.png" "${WORK}/single${k}.png")
    expect_same_files("${WORK}/gif/${k}.gif" "${WORK}/single${k}.gif")
    message(STATUS "frame ${k} (depth ${depth}) equals the single render of its line")
  endforeach()
  if(NOT lines MATCHES "\t600$")
    message(FATAL_ERROR "the last frame's depth is not 600")
  endif()
endfunction()

function(case_parts)
  whole_film()
  # In two parts at once, as a job runner would spread them: the same frames and the same list.
  if(WINDOWS)
    render(0 ${film} -o "${WORK}/parts/f%03d.png" --frame-range 0:5)
    render(0 ${film} -o "${WORK}/parts/f%03d.png" --frame-range 6:99)
    message(STATUS "parts made one after the other (no GNU parallel for Windows programs)")
  else()
    find_program(PARALLEL parallel REQUIRED)
    execute_process(COMMAND "${PARALLEL}" --will-cite -q -j2 ${EMULATOR} "${RENDER}" ${film}
        -o "${WORK}/parts/f%03d.png" --frame-range {} ::: 0:5 6:99
      RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "parallel: exit ${status}\n${err}")
    endif()
  endif()
  file(GLOB parts RELATIVE "${WORK}/parts" "${WORK}/parts/*")
  file(GLOB whole RELATIVE "${WORK}/whole" "${WORK}/whole/*")
  if(NOT parts STREQUAL whole)
    message(FATAL_ERROR "the parts made ${parts}, the whole film ${whole}")
  endif()
  foreach(name ${whole})
    expect_same_files("${WORK}/whole/${name}" "${WORK}/parts/${name}")
  endforeach()
  # A range of one frame makes that frame alone, and the list.
  render(0 ${film} -o "${WORK}/one/f%03d.png" --frame-range 2:2)
  file(GLOB one RELATIVE "${WORK}/one" "${WORK}/one/*")
  if(NOT one STREQUAL "f002.png;frames.tsv")
    message(FATAL_ERROR "--frame-range 2:2 made ${one}")
  endif()
  expect_same_files("${WORK}/whole/f002.png" "${WORK}/one/f002.png")
  expect_same_files("${WORK}/whole/frames.tsv" "${WORK}/one/frames.tsv")
endfunction()

function(case_resume)
  whole_film()
  # --skip-existing keeps the frames that are there whole and makes the others: those not
  # there, and what a stopped run, a full disk or another program left under their names.
  file(COPY "${WORK}/whole/" DESTINATION "${WORK}/resume")
  file(REMOVE "${WORK}/resume/f003.png" "${WORK}/resume/f010.png")
  file(WRITE "${WORK}/resume/f004.png" "garbage")
  file(WRITE "${WORK}/resume/f005.png" "")
  file(SIZE "${WORK}/whole/f006.png" size)
  math(EXPR size "${size} - 1")
  execute_process(COMMAND head -c ${size} "${WORK}/whole/f006.png" OUTPUT_FILE "${WORK}/resume/f006.png")
  render(0 ${film} -o "${WORK}/resume/f%03d.png" --skip-existing)
  if(NOT err STREQUAL "varirid-render: 7 frames kept, 5 to make\n")
    message(FATAL_ERROR "--skip-existing said '${err}'")
  endif()
  foreach(k 003 004 005 006 010)
    expect_same_files("${WORK}/whole/f${k}.png" "${WORK}/resume/f${k}.png")
  endforeach()
  # One frame there and one to make, counted so.
  file(REMOVE "${WORK}/resume/f003.png")
  render(0 ${film} -o "${WORK}/resume/f%03d.png" --skip-existing --frame-range 2:3)
  if(NOT err STREQUAL "varirid-render: 1 frame kept, 1 to make\n")
    message(FATAL_ERROR "--skip-existing with one frame there said '${err}'")
  endif()
  expect_same_files("${WORK}/whole/f003.png" "${WORK}/resume/f003.png")
  # A folder under a frame's name is no frame: the frame cannot be written, and the run fails.
  file(REMOVE "${WORK}/resume/f007.png")
  file(MAKE_DIRECTORY "${WORK}/resume/f007.png")
  render(1 ${film} -o "${WORK}/resume/f%03d.png" --skip-existing)
  if(NOT err MATCHES "^varirid-render: 11 frames kept, 1 to make\nDatei \"[^\"]*f007\\.png\" kann nicht erstellt werden\\. ")
    message(FATAL_ERROR "--skip-existing with a folder for frame 7: '${err}'")
  endif()
endfunction()

function(case_folders)
  # The list named as one of the frames would be replaced by it: a bad argument, nothing written.
  render(2 ${film} -o "${WORK}/clash/f%05d.png" --manifest "${WORK}/clash/f00000.png")
  if(NOT err MATCHES "^varirid-render: --manifest and -o: the same file as frame 0: '[^']*f00000\\.png'\n" OR
     EXISTS "${WORK}/clash")
    message(FATAL_ERROR "--manifest naming frame 0: '${err}'")
  endif()

  # A folder for the frames that cannot be made is named, with the reason: here a file stands
  # where a folder of its path should be, which stops root too.
  file(WRITE "${WORK}/plain" "a file")
  render(1 ${film} -o "${WORK}/plain/film/f%03d.png")
  if(NOT err MATCHES "^Ordner \"[^\"]*plain[/\\\\]film\" kann nicht erstellt werden\\. [^\n]+\n$")
    message(FATAL_ERROR "a folder under a file: '${err}'")
  endif()
  # A folder without the right to write in it, for users other than root.
  if(NOT WINDOWS)
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(uid STREQUAL "0")
      message(STATUS "a folder without the right to write: not checked, root may write anywhere")
    else()
      file(MAKE_DIRECTORY "${WORK}/locked")
      file(CHMOD "${WORK}/locked" PERMISSIONS OWNER_READ OWNER_EXECUTE)
      render(1 ${film} -o "${WORK}/locked/film/f%03d.png")
      file(CHMOD "${WORK}/locked" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
      if(NOT err MATCHES "^Ordner \"[^\"]*locked/film\" kann nicht erstellt werden\\. Permission denied\n$")
        message(FATAL_ERROR "a folder in a locked one: '${err}'")
      endif()
    endif()
  endif()
endfunction()

function(case_stop)
  # A stop ends the film: the frames written stay, whole, and the one in work leaves nothing;
  # --skip-existing then completes it.
  set(long --size 400x300 --frames 40 --zoom-to 0.743643887037151,0.131825904205330 --zoom-factor 1.3
      --depth 2000 --quiet --threads 1)
  stop_render(INT "${WORK}/stopped/f002.png" 0 0 ${long} -o "${WORK}/stopped/f%03d.png")
  if(NOT status EQUAL 130)
    message(FATAL_ERROR "SIGINT during a film: exit ${status}, expected 130")
  endif()
  expect_no_leftovers("${WORK}/stopped" "SIGINT during a film")
  file(GLOB made "${WORK}/stopped/f*.png")
  list(LENGTH made made)
  if(made LESS 3 OR made EQUAL 40)
    message(FATAL_ERROR "SIGINT during a film: ${made} frames made")
  endif()
  render(0 ${long} -o "${WORK}/stopped/f%03d.png" --skip-existing --frame-range 0:5)
  render(0 ${long} -o "${WORK}/fresh/f%03d.png" --frame-range 0:5)
  foreach(k 0 1 2 3 4 5)
    expect_same_files("${WORK}/stopped/f00${k}.png" "${WORK}/fresh/f00${k}.png")
  endforeach()
  message(STATUS "stopped after ${made} frames, resumed")
endfunction()

function(case_no_ffmpeg)
  # A video needs ffmpeg: without it on the PATH, a message and exit 2, and nothing written.
  if(WINDOWS)
    set(ENV{WINEPATH} "")
  else()
    set(ENV{PATH} "/nonexistent")
  endif()
  render(2 ${film} -o "${WORK}/none/zoom.mkv")
  if(NOT err MATCHES "ffmpeg, which is not on the PATH" OR EXISTS "${WORK}/none")
    message(FATAL_ERROR "no ffmpeg: '${err}'")
  endif()
endfunction()

function(case_fake_ffmpeg)
  # A stand-in for ffmpeg: the frames reach it whole, in order. One that fails, is killed, or
  # ends with status 0 all the same with an error written, frames missing from its count, no
  # file or no report, is an error naming its last line or what it left undone, and leaves no
  # video: the old one stays.
  use_fake_ffmpeg()
  set(ENV{FAKE_FFMPEG} copy)
  render(0 ${film} -o "${WORK}/fake/zoom.mkv")
  file(SIZE "${WORK}/fake/zoom.mkv" size)
  math(EXPR expected "12 * 48 * 36 * 4")
  if(NOT size EQUAL expected)
    message(FATAL_ERROR "the stand-in got ${size} bytes, expected ${expected}")
  endif()
  # Killed, it ends by its signal; the Windows stand-in ends with status 9 as if killed.
  if(WINDOWS)
    set(killed "exit status 9")
  else()
    set(killed "ended by signal 9")
  endif()
  foreach(way
      "fail; \\(exit status 1\\): Unknown encoder 'libx264'"
      "die; \\(${killed}\\): about to be killed"
      "error;: Error writing trailer of file:[^\n]*: No space left on device"
      "short;: it encoded 10 of the 12 frames"
      "empty;: it wrote an empty video"
      "silent;: it reported no count of the frames it encoded")
    list(GET way 0 mode)
    list(GET way 1 expected)
    set(ENV{FAKE_FFMPEG} ${mode})
    file(WRITE "${WORK}/fake/old.mp4" "old")
    render(1 ${film} -o "${WORK}/fake/old.mp4")
    if(NOT err MATCHES "^varirid-render: ffmpeg failed${expected}\n$")
      message(FATAL_ERROR "ffmpeg that does '${mode}': '${err}'")
    endif()
    file(READ "${WORK}/fake/old.mp4" kept)
    if(NOT kept STREQUAL "old")
      message(FATAL_ERROR "ffmpeg that does '${mode}': the old video was replaced")
    endif()
    expect_no_leftovers("${WORK}/fake" "ffmpeg that does '${mode}'")
  endforeach()
  # What ffmpeg is told: raw frames in the program's pixel layout on its standard input, its
  # report on its standard output, and the encoder's settings; FFV1 in level 1 for a side
  # of 1 or 2 pixels. The file it writes is the video's temporary file beside it.
  set(ENV{FAKE_FFMPEG} copy)
  set(ENV{FAKE_FFMPEG_ARGS} "${WORK}/fake/arguments")
  set(input -hide_banner -loglevel error -nostats -progress pipe:1 -y -f rawvideo -pix_fmt bgr0 -video_size)
  set(lossless -i pipe:0 -c:v ffv1 -level)
  foreach(call
      "48x36;${input};48x36;-framerate;30;${lossless};3;-f;matroska;-o;${WORK}/fake/told.mkv"
      "2x300;${input};2x300;-framerate;30;${lossless};1;-f;matroska;-o;${WORK}/fake/told.mkv"
      "48x36;${input};48x36;-framerate;25;-i;pipe:0;-vf;scale=out_color_matrix=bt709:out_range=tv,format=yuv420p;-c:v;libx264;-crf;18;-colorspace;bt709;-color_primaries;bt709;-color_trc;bt709;-color_range;tv;-movflags;+faststart;-f;mp4;--fps;25;-o;${WORK}/fake/told.mp4")
    list(POP_FRONT call size)
    list(FIND call -o at)
    list(SUBLIST call ${at} -1 output)
    list(SUBLIST call 0 ${at} expected)
    if("${expected}" MATCHES "--fps")
      list(POP_BACK expected fps)
      list(POP_BACK expected fps_option)
      list(APPEND output ${fps_option} ${fps})
    endif()
    render(0 --size ${size} --frames 2 --zoom-to 0,0 --zoom-factor 2 --depth 10 --quiet ${output})
    file(STRINGS "${WORK}/fake/arguments" told)
    list(POP_BACK told target)
    if(NOT told STREQUAL expected)
      message(FATAL_ERROR "ffmpeg for ${output} at ${size} was told\n  ${told}\nexpected\n  ${expected}")
    endif()
    if(NOT target MATCHES "^file:.*[/\\]\\.varirid-[0-9]+-[0-9]+\\.tmp$")
      message(FATAL_ERROR "ffmpeg for ${output} wrote into '${target}', not the video's temporary file")
    endif()
    # It starts with no signal blocked, and with the ones this program ignores or takes
    # (SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT) as they are by default: not ignored.
    if(NOT WINDOWS)
      file(STRINGS "${WORK}/fake/arguments.signals" signals)
      foreach(line ${signals})
        # The 16 hexadecimal digits of signals 64 to 1: the last 8 are signals 32 to 1.
        string(REGEX MATCH "^Sig(Blk|Ign):[ \t]*([0-9a-f]+)$" matched "${line}")
        set(kind "${CMAKE_MATCH_1}")
        string(SUBSTRING "${CMAKE_MATCH_2}" 8 8 low)
        set(bits "0x${low}")
        # Bits 0 to 2, 12, 14 and 24: signals 1 to 3, 13, 15 and 25.
        math(EXPR taken "${bits} & 0x01005007")
        if(NOT taken EQUAL 0)
          message(FATAL_ERROR "ffmpeg was started with signals of mask ${bits} in its Sig${kind}: ${signals}")
        endif()
      endforeach()
      list(LENGTH signals lines)
      if(NOT lines EQUAL 2)
        message(FATAL_ERROR "no signal masks from ffmpeg: '${signals}'")
      endif()
    endif()
  endforeach()
  unset(ENV{FAKE_FFMPEG_ARGS})
  expect_no_leftovers("${WORK}/fake" "the told videos")

  # A video writes no list unless asked: another film's list beside it stays as it was.
  set(ENV{FAKE_FFMPEG} copy)
  file(WRITE "${WORK}/beside/frames.tsv" "another film's list")
  render(0 ${film} -o "${WORK}/beside/zoom.mkv")
  file(READ "${WORK}/beside/frames.tsv" kept)
  if(NOT kept STREQUAL "another film's list")
    message(FATAL_ERROR "a video replaced the frames.tsv beside it")
  endif()
endfunction()

function(case_stalled_ffmpeg)
  # An ffmpeg that stalls, reading nothing or reading everything and never ending: one stop
  # signal ends the wait on it, and it with the process it left beside it; the old video
  # stays and no temporary file is left. The render waits to hand a frame over when the
  # frames are more than the pipe holds, for the thread that writes the last one when that
  # frame alone is, and for ffmpeg's end when it has read them all. A second signal right
  # after the first ends the program by itself, mostly before the wait has seen the first:
  # ffmpeg goes with it all the same. A Ctrl-C at the terminal, sent to the render's process
  # group, stops the render alone: ffmpeg, in a group of its own, is ended by the render.
  use_fake_ffmpeg()
  set(ENV{FAKE_FFMPEG_PID} "${WORK}/fake/ffmpeg.pid")
  set(one --size 400x300 --frames 1 --zoom-to 0.743643887037151,0.131825904205330 --zoom-factor 1.7 --quiet)
  foreach(way "stall;INT;130;film" "stall;TERM;143;one" "hang;HUP;129;film" "stall;INT,TERM;130|143;film"
      "stall;-INT;130;film")
    list(GET way 0 mode)
    list(GET way 1 signal)
    list(GET way 2 expected)
    list(GET way 3 frames)
    set(ENV{FAKE_FFMPEG} ${mode})
    file(REMOVE "${WORK}/fake/ffmpeg.pid" "${WORK}/fake/ffmpeg.pid.int")
    file(WRITE "${WORK}/fake/old.mkv" "old")
    # Half a second after ffmpeg has started the few small frames are long made: the
    # signal comes while the render waits on ffmpeg.
    stop_render(${signal} "${WORK}/fake/ffmpeg.pid" 0.5 5 ${${frames}} -o "${WORK}/fake/old.mkv")
    file(READ "${WORK}/fake/ffmpeg.pid" group)
    string(STRIP "${group}" group)
    # The processes of its group that still run, given a second to end; killed if they do not.
    execute_process(COMMAND bash -c [=[
        running() {
          for stat in /proc/[0-9]*/stat; do
            fields=$(cat "$stat" 2>/dev/null) || continue
            set -- ${fields##*) }
            if [ "$3" = "$group" ] && [ "$1" != Z ]; then pid=${stat#/proc/}; echo "${pid%/stat}"; fi
          done
        }
        group=$0
        for i in $(seq 20); do [ -z "$(running)" ] && exit; sleep 0.05; done
        left=$(running)
        echo $left
        kill -KILL $left]=] "${group}" OUTPUT_VARIABLE left)
    if(NOT status MATCHES "^(${expected})$")
      message(FATAL_ERROR "SIG${signal} while ffmpeg does '${mode}': exit ${status}, expected ${expected} ${out}")
    endif()
    if(left)
      message(FATAL_ERROR "SIG${signal} while ffmpeg does '${mode}': its group was left running: ${left}")
    endif()
    if(EXISTS "${WORK}/fake/ffmpeg.pid.int")
      message(FATAL_ERROR "SIG${signal}: the signal reached ffmpeg, which is in the render's process group")
    endif()
    file(READ "${WORK}/fake/old.mkv" kept)
    if(NOT kept STREQUAL "old")
      message(FATAL_ERROR "SIG${signal} while ffmpeg does '${mode}': the old video was replaced")
    endif()
    expect_no_leftovers("${WORK}/fake" "SIG${signal} while ffmpeg does '${mode}'")
  endforeach()
  unset(ENV{FAKE_FFMPEG_PID})
endfunction()

function(case_video)
  # The real ffmpeg (not for the Windows builds, which have none): the lossless video holds the
  # PNG frames exactly; the one for sharing is H.264 in 4:2:0 at the frames a second asked for.
  whole_film()
  find_program(FFMPEG ffmpeg REQUIRED)
  find_program(FFPROBE ffprobe REQUIRED)
  # Both decoded by ffmpeg to the same rgb24 bytes, left in PREFIX-mkv.rgb and PREFIX-png.rgb.
  function(expect_lossless video frames prefix)
    execute_process(COMMAND "${FFMPEG}" -v error -i "${video}" -f rawvideo -pix_fmt rgb24 "${prefix}-mkv.rgb"
        RESULT_VARIABLE s1)
    execute_process(COMMAND "${FFMPEG}" -v error -i "${frames}" -f rawvideo -pix_fmt rgb24 "${prefix}-png.rgb"
        RESULT_VARIABLE s2)
    if(NOT "${s1}${s2}" STREQUAL "00")
      message(FATAL_ERROR "${video}: ffmpeg could not decode the video or the frames")
    endif()
    expect_same_files("${prefix}-mkv.rgb" "${prefix}-png.rgb")
  endfunction()
  render(0 ${film} -o "${WORK}/video/zoom.mkv")
  render(0 ${film} -o "${WORK}/video/zoom.mp4" --fps 25)
  expect_lossless("${WORK}/video/zoom.mkv" "${WORK}/whole/f%03d.png" "${WORK}/video/zoom")
  file(SIZE "${WORK}/video/zoom-png.rgb" size)
  if(NOT size EQUAL 12*48*36*3 AND NOT size EQUAL 62208)
    message(FATAL_ERROR "the PNG frames decode to ${size} bytes")
  endif()
  execute_process(COMMAND "${FFPROBE}" -v error -count_frames -show_entries
      stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames -of compact=p=0:nk=1
      "${WORK}/video/zoom.mp4" OUTPUT_VARIABLE probed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT probed STREQUAL "h264|48|36|yuv420p|25/1|12")
    message(FATAL_ERROR "zoom.mp4: ${probed}")
  endif()
  expect_no_leftovers("${WORK}/video" "videos")
  # Sides of 1 and 2 pixels, which FFV1's slices lose pixels of or cannot encode: exact too.
  foreach(size 1x1 2x2 1x40 40x1 2x300 300x2)
    set(narrow --size ${size} --frames 3 --zoom-to 0.743643887037151,0.131825904205330 --zoom-factor 1.7
        --depth 100 --quiet)
    render(0 ${narrow} -o "${WORK}/narrow/${size}.mkv")
    render(0 ${narrow} -o "${WORK}/narrow/${size}/%d.png")
    expect_lossless("${WORK}/narrow/${size}.mkv" "${WORK}/narrow/${size}/%d.png" "${WORK}/narrow/${size}")
  endforeach()
  # A full disk, on which ffmpeg 5.1 ends with status 0 and half a video or none: a link
  # to /dev/full, which stays a link ...
  file(CREATE_LINK /dev/full "${WORK}/video/full.mkv" SYMBOLIC)
  render(1 ${film} -o "${WORK}/video/full.mkv")
  if(NOT err MATCHES "^varirid-render: ffmpeg failed: [^\n]*No space left on device\n$")
    message(FATAL_ERROR "a video into /dev/full: '${err}'")
  endif()
  if(NOT IS_SYMLINK "${WORK}/video/full.mkv")
    message(FATAL_ERROR "a video into /dev/full: the link was replaced")
  endif()
  # ... and a small file system of its own that fills while ffmpeg writes (in a mount
  # namespace of this test's, where one may be made): the old video stays, alone.
  file(MAKE_DIRECTORY "${WORK}/small")
  execute_process(COMMAND unshare --mount bash -c [=[
      folder=$1
      shift
      mount -t tmpfs -o size=1m tmpfs "$folder" || exit 77
      printf old >"$folder/v.mkv"
      head -c $((1024 * 1024 - 16384)) /dev/zero >"$folder/fill"
      "$@" -o "$folder/v.mkv"
      echo "status $?"
      cat "$folder/v.mkv"
      echo
      ls -A "$folder"]=] bash "${WORK}/small" ${EMULATOR} "${RENDER}" ${film}
    RESULT_VARIABLE made OUTPUT_VARIABLE full ERROR_VARIABLE err)
  if(made EQUAL 0)
    if(NOT full STREQUAL "status 1\nold\nfill\nv.mkv\n" OR
       NOT err MATCHES "^varirid-render: ffmpeg failed[^\n]*: [^\n]*No space left on device\n$")
      message(FATAL_ERROR "a video onto a full disk:\n${full}${err}")
    endif()
  else()
    message(STATUS "no file system of its own here, no full-disk check: ${err}")
  endif()
  # A stop while ffmpeg encodes: ffmpeg is ended, and neither the video nor its
  # temporary file is left.
  stop_render(TERM "${WORK}/video/.varirid-*" 1 0 --size 400x300 --frames 400
    --zoom-to 0.743643887037151,0.131825904205330 --zoom-factor 1.05 --depth 2000 --quiet --threads 1
    -o "${WORK}/video/stopped.mkv")
  if(NOT status EQUAL 143)
    message(FATAL_ERROR "SIGTERM during a video: exit ${status}, expected 143")
  endif()
  if(EXISTS "${WORK}/video/stopped.mkv")
    message(FATAL_ERROR "SIGTERM during a video: the video was left")
  endif()
  expect_no_leftovers("${WORK}/video" "SIGTERM during a video")
  message(STATUS "zoom.mkv holds the frames exactly; zoom.mp4: ${probed}")
endfunction()

if(NOT COMMAND case_${CASE})
  message(FATAL_ERROR "no such case: '${CASE}'")
endif()
cmake_language(CALL case_${CASE})
