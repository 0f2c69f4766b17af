# The shape exports of the data modules (see shape_names.cmake), generated whenever a source of
# the program changes; both data modules add the file (stage_fixture.cmake, demo_data.cmake).
include_guard(GLOBAL)
file(GLOB_RECURSE _shapeLookupSources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp
  ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.inc)
# The writers' own parts: a name written there by hand is left out of the list.
file(GLOB _shapeWriterParts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/stage_data/*.cpp)
set(ZEL_SHAPE_EXPORTS_CPP ${CMAKE_BINARY_DIR}/generated/shape_exports.cpp)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/generated/shape_exports.stamp
  BYPRODUCTS ${ZEL_SHAPE_EXPORTS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${ZEL_SHAPE_EXPORTS_CPP}
    -P ${CMAKE_SOURCE_DIR}/tools/stage_data/shape_names.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/generated/shape_exports.stamp
  DEPENDS ${_shapeLookupSources} ${_shapeWriterParts} ${CMAKE_SOURCE_DIR}/tools/stage_data/shape_names.cmake
  COMMENT "Shape exports for the names the program looks up")
add_custom_target(zel_shape_exports DEPENDS ${CMAKE_BINARY_DIR}/generated/shape_exports.stamp)
