# The demo data set's data module (see tests/support/demo_data.h), a 32-bit shared object built
# with the program's flags on the game's land and model records; the demo writer copies it into
# the set it writes. Beside its own drawn land of the play stages it holds the synthetic stage
# module's other parts (tools/stage_data/*_data.cpp: the arenas' floor, the bosses', garden's,
# creature's and kart's tables, the looked-up models).
# The shapes of every name the program looks up come with them (tools/stage_data/shape_exports.cmake).
include(${CMAKE_SOURCE_DIR}/tools/stage_data/shape_exports.cmake)
file(GLOB _demoDataParts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/stage_data/*_data.cpp)
add_library(zel_demo_data_module SHARED ${CMAKE_SOURCE_DIR}/tools/demo_data/demo_data_module.cpp
  ${_demoDataParts} ${ZEL_SHAPE_EXPORTS_CPP})
add_dependencies(zel_demo_data_module zel_shape_exports)
set_target_properties(zel_demo_data_module PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_dependencies(zl_test_support zel_demo_data_module)
target_compile_definitions(zl_test_support PRIVATE
  ZEL_DEMO_DATA_MODULE="$<TARGET_FILE:zel_demo_data_module>")
# The demo set's garden areas draw their floors (tools/stage_data/garden_data.cpp) and its item
# boxes have shapes to see (tools/stage_data/model_data.cpp); the tests' stage module keeps the
# floors collision-only and the item boxes' parts as strips of their own vertex counts.
target_compile_definitions(zel_demo_data_module PRIVATE ZEL_DRAWN_GARDEN=1 ZEL_DEMO_SHAPES=1)
# So do the boss arenas (tools/stage_data/arena_data.cpp).
target_compile_definitions(zel_demo_data_module PRIVATE ZEL_DRAWN_ARENAS=1)
# And the bosses whose models the tests keep bare (tools/stage_data/last1_data.cpp, bogy_data.cpp).
target_compile_definitions(zel_demo_data_module PRIVATE ZEL_DRAWN_BOSSES=1)
