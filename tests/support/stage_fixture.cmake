# The synthetic stage's data module (see tests/support/stage_fixture.h), a 32-bit shared object
# built with the program's flags on the game's land records; the fixture copies it into a test's
# resource folder.
add_library(zel_stage_data_module SHARED ${CMAKE_SOURCE_DIR}/tools/stage_data/stage_data_module.cpp
  ${CMAKE_SOURCE_DIR}/tools/stage_data/model_data.cpp ${CMAKE_SOURCE_DIR}/tools/stage_data/golem_data.cpp
  ${CMAKE_SOURCE_DIR}/tools/stage_data/cart_data.cpp
  ${CMAKE_SOURCE_DIR}/tools/stage_data/grobo_data.cpp
  ${CMAKE_SOURCE_DIR}/tools/stage_data/garden_data.cpp
  ${CMAKE_SOURCE_DIR}/tools/stage_data/last1_data.cpp
  ${CMAKE_SOURCE_DIR}/tools/stage_data/last2_data.cpp
  ${CMAKE_SOURCE_DIR}/tools/stage_data/bogy_data.cpp
  ${CMAKE_SOURCE_DIR}/tools/stage_data/pemu_data.cpp
  ${CMAKE_SOURCE_DIR}/tools/stage_data/race_data.cpp)
set_target_properties(zel_stage_data_module PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_dependencies(zl_test_support zel_stage_data_module)
target_compile_definitions(zl_test_support PRIVATE
  ZEL_STAGE_DATA_MODULE="$<TARGET_FILE:zel_stage_data_module>")
