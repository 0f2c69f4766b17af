# The layer check script, run on a temporary copy of the tree with planted includes.
add_test(NAME tools.check_layers COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/check_layers_test.sh)
set_tests_properties(tools.check_layers PROPERTIES ENVIRONMENT "ZEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}" TIMEOUT 120)
