# One static library per folder of the library proper. Each folder's CMakeLists.txt lists its
# own sources and links the folders below it that it uses; see ARCHITECTURE.md for the order.

# kestrane_add_layer(<target> <sources>...): a static library of the calling folder's sources.
# Includes are written from the source root ("engine/pdf_object.h"), so the root is on every
# layer's include path; scripts/check_layers.sh checks that no include runs upward.
function(kestrane_add_layer target)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -fvisibility=hidden)
  set_property(GLOBAL APPEND PROPERTY KESTRANE_LAYER_TARGETS ${target})
endfunction()

# Fails the configure step, naming the file, when a C or C++ source under one of `folders` is
# in no target of `targets`. The glob is re-run at every build, so a file added later and not
# listed stops the next build too.
function(kestrane_check_sources_listed)
  cmake_parse_arguments(ARG "" "" "FOLDERS;TARGETS" ${ARGN})
  set(listed)
  foreach(target ${ARG_TARGETS})
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      list(APPEND listed ${path})
    endforeach()
  endforeach()
  set(patterns)
  foreach(folder ${ARG_FOLDERS})
    list(APPEND patterns ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c)
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${patterns})
  set(missing)
  foreach(path ${found})
    if(NOT path IN_LIST listed)
      file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${path})
      list(APPEND missing ${name})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " names)
    message(FATAL_ERROR "Sources in no target (add each to its folder's CMakeLists.txt):\n  ${names}")
  endif()
endfunction()
