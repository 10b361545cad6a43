# quillon_windows_resources(<target> DESCRIPTION <text> [VERSION <x.y.z>])
# Gives a Windows program Quillon's version resource (the release's version
# unless VERSION names the program's own, the description shown in
# Explorer's properties, the makers and the licence) and application
# manifest (packaging/windows/quillon.manifest). Does nothing on other
# systems.
if(WIN32)
  enable_language(RC)
endif()

set(QUILLON_WINDOWS_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows)

function(quillon_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;VERSION" "")
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "quillon_windows_resources(${target}): DESCRIPTION missing")
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(QUILLON_RC_NAME ${name})
  set(QUILLON_RC_FILE_NAME ${name}.exe)
  set(QUILLON_RC_DESCRIPTION ${arg_DESCRIPTION})
  if(NOT arg_VERSION)
    set(arg_VERSION ${PROJECT_VERSION})
  endif()
  if(NOT arg_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "quillon_windows_resources(${target}): VERSION ${arg_VERSION} is not x.y.z")
  endif()
  set(QUILLON_RC_VERSION ${arg_VERSION})
  set(QUILLON_RC_VERSION_NUMBERS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
  get_filename_component(QUILLON_RC_MANIFEST ${QUILLON_WINDOWS_RESOURCE_DIR}/quillon.manifest ABSOLUTE)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${QUILLON_WINDOWS_RESOURCE_DIR}/quillon.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The compiler reads the manifest: a change to it rebuilds the resource.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${QUILLON_RC_MANIFEST})
endfunction()
