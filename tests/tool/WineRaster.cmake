# Runs the Windows tool on a shipped image with the bands written to a file
# (binary, renamed into place) and compares them with the committed bands.
file(REMOVE ${OUT})
execute_process(COMMAND ${EMULATOR} ${TOOL} raster Z:${DATA}/receipt-logo-1bit.bmp -o Z:${OUT}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tolvaric raster exited with ${status}: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${DATA}/expected/receipt-logo-1bit.raster.bin
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "bands written under Wine differ from testdata/expected/receipt-logo-1bit.raster.bin")
endif()
