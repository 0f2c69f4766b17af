# Fuzz targets of the loaders of outside data: one program, zel_fuzz, holds every target
# (tests/fuzz/fuzz_<target>.cpp) and the mutation driver. Every build replays each target's corpus
# (tests/fuzz/corpus/<target>/: seeds and the inputs of past findings) as the test
# fuzz.replay.<target>; the sanitizer build also runs each target for a bounded time as
# fuzz.run.<target>, and fails on any finding.
file(GLOB _fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
add_executable(zel_fuzz ${_fuzz_sources})
target_link_libraries(zel_fuzz PRIVATE zl_test_support ${ZEL_ALL_LIBS} ${ZEL_SYSTEM_LIBS})
target_compile_definitions(zel_fuzz PRIVATE ZEL_FUZZ_CORPUS_DIR="${CMAKE_SOURCE_DIR}/tests/fuzz/corpus")

# Bounds of the CI run per target: whichever comes first.
set(ZEL_FUZZ_CI_INPUTS 8000 CACHE STRING "Inputs per target in the sanitizer build's fuzz run")
set(ZEL_FUZZ_CI_SECONDS 8 CACHE STRING "Seconds per target in the sanitizer build's fuzz run")
# Time-out of one input there and in the replays (processor seconds): the CI machine runs the
# sanitizer build under emulation beside other tests, where a legal input near the size limits can
# take a few seconds.
set(ZEL_FUZZ_CI_TIMEOUT 5 CACHE STRING "Processor seconds one input may take in the fuzz runs and replays")

foreach(_source ${_fuzz_sources})
  get_filename_component(_name ${_source} NAME_WE)
  if(NOT _name MATCHES "^fuzz_" OR _name STREQUAL "fuzz_driver")
    continue()
  endif()
  string(REGEX REPLACE "^fuzz_" "" _target ${_name})
  add_test(NAME fuzz.replay.${_target}
           COMMAND zel_fuzz replay ${_target} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${_target} --quiet
                   --timeout ${ZEL_FUZZ_CI_TIMEOUT})
  # Wall time is a safety net only: the stage starts of the stage module's replay wait for their
  # loads on the worker thread, and those waits stretch on a loaded machine.
  set_tests_properties(fuzz.replay.${_target} PROPERTIES TIMEOUT 300)
  if(ZEL_SANITIZE)
    add_test(NAME fuzz.run.${_target}
             COMMAND zel_fuzz run ${_target} --inputs ${ZEL_FUZZ_CI_INPUTS} --seconds ${ZEL_FUZZ_CI_SECONDS}
                     --timeout ${ZEL_FUZZ_CI_TIMEOUT} --out ${CMAKE_BINARY_DIR}/fuzz-findings)
    set_tests_properties(fuzz.run.${_target} PROPERTIES TIMEOUT 120)
  endif()
endforeach()
