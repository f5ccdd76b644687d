# tolvaric_vector_kernels(DIR dispatch [TARGET...]): the vector kernels of
# one layer, in DIR/kernels (Sse2.cpp, Ssse3.cpp, Avx2.cpp, Avx512.cpp, those
# it has),
# for x86 with g++ or clang, added to each TARGET (tolvaric_objects when
# none is named).
# Each file is compiled for its own instruction set, the rest of the library
# stays plain code, and the layer's `dispatch` source, compiled with
# TOLVARIC_X86_KERNELS, chooses among them at run time. WebAssembly with
# TOLVARIC_WASM_SIMD takes the SSE2 and SSSE3 kernels through the
# compiler's 128-bit translation, kernels/NoAvx2.cpp for the level it
# lacks, and kernels/Wasm128.cpp (TOLVARIC_WASM_KERNELS) where a layer has
# kernels of its own for WebAssembly. Elsewhere the scalar code runs alone.
function(tolvaric_vector_kernels dir dispatch)
  set(targets ${ARGN})
  if(NOT targets)
    set(targets tolvaric_objects)
  endif()
  if(EMSCRIPTEN)
    if(NOT TOLVARIC_WASM_SIMD)
      return()
    endif()
    foreach(target IN LISTS targets)
      set(defines TOLVARIC_X86_KERNELS)
      foreach(pair IN ITEMS "Sse2.cpp|-msse2" "Ssse3.cpp|-mssse3" "NoAvx2.cpp|-mssse3" "Wasm128.cpp|-mssse3")
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 file)
        list(GET pair 1 flag)
        if(NOT EXISTS ${dir}/kernels/${file})
          continue()
        endif()
        if(file STREQUAL "Wasm128.cpp")
          list(APPEND defines TOLVARIC_WASM_KERNELS)
        endif()
        target_sources(${target} PRIVATE ${dir}/kernels/${file})
        set_source_files_properties(${dir}/kernels/${file} TARGET_DIRECTORY ${target}
                                    PROPERTIES COMPILE_OPTIONS "${flag}")
      endforeach()
      set_source_files_properties(${dispatch} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_DEFINITIONS "${defines}")
    endforeach()
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR
     NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    return()
  endif()
  set(align "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # Callers built by other compilers keep the stack only 4-byte aligned,
    # while 32-bit g++ assumes 16 at every entry: the kernels realign it
    # where they need it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set(align -mincoming-stack-boundary=2)
    else()
      set(align -mstackrealign)
    endif()
  endif()
  foreach(pair IN ITEMS "Sse2.cpp|-msse2" "Ssse3.cpp|-mssse3" "Avx2.cpp|-mavx2"
                        "Avx512.cpp|-mavx2,-mavx512bw,-mavx512vl,-mavx512vbmi,-mgfni")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 file)
    list(GET pair 1 flag)
    string(REPLACE "," ";" flag "${flag}")
    if(NOT EXISTS ${dir}/kernels/${file})
      continue()
    endif()
    foreach(target IN LISTS targets)
      target_sources(${target} PRIVATE ${dir}/kernels/${file})
      set_source_files_properties(${dir}/kernels/${file} TARGET_DIRECTORY ${target}
                                  PROPERTIES COMPILE_OPTIONS "${flag};${align}")
    endforeach()
  endforeach()
  foreach(target IN LISTS targets)
    set_source_files_properties(${dispatch} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_DEFINITIONS TOLVARIC_X86_KERNELS)
  endforeach()
endfunction()
