# Writes the data modules' shape exports: every string literal of the program's sources (src/)
# that names a model, motion or texture list by its prefix (object_, meshobject_, mesh_,
# texlist_, motion_, shape_, model_) gets an export of that form (tools/stage_data/shape_writer.h); an
# object_ name with "_cl_" in it names a collision model and gets a land node of bounds only; a
# name ending in "_uvcinfo" names a UV animation record and gets one that animates nothing.
# Names the writers already write by hand (a ZEL_SHAPE_ line of tools/stage_data/) are left to them:
# two exports of one name would leave the module with either form.
# Run as a script: cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<file.cpp> -P shape_names.cmake
# The output is rewritten only when the list of names changed.
file(GLOB_RECURSE _sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.inc)
set(_names "")
foreach(f ${_sources})
  file(READ ${f} _text)
  string(REGEX MATCHALL "\"(object|meshobject|mesh|texlist|motion|shape|model)_[A-Za-z0-9_]+\"" _found "${_text}")
  list(APPEND _names ${_found})
  # A UV animation record looked up by name ("..._uvcinfo"): a record of our own.
  string(REGEX MATCHALL "\"[A-Za-z0-9_]+_uvcinfo\"" _uv "${_text}")
  list(APPEND _names ${_uv})
endforeach()
list(REMOVE_DUPLICATES _names)
file(GLOB _writerParts ${SOURCE_DIR}/tools/stage_data/*.cpp)
foreach(f ${_writerParts})
  file(READ ${f} _text)
  string(REGEX MATCHALL "ZEL_SHAPE_[A-Z]+\\([A-Za-z0-9_]+\\)" _written "${_text}")
  foreach(w ${_written})
    string(REGEX REPLACE "^ZEL_SHAPE_[A-Z]+\\(([A-Za-z0-9_]+)\\)$" "\"\\1\"" q "${w}")
    list(REMOVE_ITEM _names ${q})
  endforeach()
endforeach()
list(SORT _names)
set(_out "// Made by tools/stage_data/shape_names.cmake: a shape for every name the program looks up.\n")
string(APPEND _out "#include \"tools/stage_data/shape_writer.h\"\n")
foreach(q ${_names})
  string(REPLACE "\"" "" n "${q}")
  string(REGEX REPLACE "_.*$" "" prefix "${n}")
  string(TOUPPER "${prefix}" macro)
  if(n MATCHES "_uvcinfo$")
    set(macro UVCINFO)
  endif()
  if(macro STREQUAL "OBJECT" AND n MATCHES "_cl_")
    set(macro LANDOBJECT) # a collision model: a land node of bounds only
  endif()
  string(APPEND _out "ZEL_SHAPE_${macro}(${n})\n")
endforeach()
file(WRITE ${OUTPUT}.new "${_out}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
