# The Windows build's varirid-render against the Linux build's, byte for byte: counts, colours
# and every picture type, for a few views. RENDER runs through EMULATOR (wine), REFERENCE
# natively.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/windows" "${WORK}/linux")

# The command that runs varirid-render on `side`.
macro(set_command side)
  if("${side}" STREQUAL "windows")
    set(command ${EMULATOR} "${RENDER}")
  else()
    set(command "${REFERENCE}")
  endif()
endmacro()

set(views
  "start"
  "julia --julia --auto-colour --size 300x200"
  "deep --bounds -0.7454,-0.7446,0.1126,0.1132 --fit --depth 2000 --size 320x240"
  "wide --size 640x97 --param1 2.5 --param2 6 --factor 1000")
foreach(view IN LISTS views)
  separate_arguments(parts UNIX_COMMAND "${view}")
  list(POP_FRONT parts name)
  foreach(side windows linux)
    set_command(${side})
    set(out "${WORK}/${side}/${name}")
    execute_process(COMMAND ${command} ${parts} --counts "${out}.counts" --colours "${out}.colours"
        -o "${out}.png" RESULT_VARIABLE s1)
    execute_process(COMMAND ${command} ${parts} -o "${out}.jpg" RESULT_VARIABLE s2)
    execute_process(COMMAND ${command} ${parts} -o "${out}.gif" RESULT_VARIABLE s3)
    execute_process(COMMAND ${command} ${parts} -o "${out}.bmp" --counts - OUTPUT_FILE "${out}.stdout"
        RESULT_VARIABLE s4)
    if(NOT "${s1}${s2}${s3}${s4}" STREQUAL "0000")
      message(FATAL_ERROR "${side} ${name}: exit ${s1} ${s2} ${s3} ${s4}")
    endif()
  endforeach()
  foreach(kind counts colours png jpg gif bmp stdout)
    file(SHA256 "${WORK}/windows/${name}.${kind}" windows)
    file(SHA256 "${WORK}/linux/${name}.${kind}" linux)
    if(NOT windows STREQUAL linux)
      message(FATAL_ERROR "${name}.${kind}: the Windows build wrote other bytes than the Linux build")
    endif()
    file(SIZE "${WORK}/linux/${name}.${kind}" size)
    message(STATUS "${name}.${kind}: ${size} bytes, identical")
  endforeach()
endforeach()

# A zoom film: the list of its frames (bounds formed by repeated multiplication, printed in
# hexadecimal by the program itself) and its frames, the same bytes on both.
foreach(side windows linux)
  set_command(${side})
  execute_process(COMMAND ${command} --size 64x48 --frames 40 --zoom-to 0.743643887037151,0.131825904205330
      --zoom-factor 1.37 --depth 100 --depth-end 1200 --frame-range 30:39 -o "${WORK}/${side}/film/f%02d.png"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${side} film: exit ${status}")
  endif()
endforeach()
file(GLOB frames RELATIVE "${WORK}/linux/film" "${WORK}/linux/film/*")
list(LENGTH frames count)
if(NOT count EQUAL 11)
  message(FATAL_ERROR "the Linux film made ${frames}")
endif()
foreach(name ${frames})
  file(SHA256 "${WORK}/windows/film/${name}" windows)
  file(SHA256 "${WORK}/linux/film/${name}" linux)
  if(NOT windows STREQUAL linux)
    message(FATAL_ERROR "film/${name}: the Windows build wrote other bytes than the Linux build")
  endif()
endforeach()
message(STATUS "film: frames.tsv and frames 30 to 39 identical")
