# The version text made from project(VERSION), for each form that
# project() accepts, and the refusal of what Windows cannot number.
# Usage: cmake -P version_text_test.cmake
#        (-DVERSION=TEXT runs the function on TEXT alone, for the refusals)
include(${CMAKE_CURRENT_LIST_DIR}/../version.cmake)

if(DEFINED VERSION)
  kelvora_version_text("${VERSION}" text)
  message("${text}")
  return()
endif()

set(failures 0)
# VERSION|TEXT|MAJOR,MINOR,PATCH,TWEAK
foreach(case
    "1.0.0.2|1.0.0.2|1,0,0,2"
    "1.0.3|1.0.3.0|1,0,3,0"
    "2.5|2.5.0.0|2,5,0,0"
    "7|7.0.0.0|7,0,0,0"
    "01.00.0002|1.0.2.0|1,0,2,0"
    "0.0.0.0|0.0.0.0|0,0,0,0"
    "10.20.30.40|10.20.30.40|10,20,30,40"
    "65535.0.0.65535|65535.0.0.65535|65535,0,0,65535"
    "1.000065535.0.0|1.65535.0.0|1,65535,0,0")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 version)
  list(GET case 1 want_text)
  list(GET case 2 want_numbers)
  kelvora_version_text("${version}" got)
  set(got_numbers "${got_MAJOR},${got_MINOR},${got_PATCH},${got_TWEAK}")
  if(NOT got STREQUAL want_text OR NOT got_numbers STREQUAL want_numbers)
    message(SEND_ERROR "${version}: gave ${got} (${got_numbers}), wants ${want_text} (${want_numbers})")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

foreach(bad "65536.0.0.0" "1.0.0.100000" "1.0.0.2.1" "1.0-rc1" "" "1..2")
  execute_process(COMMAND ${CMAKE_COMMAND} "-DVERSION=${bad}" -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE said)
  if(result EQUAL 0)
    message(SEND_ERROR "'${bad}' was taken as a version")
    math(EXPR failures "${failures} + 1")
  elseif(NOT said MATCHES "version ${bad}:")
    message(SEND_ERROR "'${bad}' refused without naming it: ${said}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} cases failed")
endif()
