# Runs the MSVC-ABI picture caller on a shipped BMP and PNG and compares the
# BMPs it writes with the committed ones that the tool tests check too.
#   cmake "-DRUN=wine;msvc_image_caller.exe" [-DPREFIX=Z:] -DDATA=testdata -DOUT=dir -P RunImageCaller.cmake
cmake_minimum_required(VERSION 3.21)
file(MAKE_DIRECTORY ${OUT})
file(REMOVE ${OUT}/photo.bmp ${OUT}/picture.bmp)
execute_process(COMMAND ${RUN} ${PREFIX}${DATA}/photo-scene-24bit.bmp ${PREFIX}${OUT}/photo.bmp
                        ${PREFIX}${DATA}/pictures/rgb-8.png ${PREFIX}${OUT}/picture.bmp
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RUN} exited with ${status}")
endif()
foreach(pair IN ITEMS "photo|photo-scene-24bit.prepared.bmp" "picture|pictures/rgb-8.png.threshold.bmp")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name}.bmp ${DATA}/expected/${expected}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${name}.bmp differs from testdata/expected/${expected}")
  endif()
endforeach()
