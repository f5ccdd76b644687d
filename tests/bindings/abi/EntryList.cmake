# Writes ENTRY(name) for every C entry that the C headers declare as the
# target's preprocessor sees them (some entries are not on every platform).
#   cmake -DC_COMPILER=cc -DINCLUDE=dir -DOUT=entries.inc -P EntryList.cmake
set(text "")
foreach(header IN ITEMS tolvaric/tolvaric.h tolvaric/tolvaric_image.h)
  execute_process(COMMAND ${C_COMPILER} -E -P -I ${INCLUDE} ${INCLUDE}/${header}
                  OUTPUT_VARIABLE code RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "cannot preprocess ${header}")
  endif()
  string(REGEX MATCHALL "[^A-Za-z0-9_]tolvaric_[a-z0-9_]+ *\\(" names "${code}")
  list(TRANSFORM names REPLACE "^.(tolvaric_[a-z0-9_]+).*" "\\1")
  list(REMOVE_DUPLICATES names)
  foreach(name IN LISTS names)
    string(APPEND text "ENTRY(${name})\n")
  endforeach()
endforeach()
file(WRITE ${OUT}.new "${text}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
