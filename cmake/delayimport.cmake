# Makes the delay-import library of a DLL from MinGW's import library of it,
# for the top CMakeLists.txt (run with cmake -P):
#
#   -DIMPORTS=<MinGW's lib<dll>.a> -DOUTPUT=<the delay-import library>
#   -DNM=<nm> -DDLLTOOL=<dlltool> -DDECORATED=<ON on x86>
#
# On x86 it also writes <the library without .a>.keep, a linker script that
# asks for every function's thunk: GNU ld there drops the thunk of a
# function that is called only through its import pointer (a declaration
# with dllimport), which a plain import needs not but a delay-loaded import
# starts from.
#
# Functions only: a function has a thunk beside its import pointer, a data
# export the pointer alone; a delay-loaded pointer would point nowhere, and
# a program that takes one fails to link.
cmake_minimum_required(VERSION 3.16)

execute_process(COMMAND ${DLLTOOL} --identify ${IMPORTS}
  OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT dll)
  message(FATAL_ERROR "${IMPORTS} names no DLL")
endif()
execute_process(COMMAND ${NM} --defined-only ${IMPORTS}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} cannot read ${IMPORTS}")
endif()

string(REGEX MATCHALL " T [^\n]+" thunks "${symbols}")
string(REGEX MATCHALL " I __imp_[^\n]+" pointers "${symbols}")
list(TRANSFORM thunks REPLACE "^ T " "")
list(TRANSFORM pointers REPLACE "^ I __imp_" "")
set(exports "LIBRARY ${dll}\nEXPORTS\n")
set(keep "EXTERN(\n")
foreach(name IN LISTS pointers)
  if(NOT name IN_LIST thunks)
    continue()
  endif()
  # x86's C names carry a leading underscore; the __stdcall decoration
  # stays, and dlltool --kill-at takes it off the imported name.
  if(DECORATED)
    string(APPEND keep "  \"${name}\"\n")
    string(REGEX REPLACE "^_" "" name "${name}")
  endif()
  string(APPEND exports "${name}\n")
endforeach()

get_filename_component(directory ${OUTPUT} DIRECTORY)
get_filename_component(library ${OUTPUT} NAME)
string(REGEX REPLACE "\\.a$" ".def" def "${OUTPUT}")
file(WRITE ${def} "${exports}")
if(DECORATED)
  string(REGEX REPLACE "\\.a$" ".keep" keep_script "${OUTPUT}")
  file(WRITE ${keep_script} "${keep})\n")
endif()
# In the output's directory: dlltool names its symbols after the file.
execute_process(COMMAND ${DLLTOOL} --kill-at --input-def ${def} --output-delaylib ${library}
  WORKING_DIRECTORY ${directory} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${DLLTOOL} could not make ${OUTPUT}")
endif()
