# A small 32-bit shared object standing in for the external data module in the data-module test.
add_library(datalib_fixture SHARED ${CMAKE_SOURCE_DIR}/tests/src/datalib_fixture_data.c)
set_target_properties(datalib_fixture PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(TARGET test_src_datalib)
  add_dependencies(test_src_datalib datalib_fixture)
  target_compile_definitions(test_src_datalib PRIVATE DATALIB_FIXTURE_PATH="$<TARGET_FILE:datalib_fixture>")
endif()
