# Holds the code to layers.txt: fails, naming file and include, when a file
# under a layer's folder includes a header from a layer above its own, from
# a folder beside it on the same line, or from outside the layers; and when
# a system header or a test of _WIN32 appears outside the places that may
# have them.
#   cmake -DROOT=<checkout> -P tests/LayerCheck.cmake
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<checkout> -P LayerCheck.cmake")
endif()
file(REAL_PATH "${ROOT}" ROOT)

# The places that talk to the system: each platform's own files, the tool's
# console, output, sending and PNG files, the CUPS filter's libcups side, and
# the one header of the export macro.
set(system_places platform/win32 platform/portable tools/tolvaric/console tools/tolvaric/output tools/tolvaric/send
    tools/tolvaric/png tools/cups/system
    include/tolvaric/Export.h)
if(SYSTEM_PLACES)  # a test of this script gives its own
  set(system_places ${SYSTEM_PLACES})
endif()

# The headers of the C standard library (C89 and C99).
set(c_library assert.h ctype.h errno.h float.h limits.h locale.h math.h setjmp.h signal.h stdarg.h stddef.h
    stdio.h stdlib.h string.h time.h stdbool.h stdint.h inttypes.h)

set(rank 0)
set(folders "")
file(STRINGS "${ROOT}/layers.txt" lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  string(REGEX MATCHALL "[^ \t]+" names "${line}")
  foreach(name IN LISTS names)
    set("rank_${name}" ${rank})
    list(APPEND folders ${name})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
if(rank EQUAL 0)
  message(FATAL_ERROR "layers.txt names no layer")
endif()

# The layer folder that holds `path` (relative to ROOT), or "" outside them.
function(folder_of path out)
  set(best "")
  foreach(f IN LISTS folders)
    string(LENGTH "${f}" n)
    string(LENGTH "${best}" b)
    if(path MATCHES "^${f}/" AND n GREATER b)
      set(best "${f}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(in_system_place path out)
  set(inside FALSE)
  foreach(place IN LISTS system_places)
    if(path STREQUAL place OR path MATCHES "^${place}/")
      set(inside TRUE)
    endif()
  endforeach()
  set(${out} ${inside} PARENT_SCOPE)
endfunction()

set(faults 0)
set(checked 0)
macro(fault text)
  message(NOTICE "${text}")
  math(EXPR faults "${faults} + 1")
endmacro()

foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp"
       "${ROOT}/${folder}/*.inc" "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.cpp")
  list(SORT sources)
  foreach(source IN LISTS sources)
    folder_of("${source}" own)
    if(NOT own STREQUAL folder)
      continue()  # a subfolder listed as a layer of its own is checked there
    endif()
    math(EXPR checked "${checked} + 1")
    in_system_place("${source}" may_use_system)
    get_filename_component(dir "${ROOT}/${source}" DIRECTORY)

    file(STRINGS "${ROOT}/${source}" tests REGEX "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif)([^\n]*[^A-Za-z0-9_])?_WIN32")
    if(tests AND NOT may_use_system)
      fault("${source}: tests _WIN32 (use TOLVARIC_WIN32 from tolvaric/Export.h, or a platform file)")
    endif()

    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(name "${CMAKE_MATCH_1}")
        set(shown "\"${name}\"")
        set(candidates "${dir}/${name}" "${ROOT}/${name}" "${ROOT}/include/${name}")
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(name "${CMAKE_MATCH_1}")
        set(shown "<${name}>")
        if(NOT name MATCHES "^tolvaric/")
          # The C++ library's headers are bare lower-case names, and a C
          # header (tolvaric.h) takes the C library's own (stddef.h);
          # anything else (windows.h, unistd.h, sys/stat.h, png.h) is the
          # system's, but for the compiler's vector intrinsics (immintrin.h
          # and the like, wasm_simd128.h), which the files of a kernels/
          # folder may include.
          list(FIND c_library "${name}" c_header)
          set(intrinsics FALSE)
          if(name MATCHES "^([a-z0-9]*intrin|wasm_simd128)\\.h$" AND source MATCHES "/kernels/")
            set(intrinsics TRUE)
          endif()
          if(NOT name MATCHES "^[a-z_]+$" AND c_header LESS 0 AND NOT may_use_system AND NOT intrinsics)
            fault("${source}: includes the system header ${shown} (only the platform layer's files may)")
          endif()
          continue()
        endif()
        set(candidates "${ROOT}/include/${name}")
      else()
        fault("${source}: cannot read the include line '${line}'")
        continue()
      endif()

      set(target "")
      foreach(candidate IN LISTS candidates)
        if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
          file(REAL_PATH "${candidate}" target)
          break()
        endif()
      endforeach()
      if(target STREQUAL "")
        fault("${source}: includes ${shown}, which is not in the tree")
        continue()
      endif()
      file(RELATIVE_PATH target "${ROOT}" "${target}")
      folder_of("${target}" theirs)
      if(theirs STREQUAL "")
        fault("${source}: includes ${shown} (${target}), which lies outside the layers")
      elseif(NOT theirs STREQUAL own)
        if(${rank_${theirs}} GREATER ${rank_${own}})
          fault("${source}: includes ${shown} from ${theirs}/, a layer above ${own}/")
        elseif(${rank_${theirs}} EQUAL ${rank_${own}})
          fault("${source}: includes ${shown} from ${theirs}/, which stands beside ${own}/ on its line")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no file found under the folders of layers.txt")
endif()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} layering faults in ${checked} files (layers.txt says the order)")
endif()
message(STATUS "layers: ${checked} files include only downwards")
