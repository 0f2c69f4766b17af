# The small shared object the module-loader test loads, built with the program's flags.
add_library(zel_test_data_module SHARED ${CMAKE_CURRENT_LIST_DIR}/data_module_fixture.c)
set_target_properties(zel_test_data_module PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_dependencies(test_engine_dll_module zel_test_data_module)
target_compile_definitions(test_engine_dll_module PRIVATE
  ZEL_TEST_DATA_MODULE="$<TARGET_FILE:zel_test_data_module>")
# A module with an export of process-wide (GNU unique) binding: an inline array in C++.
add_library(zel_test_unique_module SHARED ${CMAKE_CURRENT_LIST_DIR}/data_module_unique_fixture.cpp)
set_target_properties(zel_test_unique_module PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_dependencies(test_engine_dll_module zel_test_unique_module)
target_compile_definitions(test_engine_dll_module PRIVATE
  ZEL_TEST_UNIQUE_MODULE="$<TARGET_FILE:zel_test_unique_module>")
