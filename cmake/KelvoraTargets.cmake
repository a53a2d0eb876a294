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

# kelvora_add_qt_test(NAME SOURCES a.cpp ... LIBS kelvora::ui ...)
# A QtTest program on the real widgets, run without a display.
function(kelvora_add_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KELVORA_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test kelvora_warnings)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen${KELVORA_OFFSCREEN_FONTS}")
  # Under Wine, each suite runs a second time on Qt's own Windows platform,
  # in the X server that DISPLAY names.
  if(KELVORA_WINE_RUN)
    add_test(NAME ${name}_windows COMMAND ${name})
    set_tests_properties(${name}_windows PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=windows"
                                                    LABELS display RESOURCE_LOCK display)
  endif()
endfunction()

# kelvora_add_fuzzer(NAME SOURCES a.cpp ... LIBS kelvora::calc ... SEEDS dir)
# A libFuzzer target, and a short run of it over its seed corpus as a test.
set(KELVORA_FUZZ_SECONDS 15 CACHE STRING "How long each fuzz target runs in the test suite")
function(kelvora_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT KELVORA_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kelvora_warnings)
  # Runs on a scratch copy of the seeds, so the repository's corpus stays small.
  add_test(NAME ${name}
           COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/run_fuzzer.sh $<TARGET_FILE:${name}>
                   ${ARG_SEEDS} ${KELVORA_FUZZ_SECONDS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
