# Fails when a source file includes a header of a higher layer. Layers, lowest first, are the
# folders of src/ and then tools/; a file may include headers of its own layer and those below.
# Run as: cmake -DROOT=<tree> -P layers_check.cmake
cmake_minimum_required(VERSION 3.25)
set(layers config analysis tracking cycle imaging app tools)

if(NOT ROOT)
  message(FATAL_ERROR "layers_check: pass -DROOT=<source tree>")
endif()

# Which layer each header lives in, by file name (includes are by name: every src folder is on
# the include path).
set(problems "")
file(GLOB folders LIST_DIRECTORIES true ${ROOT}/src/*)
foreach(folder ${folders})
  get_filename_component(name ${folder} NAME)
  if(IS_DIRECTORY ${folder} AND NOT name IN_LIST layers)
    string(APPEND problems "\n  src/${name} is not a layer")
  endif()
endforeach()
foreach(layer ${layers})
  list(FIND layers ${layer} rank)
  file(GLOB headers ${ROOT}/src/${layer}/*.h ${ROOT}/${layer}/*.h)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    set(rank_of_${name} ${rank})
    set(layer_of_${name} ${layer})
  endforeach()
endforeach()

set(checked 0)
foreach(layer ${layers})
  list(FIND layers ${layer} rank)
  file(GLOB sources ${ROOT}/src/${layer}/*.h ${ROOT}/src/${layer}/*.cpp
                    ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(source ${sources})
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH shown ${ROOT} ${source})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      get_filename_component(name ${included} NAME)
      if(DEFINED rank_of_${name} AND rank_of_${name} GREATER rank)
        string(APPEND problems
          "\n  ${shown} (${layer}) includes ${included} (${layer_of_${name}})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  string(REPLACE ";" " < " order "${layers}")
  message(FATAL_ERROR "Includes that point up the layers (${order}):${problems}")
endif()
message(STATUS "layers_check: ${checked} files, every include points down or sideways")
