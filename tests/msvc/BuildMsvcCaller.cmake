# Builds an MSVC-ABI caller against import libraries (tolvaric.lib, and
# tolvaric_image.lib for the picture caller) and the headers, with no MSVC
# or mingw runtime:
#   cmake -DCL=clang-cl -DCL_MODE=--driver-mode=cl|"" -DLINKER=lld-link -DDLLTOOL=llvm-dlltool
#         -DARCH=x86|x64 [-DSOURCE=MsvcCaller.c] -DINCLUDE=dir "-DIMPORT_LIBRARY=tolvaric.lib[;...]"
#         -DOUT=dir/msvc_caller.exe -P BuildMsvcCaller.cmake
# (the package stage builds it against the unpacked zip the same way).
cmake_minimum_required(VERSION 3.21)
get_filename_component(here ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
get_filename_component(out_dir ${OUT} DIRECTORY)
get_filename_component(out_name ${OUT} NAME_WE)
if(NOT SOURCE)
  set(SOURCE ${here}/MsvcCaller.c)
endif()
if(NOT ARCH)
  set(ARCH x86)
endif()
set(work ${out_dir}/${out_name}-work)
file(MAKE_DIRECTORY ${work})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}\n${out}")
  endif()
endfunction()

if(ARCH STREQUAL "x86")
  set(target i686-pc-windows-msvc)
  set(machine i386)
  # The system's stdcall names are exported undecorated (-k).
  run(${DLLTOOL} -m ${machine} -k -d ${here}/kernel32.def -l ${work}/kernel32.lib)
elseif(ARCH STREQUAL "x64")
  set(target x86_64-pc-windows-msvc)
  set(machine i386:x86-64)
  # x64 names carry no decoration at all.
  file(READ ${here}/kernel32.def def)
  string(REGEX REPLACE "@[0-9]+" "" def "${def}")
  file(WRITE ${work}/kernel32.def "${def}")
  run(${DLLTOOL} -m ${machine} -d ${work}/kernel32.def -l ${work}/kernel32.lib)
else()
  message(FATAL_ERROR "BuildMsvcCaller.cmake: ARCH is x86 or x64, not '${ARCH}'")
endif()
# Absolute paths go after "--": to clang-cl a leading "/" is an option.
run(${CL} ${CL_MODE} --target=${target} /c /O2 /GS- /Zl /W4 /WX /X -I${INCLUDE}
    /Fo${work}/${out_name}.obj -- ${SOURCE})
run(${LINKER} /nologo /nodefaultlib /entry:Start /subsystem:console /machine:${ARCH} /out:${OUT}
    ${work}/${out_name}.obj ${work}/kernel32.lib ${IMPORT_LIBRARY})
