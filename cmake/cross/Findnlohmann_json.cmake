# nlohmann-json in a cross build. The library is headers only, so the
# host's Debian package (nlohmann-json3-dev) serves any target; only its own
# folder of headers goes on the include path, never the rest of the host's
# /usr/include.
find_path(nlohmann_json_HOST_INCLUDE_DIR nlohmann/json.hpp
  PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

if(nlohmann_json_HOST_INCLUDE_DIR)
  set(macros ${nlohmann_json_HOST_INCLUDE_DIR}/nlohmann/detail/abi_macros.hpp)
  if(NOT EXISTS ${macros})
    set(macros ${nlohmann_json_HOST_INCLUDE_DIR}/nlohmann/json.hpp)
  endif()
  file(STRINGS ${macros} version_lines REGEX "#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) ")
  set(parts "")
  foreach(line IN LISTS version_lines)
    string(REGEX REPLACE ".*_VERSION_[A-Z]+ +([0-9]+).*" "\\1" number "${line}")
    list(APPEND parts ${number})
  endforeach()
  list(JOIN parts "." nlohmann_json_VERSION)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(nlohmann_json
  REQUIRED_VARS nlohmann_json_HOST_INCLUDE_DIR VERSION_VAR nlohmann_json_VERSION)

if(nlohmann_json_FOUND AND NOT TARGET nlohmann_json::nlohmann_json)
  set(view ${CMAKE_BINARY_DIR}/host-headers/nlohmann-json)
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${nlohmann_json_HOST_INCLUDE_DIR}/nlohmann ${view}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${view})
endif()
