# Fails when a folder includes a header of a folder it must not use. The
# layers: calc <- sheet <- prices <- quotation <- document <- quote;
# quotation <- register <- quote; identity and resources <- document;
# identity <- look; identity, resources, look and sysinfo <- about; ui may
# use them all.
# Usage: cmake -DSOURCE_DIR=<the source tree> -P check_includes.cmake
cmake_minimum_required(VERSION 3.25)
set(_allowed_calc "")
set(_allowed_sheet calc)
set(_allowed_prices calc sheet)
set(_allowed_sysinfo "")
set(_allowed_quotation calc sheet prices)
set(_allowed_identity "")
set(_allowed_resources "")
set(_allowed_look identity)
set(_allowed_register calc sheet prices quotation)
set(_allowed_document calc sheet prices quotation identity resources)
set(_allowed_quote calc sheet prices quotation register document identity resources)
set(_allowed_about identity resources look sysinfo)
set(_allowed_ui calc sheet prices quotation register document quote identity resources look about sysinfo)
set(_folders calc sheet prices sysinfo quotation register identity resources look document quote about ui)

set(_faults "")
foreach(folder IN LISTS _folders)
  file(GLOB_RECURSE _files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp
       ${SOURCE_DIR}/${folder}/*.h.in)
  foreach(file IN LISTS _files)
    file(STRINGS ${file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
    foreach(line IN LISTS _includes)
      string(REGEX REPLACE "^[^\"]*\"([a-z_]+)/.*$" "\\1" used "${line}")
      if(NOT used STREQUAL folder AND NOT used IN_LIST _allowed_${folder}
         AND used IN_LIST _folders)
        file(RELATIVE_PATH _rel ${SOURCE_DIR} ${file})
        list(APPEND _faults "${_rel}: ${folder}/ may not include ${used}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_faults)
  list(JOIN _faults "\n" _text)
  message(FATAL_ERROR "${_text}")
endif()
message(STATUS "every folder includes only the folders below it")
