# The helpers that every folder uses for its library, its tests, its
# benchmarks and its fuzz targets.

# kelvora_expose(TARGET FOLDER)
# The folder's headers, included as "FOLDER/header.h", for the target and
# whatever links it; nothing else of the source tree is on its include
# path, so a folder can include only what it links.
function(kelvora_expose target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Every test has a TIMEOUT and one LABEL of these, so that a part of the
# suite can be run by itself (ctest -L unit):
#   unit     Qt-free tests and quick tests of Qt Core
#   window   the widget suites, offscreen
#   e2e      whole programs, in Xvfb, and the shell tests
#   wine     whatever runs under Wine
#   package  the Debian package, the Windows zip and installer
# The test test_properties fails on a test without them.
set(KELVORA_TEST_LABELS unit window e2e wine package)

# kelvora_set_test(NAME LABEL label TIMEOUT seconds [property value ...])
# Sets the label, the timeout and any further properties of the test NAME;
# for the tests that a folder adds with add_test itself.
function(kelvora_set_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "" ${ARGN})
  if(NOT ARG_LABEL IN_LIST KELVORA_TEST_LABELS OR NOT ARG_TIMEOUT)
    message(FATAL_ERROR "test ${name}: a LABEL among ${KELVORA_TEST_LABELS} and a TIMEOUT, please")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                                          ${ARG_UNPARSED_ARGUMENTS})
endfunction()

# kelvora_add_test(NAME SOURCES a.cpp ... LIBS kelvora::calc ... [ENVIRONMENT VAR=value ...]
#                  [LABEL unit] [TIMEOUT 60])
# A GoogleTest program; each of its test cases is a CTest test of its own,
# labelled `unit` with TIMEOUT seconds unless told otherwise. Tests link the
# same library aliases as the program, never another folder's sources.
# Under Wine the program is one CTest test, labelled `wine`, with five times
# the time, since every start of a Windows program there costs a second.
function(kelvora_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main kelvora_warnings)
  if(KELVORA_WINE_RUN)
    add_test(NAME ${name} COMMAND ${name})
    math(EXPR timeout "${ARG_TIMEOUT} * 5")
    kelvora_set_test(${name} LABEL wine TIMEOUT ${timeout})
    if(ARG_ENVIRONMENT)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
  else()
    if(NOT ARG_LABEL IN_LIST KELVORA_TEST_LABELS)
      message(FATAL_ERROR "test ${name}: LABEL ${ARG_LABEL} is none of ${KELVORA_TEST_LABELS}")
    endif()
    set(properties LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
    if(ARG_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
                         PROPERTIES ${properties})
  endif()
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

# kelvora_add_qt_test(NAME SOURCES a.cpp ... LIBS kelvora::ui ... [LABEL window] [TIMEOUT 120])
# A QtTest program on the real widgets, run without a display; labelled
# `window` with TIMEOUT seconds unless told otherwise.
function(kelvora_add_qt_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL window)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test kelvora_warnings)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen${KELVORA_OFFSCREEN_FONTS}")
  if(KELVORA_WINE_RUN)
    # Under Wine, each suite runs a second time on Qt's own Windows platform,
    # in the X server that DISPLAY names, one suite at a time.
    math(EXPR timeout "${ARG_TIMEOUT} * 3")
    kelvora_set_test(${name} LABEL wine TIMEOUT ${timeout})
    add_test(NAME ${name}_windows COMMAND ${name})
    kelvora_set_test(${name}_windows LABEL wine TIMEOUT ${timeout}
                     ENVIRONMENT "QT_QPA_PLATFORM=windows" RESOURCE_LOCK display)
  else()
    kelvora_set_test(${name} LABEL ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

# kelvora_add_fuzzer(NAME SOURCES a.cpp ... LIBS kelvora::calc ... SEEDS dir [LABEL unit]
#                    [TIMEOUT seconds])
# A libFuzzer target, and a short run of it over its seed corpus as a test,
# labelled `unit`, with two minutes more than the run unless told otherwise.
# Every target is also listed, with its seeds, in fuzz-targets.txt of the
# build tree, which the long fuzz run (scripts/fuzz.sh) reads.
set(KELVORA_FUZZ_SECONDS 15 CACHE STRING "How long each fuzz target runs in the test suite")
function(kelvora_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SEEDS;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT KELVORA_FUZZ)
    return()
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    math(EXPR ARG_TIMEOUT "${KELVORA_FUZZ_SECONDS} + 120")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kelvora_warnings)
  # Runs on a scratch copy of the seeds, so the repository's corpus stays
  # small; an input that fails is kept in the build tree, to be replayed.
  add_test(NAME ${name}
           COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/run_fuzzer.sh $<TARGET_FILE:${name}>
                   ${ARG_SEEDS} ${KELVORA_FUZZ_SECONDS} ${CMAKE_CURRENT_BINARY_DIR}/${name}-failures)
  kelvora_set_test(${name} LABEL ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  set_property(GLOBAL APPEND PROPERTY KELVORA_FUZZ_TARGETS "$<TARGET_FILE:${name}> ${ARG_SEEDS}")
endfunction()

# Writes fuzz-targets.txt: one line a target, its program and its seeds.
function(kelvora_write_fuzz_targets)
  get_property(targets GLOBAL PROPERTY KELVORA_FUZZ_TARGETS)
  if(targets)
    list(JOIN targets "\n" lines)
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets.txt CONTENT "${lines}\n")
  endif()
endfunction()
