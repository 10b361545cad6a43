# A compiler cache when the machine has one (ccache): what did not change
# since any earlier build costs a lookup, not a compile. Its base is the
# source tree, so clones of the project in other folders share the cache.
option(QUILLON_CCACHE "Use ccache when it is installed" ON)
if(QUILLON_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QUILLON_CCACHE_PROGRAM ccache)
  if(QUILLON_CCACHE_PROGRAM)
    set(quillon_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
                         CCACHE_SLOPPINESS=pch_defines,time_macros
                         ${QUILLON_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${quillon_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${quillon_launcher})
  endif()
endif()
