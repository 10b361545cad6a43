# Precompiled headers for what most files include and take longest to
# parse: the standard library's heaviest headers, nlohmann-json, GoogleTest
# and Qt. One header set per kind, compiled once and reused by every target
# of that kind (REUSE_FROM), so a new test program costs no new header.
option(QUILLON_PCH "Precompile the heaviest headers" ON)

set(QUILLON_PCH_STD <algorithm> <chrono> <functional> <map> <memory> <mutex> <optional> <string>
                    <string_view> <thread> <variant> <vector>)

# A library of ours that includes nlohmann-json: its own header set.
function(quillon_pch_json target)
  if(QUILLON_PCH)
    target_precompile_headers(${target} PRIVATE ${QUILLON_PCH_STD} <nlohmann/json.hpp>)
  endif()
endfunction()

# A library of ours: the standard headers alone.
function(quillon_pch_std target)
  if(QUILLON_PCH)
    target_precompile_headers(${target} PRIVATE ${QUILLON_PCH_STD})
  endif()
endfunction()

# Every test program of a folder (a target that links GoogleTest) reuses
# the header set of host: GoogleTest and GoogleMock, or those and Qt.
function(quillon_pch_reuse_in_folder folder host)
  if(NOT QUILLON_PCH)
    return()
  endif()
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    if(NOT type STREQUAL "EXECUTABLE" OR NOT links OR own)
      continue()
    endif()
    if(NOT links MATCHES "GTest::")
      continue()
    endif()
    set(chosen ${host})
    if(links MATCHES "Qt6::" OR links MATCHES "quillon_gui")
      if(NOT TARGET quillon_test_pch_qt)
        continue()
      endif()
      set(chosen quillon_test_pch_qt)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${chosen})
  endforeach()
endfunction()
