# Runs the MSVC-ABI caller under Wine on a shipped image and compares the
# bands it wrote with the committed ones that the Linux tool test checks too:
#   cmake -DEMULATOR=wine -DCALLER=exe -DDATA=testdata -DOUT=dir -P RunMsvcCaller.cmake
cmake_minimum_required(VERSION 3.21)
file(MAKE_DIRECTORY ${OUT})
file(REMOVE ${OUT}/msvc-raster.bin ${OUT}/msvc-column.bin)
execute_process(COMMAND ${EMULATOR} ${CALLER} Z:${DATA}/receipt-logo-1bit.bmp Z:${OUT}/msvc-raster.bin
                        Z:${OUT}/msvc-column.bin
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the MSVC-ABI caller exited with ${status}: ${err}")
endif()
foreach(kind raster column)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/msvc-${kind}.bin
                          ${DATA}/expected/receipt-logo-1bit.${kind}.bin RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${kind} bands of the MSVC-ABI caller differ from testdata/expected/receipt-logo-1bit.${kind}.bin")
  endif()
endforeach()
