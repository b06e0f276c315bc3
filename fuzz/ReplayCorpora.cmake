# Runs every corpus through its target: CORPUS/<Name> through PROGRAMS/<Name>Replay. Fails at the
# first target that fails, and when a corpus has no program.
file(GLOB corpora LIST_DIRECTORIES true RELATIVE ${CORPUS} ${CORPUS}/*)
list(SORT corpora)
foreach(target IN LISTS corpora)
  set(program ${PROGRAMS}/${target}Replay)
  if(NOT EXISTS ${program})
    message(FATAL_ERROR "${target}: no replay program ${program}")
  endif()
  execute_process(COMMAND ${program} ${CORPUS}/${target}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE log)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${target}: replay failed (${result})\n${log}")
  endif()
  string(STRIP "${output}" output)
  message(STATUS "${target}: ${output}")
endforeach()
