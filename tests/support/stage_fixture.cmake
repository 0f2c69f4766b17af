# The synthetic stage's data module (see tests/support/stage_fixture.h), a 32-bit shared object
# built with the program's flags on the game's land records; the fixture copies it into a test's
# resource folder. Its parts beside the stage lands (tools/stage_data/*_data.cpp: the arenas'
# floor, the bosses', garden's, creature's and kart's tables, the looked-up models) are the demo
# set's too (demo_data.cmake).
# The shapes of every name the program looks up come with them (tools/stage_data/shape_exports.cmake).
include(${CMAKE_SOURCE_DIR}/tools/stage_data/shape_exports.cmake)
file(GLOB _stageDataParts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/stage_data/*_data.cpp)
add_library(zel_stage_data_module SHARED ${CMAKE_SOURCE_DIR}/tools/stage_data/stage_data_module.cpp
  ${_stageDataParts} ${ZEL_SHAPE_EXPORTS_CPP})
add_dependencies(zel_stage_data_module zel_shape_exports)
set_target_properties(zel_stage_data_module PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_dependencies(zl_test_support zel_stage_data_module)
target_compile_definitions(zl_test_support PRIVATE
  ZEL_STAGE_DATA_MODULE="$<TARGET_FILE:zel_stage_data_module>")
