# Builds the MSVC-ABI caller against a tolvaric.lib and the headers, with no
# MSVC or mingw runtime:
#   cmake -DCL=clang-cl -DCL_MODE=--driver-mode=cl|"" -DLINKER=lld-link -DDLLTOOL=llvm-dlltool
#         -DINCLUDE=dir -DIMPORT_LIBRARY=tolvaric.lib -DOUT=dir/msvc_caller.exe -P BuildMsvcCaller.cmake
# (the package stage builds it against the unpacked zip the same way).
cmake_minimum_required(VERSION 3.21)
get_filename_component(here ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
get_filename_component(out_dir ${OUT} DIRECTORY)
set(work ${out_dir}/msvc-caller)
file(MAKE_DIRECTORY ${work})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}\n${out}")
  endif()
endfunction()

run(${DLLTOOL} -m i386 -k -d ${here}/kernel32.def -l ${work}/kernel32.lib)
# Absolute paths go after "--": to clang-cl a leading "/" is an option.
run(${CL} ${CL_MODE} --target=i686-pc-windows-msvc /c /O2 /GS- /Zl /W4 /WX /X -I${INCLUDE}
    /Fo${work}/msvc_caller.obj -- ${here}/MsvcCaller.c)
run(${LINKER} /nologo /nodefaultlib /entry:Start /subsystem:console /machine:x86 /out:${OUT}
    ${work}/msvc_caller.obj ${work}/kernel32.lib ${IMPORT_LIBRARY})
