# Every header of a layer compiled on its own: for each <folder>/<Name>.h a generated
# source that includes just that header, twice (so a missing include guard shows too),
# compiled with the include roots, definitions and dependencies the sources of the
# target that owns the folder have (its own, then those of what it links). A header that leans on what its includer happened to
# include before it stops the build. The objects are only compiled, never linked.
#
# praxoria_header_check(<folder> <owning target>) adds the object library
# praxoria_headers_<folder with / as _> to the build and to the target praxoria_headers.

add_custom_target(praxoria_headers ALL)

function(praxoria_header_check folder owner)
  string(REPLACE "/" "_" name ${folder})
  set(out ${CMAKE_BINARY_DIR}/header_check/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  set(sources)
  foreach(header ${headers})
    get_filename_component(stem ${header} NAME_WE)
    set(include "#include \"${folder}/${stem}.h\"")
    # Written only when the text changes, so a new configure recompiles nothing.
    file(CONFIGURE OUTPUT ${out}/${stem}.cpp CONTENT "${include}\n${include}\n" @ONLY)
    list(APPEND sources ${out}/${stem}.cpp)
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "praxoria_header_check: no headers in ${folder}/")
  endif()
  file(GLOB stale ${out}/*.cpp)
  list(REMOVE_ITEM stale ${sources})
  if(stale)
    file(REMOVE ${stale})
  endif()
  set(target praxoria_headers_${name})
  add_library(${target} OBJECT ${sources})
  get_target_property(libraries ${owner} LINK_LIBRARIES)
  if(libraries)
    target_link_libraries(${target} PRIVATE ${libraries})
  endif()
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${owner},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${owner},COMPILE_DEFINITIONS>)
  add_dependencies(praxoria_headers ${target})
endfunction()
