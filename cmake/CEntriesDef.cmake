# Keeps the C entries of the DLL's full export list (-DIN), as a .def file
# for the DLL named -DLIBRARY (-DOUT).
file(STRINGS ${IN} lines REGEX "^[ \t]+tolvaric_[a-z0-9_]+")
set(def "LIBRARY ${LIBRARY}\nEXPORTS\n")
foreach(line IN LISTS lines)
  string(REGEX MATCH "tolvaric_[a-z0-9_]+" name "${line}")
  string(APPEND def "    ${name}\n")
endforeach()
file(WRITE ${OUT} "${def}")
