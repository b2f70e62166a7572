# kest_layer(<name> [<layer it builds on> ...])
# Builds every .cpp below <name>/ into the static library kest_<name>. A layer without
# sources yet is an interface library, so later layers can already name it.
# Layers do not link each other: the engine's layers call each other in both directions
# (the class registry names classes of later layers, surfaces reach the kernel table), so
# programs link all of them as one group through the target kest_engine.
function(kest_layer name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/*.cpp)
  if(srcs)
    add_library(kest_${name} STATIC ${srcs})
    target_include_directories(kest_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  else()
    add_library(kest_${name} INTERFACE)
    target_include_directories(kest_${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
  set_property(GLOBAL APPEND PROPERTY KEST_LAYER_TARGETS kest_${name})
endfunction()

# kest_engine: every layer, linked as one group so references between layers resolve
# in any order.
function(kest_engine_target)
  get_property(layers GLOBAL PROPERTY KEST_LAYER_TARGETS)
  set(real)
  foreach(l ${layers})
    get_target_property(type ${l} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND real ${l})
    endif()
  endforeach()
  add_library(kest_engine INTERFACE)
  target_include_directories(kest_engine INTERFACE ${PROJECT_SOURCE_DIR})
  if(real)
    list(JOIN real "," joined)
    target_link_libraries(kest_engine INTERFACE "$<LINK_GROUP:RESCAN,${joined}>")
  endif()
  target_link_libraries(kest_engine INTERFACE PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::FONTCONFIG
    PkgConfig::PNG PkgConfig::JPEG PkgConfig::VORBISFILE Threads::Threads ${CMAKE_DL_LIBS})
endfunction()
