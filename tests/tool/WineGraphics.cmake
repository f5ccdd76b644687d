# Under Wine: a two-ink picture framed as graphics, and render of that job,
# draw the same PNG as the run's own preview, byte for byte.
cmake_minimum_required(VERSION 3.21)
file(REMOVE ${OUT}.job ${OUT}-preview.png ${OUT}-render.png)
execute_process(COMMAND ${EMULATOR} ${TOOL} raster ${PICTURE} --two-colour ${INK} --paper 80mm --frame graphics
                        -o Z:${OUT}.job --preview Z:${OUT}-preview.png
                RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "raster --frame graphics exited with ${status}: ${err}")
endif()
execute_process(COMMAND ${EMULATOR} ${TOOL} render Z:${OUT}.job -o Z:${OUT}-render.png --ink ${INK}
                RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT status EQUAL 0 OR NOT err MATCHES "0 bytes in 0 runs not understood")
  message(FATAL_ERROR "render exited with ${status}: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}-preview.png ${OUT}-render.png RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the rendered job ${OUT}-render.png differs from its preview ${OUT}-preview.png")
endif()
