# Runs a program that writes the raster and column bands of a shipped image
# (PROGRAM IMAGE.bmp RASTER.bin COLUMN.bin: 24 rows, 24-dot columns) and
# compares them with the committed ones that the tool test checks too. The
# C# example and the MSVC-ABI caller are such programs. With -DJOB=1 it also
# writes the raster print job (JOB.bin: bands of at most 255 rows and 4096
# bytes with their headers) and compares it.
#   cmake "-DRUN=program;args" [-DPREFIX=Z:] [-DLIBRARY_DIR=dir] [-DJOB=1] -DDATA=testdata -DOUT=dir -P RunBandWriter.cmake
# PREFIX goes before each path (a program under Wine reaches them on Z:).
cmake_minimum_required(VERSION 3.21)
file(MAKE_DIRECTORY ${OUT})
file(REMOVE ${OUT}/raster.bin ${OUT}/column.bin ${OUT}/frame-raster.bin)
set(kinds raster column)
set(job)
if(JOB)
  list(APPEND kinds frame-raster)
  set(job ${PREFIX}${OUT}/frame-raster.bin)
endif()
if(LIBRARY_DIR)
  set(ENV{LD_LIBRARY_PATH} "${LIBRARY_DIR}")
endif()
execute_process(COMMAND ${RUN} ${PREFIX}${DATA}/receipt-logo-1bit.bmp ${PREFIX}${OUT}/raster.bin ${PREFIX}${OUT}/column.bin ${job}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RUN} exited with ${status}")
endif()
foreach(kind IN LISTS kinds)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${kind}.bin
                          ${DATA}/expected/receipt-logo-1bit.${kind}.bin RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${kind} bands differ from testdata/expected/receipt-logo-1bit.${kind}.bin")
  endif()
endforeach()
