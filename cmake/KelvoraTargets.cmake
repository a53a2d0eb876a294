# kelvora_add_test(NAME SOURCES a.cpp ... LIBS kelvora::calc ...)
# A GoogleTest program registered with CTest. Tests link the same library
# aliases as the program, never another folder's sources.
function(kelvora_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KELVORA_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main kelvora_warnings)
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# kelvora_add_benchmark(NAME SOURCES a.cpp ... LIBS kelvora::calc ...)
function(kelvora_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KELVORA_BUILD_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main
                                        kelvora_warnings)
endfunction()
