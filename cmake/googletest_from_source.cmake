# GoogleTest built from Debian's sources (package googletest) with this
# build's own compiler: a cross build cannot use the host's libgtest. The
# targets keep the names find_package(GTest) gives (GTest::gtest, ...).
set(QUILLON_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${QUILLON_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${QUILLON_GOOGLETEST_SOURCE_DIR} "
                      "(apt-get install googletest, or set QUILLON_GOOGLETEST_SOURCE_DIR)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# Our warning flags are for our code; GoogleTest keeps its own.
get_directory_property(quillon_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${QUILLON_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${quillon_saved_options}")
