# Runs the Windows tool on a shipped image with the bands written to a file:
# new, then over an old one, which is replaced whole; to the NUL device,
# which is written, not replaced; and to a folder, which is refused.
get_filename_component(dir ${OUT} DIRECTORY)
# The check for temporaries looks at the whole folder: the replacing case
# gets one of its own, which no test running beside it writes into.
file(MAKE_DIRECTORY ${dir})

# With EXPECTED (a file under testdata/expected), one case of its own: ARGS
# (a list) given to the tool, the file written new and compared.
if(EXPECTED)
  file(REMOVE ${OUT})
  execute_process(COMMAND ${EMULATOR} ${TOOL} raster Z:${DATA}/receipt-logo-1bit.bmp ${ARGS} -o Z:${OUT}
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tolvaric raster ${ARGS} exited with ${status}: ${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${DATA}/expected/${EXPECTED} RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the output of tolvaric raster ${ARGS} under Wine differs from testdata/expected/${EXPECTED}")
  endif()
  return()
endif()

set(expected ${DATA}/expected/receipt-logo-1bit.raster.bin)

function(run_tool target want_status)
  execute_process(COMMAND ${EMULATOR} ${TOOL} raster Z:${DATA}/receipt-logo-1bit.bmp -o ${target}
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL want_status)
    message(FATAL_ERROR "tolvaric raster -o ${target} exited with ${status}, not ${want_status}: ${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_bands)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${expected} RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "bands written under Wine differ from ${expected}")
  endif()
  file(GLOB left ${dir}/.tolvaric-*)
  if(left)
    message(FATAL_ERROR "temporaries left behind: ${left}")
  endif()
endfunction()

file(REMOVE ${OUT})
run_tool(Z:${OUT} 0)
expect_bands()

file(WRITE ${OUT} "old bands")
run_tool(Z:${OUT} 0)
expect_bands()

run_tool(NUL 0)
if(EXISTS ${dir}/NUL)
  message(FATAL_ERROR "NUL became a file")
endif()

run_tool(Z:${dir} 5)
if(NOT err MATCHES "is a directory")
  message(FATAL_ERROR "a folder as the output: ${err}")
endif()
expect_bands()
