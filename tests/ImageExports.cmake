# Fails when the picture library exports anything but its own functions
# and its C entries: ALLOWED, a regular expression of the names it may
# export, and at least MINIMUM of them.
execute_process(COMMAND nm -DC --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(count 0)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "^[0-9a-fA-F]+ [A-Za-z] " "" name "${line}")
  # Version nodes and the library's own names.
  if(name MATCHES "${ALLOWED}" OR line MATCHES " A ")
    math(EXPR count "${count} + 1")
  else()
    message(SEND_ERROR "unexpected export: ${name}")
  endif()
endforeach()
if(count LESS MINIMUM)
  message(FATAL_ERROR "only ${count} exports: the interface is missing")
endif()
