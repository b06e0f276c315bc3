# Converts the fixtures, both ways, with the cross-built ombrelune-cli under the emulator and with
# the build host's ombrelune-cli, and fails unless every output is byte-identical. One input has
# non-ASCII characters and a blank in its name: names must reach the program intact. Conversions
# through standard input and output must give the same bytes too: no line end may be translated.
# Defines: EMULATOR (a |-separated command), CLI, HOST_CLI, DATA (the fixtures), WORK (a folder).
string(REPLACE "|" ";" emulator "${EMULATOR}")

# The command that runs one side's program: the host's, or the Windows build under the emulator.
function(program_of side result)
  if(side STREQUAL "host")
    set(${result} "${HOST_CLI}" PARENT_SCOPE)
  else()
    set(${result} ${emulator} "${CLI}" PARENT_SCOPE)
  endif()
endfunction()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(fixture sample.hex sample.srec sample.hex.s19 sample.srec.hex)
  file(COPY "${DATA}/${fixture}" DESTINATION "${WORK}")
endforeach()
file(COPY_FILE "${DATA}/sample.hex" "${WORK}/fïrmwäre ü.hex")

set(cases hex2srec sample.hex srec2hex sample.srec srec2hex sample.hex.s19 hex2srec
          sample.srec.hex hex2srec "fïrmwäre ü.hex")
list(LENGTH cases length)
math(EXPR last "${length} - 1")
foreach(at RANGE 0 ${last} 2)
  math(EXPR next "${at} + 1")
  list(GET cases ${at} command)
  list(GET cases ${next} input)
  foreach(side host windows)
    program_of(${side} program)
    execute_process(COMMAND ${program} ${command} "${input}" "${input}.${side}"
                    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${side}: ${command} \"${input}\" failed (${status}): ${errors}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${input}.host" "${input}.windows"
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${command} \"${input}\": the two builds wrote different bytes")
  endif()
  file(SIZE "${WORK}/${input}.host" size)
  message(STATUS "${command} \"${input}\": ${size} bytes, identical")
endforeach()

# Standard input to standard output, with records of 16 bytes.
foreach(case "hex2srec|sample.hex" "srec2hex|sample.srec")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 command)
  list(GET case 1 input)
  foreach(side host windows)
    program_of(${side} program)
    execute_process(COMMAND ${program} --record-size 16 ${command} - -
                    WORKING_DIRECTORY "${WORK}" INPUT_FILE "${WORK}/${input}"
                    OUTPUT_FILE "${WORK}/${input}.stdout.${side}" RESULT_VARIABLE status
                    ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${side}: ${command} - - < \"${input}\" failed (${status}): ${errors}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${input}.stdout.host"
                          "${input}.stdout.windows"
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${command} - - < \"${input}\": the two builds wrote different bytes")
  endif()
  file(SIZE "${WORK}/${input}.stdout.host" size)
  message(STATUS "${command} - - < \"${input}\": ${size} bytes, identical")
endforeach()

# convert and crc: merges with a binary (sample.srec's text read as raw bytes), fills, CRCs and
# checksums, every output format, standard output; the same bytes and the same CRC from both builds.
# crc prints a line of text, which ends in CR LF on Windows as every console line there does.
set(jobs
    "convert|sample.hex|sample.srec@0x08000200|--fill|0xFF|--crc|CRC-32@0x08010004|-o|merged.hex"
    "convert|sample.srec|--offset|0x0FFF0000|--srec-type|auto|--header|x|--count|--record-size|16|-o|moved.s19"
    "convert|sample.hex|--crop|0x08000000-0x080000FF|--fill|0:0x08000000-0x080000FF|--checksum|sum16-neg@0x08000100|--endian|big|-o|cropped.bin"
    "convert|sample.hex|--exclude|0x08010000-0x08010003|--fill|0xFF|--pad-to|0x08000200|--crc|STM32@0x08000200:0x08000000-0x080001FF|--to|srec|-o|-"
    "crc|--fill|0|CRC-16/MODBUS|sample.hex"
    "crc|width=32,poly=0x04C11DB7,init=0xFFFFFFFF,refin=true,refout=true,xorout=0xFFFFFFFF|sample.srec@0")
foreach(job IN LISTS jobs)
  string(REPLACE "|" ";" arguments "${job}")
  foreach(side host windows)
    program_of(${side} program)
    file(REMOVE_RECURSE "${WORK}/${side}")
    file(MAKE_DIRECTORY "${WORK}/${side}")
    foreach(fixture sample.hex sample.srec)
      file(COPY "${DATA}/${fixture}" DESTINATION "${WORK}/${side}")
    endforeach()
    execute_process(COMMAND ${program} ${arguments} WORKING_DIRECTORY "${WORK}/${side}"
                    OUTPUT_FILE "${WORK}/${side}/stdout" RESULT_VARIABLE status
                    ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${side}: ${job} failed (${status}): ${errors}")
    endif()
  endforeach()
  if(job MATCHES "^crc[|]")
    file(READ "${WORK}/host/stdout" hostValue)
    file(READ "${WORK}/windows/stdout" windowsValue)
    string(REPLACE "\r\n" "\n" windowsValue "${windowsValue}")
    if(NOT hostValue STREQUAL windowsValue)
      message(FATAL_ERROR "${job}: ${hostValue} on the host, ${windowsValue} on Windows")
    endif()
    message(STATUS "${job}: ${hostValue}")
    continue()
  endif()
  file(GLOB written RELATIVE "${WORK}/host" "${WORK}/host/*")
  foreach(name IN LISTS written)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "host/${name}" "windows/${name}"
                    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "${job}: the two builds wrote different bytes to ${name}")
    endif()
  endforeach()
  message(STATUS "${job}: identical")
endforeach()

# compare, in either build, finds each conversion equal to its input.
foreach(input sample.hex sample.srec)
  execute_process(COMMAND ${emulator} "${CLI}" compare "${input}" "${input}.windows"
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "compare \"${input}\" \"${input}.windows\" (${status}): ${said}")
  endif()
  message(STATUS "compare \"${input}\": ${said}")
endforeach()

# The null device takes a conversion as /dev/null does: in any case of its name, with no --force,
# and nothing is written beside the input, not even for a moment (a file NUL or CON would be on the
# disk).
set(null "${WORK}/null")
file(REMOVE_RECURSE "${null}")
file(MAKE_DIRECTORY "${null}")
file(COPY "${DATA}/sample.hex" DESTINATION "${null}")
foreach(device NUL nul)
  execute_process(COMMAND ${emulator} "${CLI}" hex2srec sample.hex ${device}
                  WORKING_DIRECTORY "${null}" RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "hex2srec sample.hex ${device} failed (${status}): ${errors}")
  endif()
endforeach()
# The console takes it in place too, when the program has one: script(1) gives it a terminal (a
# program without a console cannot open CON, under Wine as on Windows).
find_program(SCRIPT script)
if(SCRIPT)
  list(JOIN emulator "' '" command)
  execute_process(COMMAND "${SCRIPT}" -qec "'${command}' '${CLI}' hex2srec sample.hex CON" /dev/null
                  WORKING_DIRECTORY "${null}" INPUT_FILE /dev/null RESULT_VARIABLE status
                  OUTPUT_VARIABLE shown ERROR_VARIABLE shown)
  if(NOT status EQUAL 0 OR NOT shown MATCHES "S3250800000000070E151C")
    message(FATAL_ERROR "hex2srec sample.hex CON (${status}) showed: ${shown}")
  endif()
  message(STATUS "hex2srec sample.hex CON: written to the console")
endif()
file(GLOB left RELATIVE "${null}" "${null}/*")
if(NOT left STREQUAL "sample.hex")
  message(FATAL_ERROR "hex2srec sample.hex NUL and CON left: ${left}")
endif()
message(STATUS "hex2srec sample.hex NUL: written to the null device, no file")
