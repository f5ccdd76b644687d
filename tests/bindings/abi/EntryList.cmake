# Writes ENTRY(name) for every C entry that tolvaric.h declares as the
# target's preprocessor sees it (some entries are not on every platform).
#   cmake -DC_COMPILER=cc -DINCLUDE=dir -DOUT=entries.inc -P EntryList.cmake
execute_process(COMMAND ${C_COMPILER} -E -P -I ${INCLUDE} ${INCLUDE}/tolvaric/tolvaric.h
                OUTPUT_VARIABLE header RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "cannot preprocess tolvaric/tolvaric.h")
endif()
string(REGEX MATCHALL "[^A-Za-z0-9_]tolvaric_[a-z0-9_]+ *\\(" names "${header}")
list(TRANSFORM names REPLACE "^.(tolvaric_[a-z0-9_]+).*" "\\1")
list(REMOVE_DUPLICATES names)
set(text "")
foreach(name IN LISTS names)
  string(APPEND text "ENTRY(${name})\n")
endforeach()
file(WRITE ${OUT}.new "${text}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
