# kest_add_module(<target> <file name> SOURCES <src...> [LIBS <lib...>] [OUTPUT_DIR <dir>])
# Builds a run-time module: a shared object named exactly <file name> (for example
# "loader.dll"), everything hidden except the C-linkage KestInterfaceInitProc.
function(kest_add_module target filename)
  cmake_parse_arguments(M "" "OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(NOT M_OUTPUT_DIR)
    set(M_OUTPUT_DIR ${KEST_MODULE_DIR})
  endif()
  add_library(${target} MODULE ${M_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${M_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${filename}
    LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIR}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/module.map -Wl,--exclude-libs,ALL -Wl,-Bsymbolic)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/module.map)
  set_property(GLOBAL APPEND PROPERTY KEST_MODULE_TARGETS ${target})
  # The modules the game loads (those built into its module folder); test modules go elsewhere.
  if(M_OUTPUT_DIR STREQUAL KEST_MODULE_DIR)
    set_property(GLOBAL APPEND PROPERTY KEST_GAME_MODULE_TARGETS ${target})
  endif()
endfunction()
