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
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# kelvora_add_test(NAME SOURCES a.cpp ... LIBS kelvora::calc ... [ENVIRONMENT VAR=value ...])
# A GoogleTest program; each of its test cases is a CTest test of its own.
# Tests link the same library aliases as the program, never another
# folder's sources. Under Wine the program is one CTest test, since every
# start of a Windows program there costs a second.
function(kelvora_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main kelvora_warnings)
  if(KELVORA_WINE_RUN)
    add_test(NAME ${name} COMMAND ${name})
    if(ARG_ENVIRONMENT)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
  else()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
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

# kelvora_add_qt_test(NAME SOURCES a.cpp ... LIBS kelvora::ui ...)
# A QtTest program on the real widgets, run without a display.
function(kelvora_add_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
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
# Every target is also listed, with its seeds, in fuzz-targets.txt of the
# build tree, which the long fuzz run (scripts/fuzz.sh) reads.
set(KELVORA_FUZZ_SECONDS 15 CACHE STRING "How long each fuzz target runs in the test suite")
function(kelvora_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT KELVORA_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kelvora_warnings)
  # Runs on a scratch copy of the seeds, so the repository's corpus stays
  # small; an input that fails is kept in the build tree, to be replayed.
  add_test(NAME ${name}
           COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/run_fuzzer.sh $<TARGET_FILE:${name}>
                   ${ARG_SEEDS} ${KELVORA_FUZZ_SECONDS} ${CMAKE_CURRENT_BINARY_DIR}/${name}-failures)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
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
