# The shape writer's own test draws stores it makes itself, so it compiles the writer in.
target_sources(test_tools_shape_exports PRIVATE ${CMAKE_SOURCE_DIR}/tools/stage_data/shapes_data.cpp)
