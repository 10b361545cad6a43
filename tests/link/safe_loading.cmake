# Where the program takes Ftd2xx.dll from, with copies of it laid out as a
# user's machine might have them. Run by ctest: cmake -P with
#   PROGRAM     the program that loads the library (its messages on stderr)
#   PROGRAM_ARGS   its arguments, as one command line (optional)
#   EMULATOR    what runs Windows programs here (Wine), empty on Windows
#   GOOD_DLL    a complete fake D2XX library
#   PLANTED_DLL a different one (it lacks FT_Write)
#   WORK_DIR    a scratch folder
#   EXPECT_LOADED  what the program prints on a good load (a regex; by
#               default the probe's "loaded <path of the library>")
# Case 1: the library beside the program, another one planted in the current
# folder: the one beside the program is loaded. Case 2: none beside the
# program, one in the current folder and one on PATH: neither is loaded and
# the user sees the load-failure text.

if(NOT DEFINED EXPECT_LOADED)
  set(EXPECT_LOADED "loaded [^\n]*[\\/]with-library[\\/]Ftd2xx\\.dll")
endif()
foreach(var PROGRAM GOOD_DLL PLANTED_DLL WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "safe_loading.cmake: ${var} not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
get_filename_component(program_name ${PROGRAM} NAME)
separate_arguments(program_args UNIX_COMMAND "${PROGRAM_ARGS}")

function(lay_out dir)
  file(MAKE_DIRECTORY ${WORK_DIR}/${dir})
  file(COPY_FILE ${PROGRAM} ${WORK_DIR}/${dir}/${program_name})
endfunction()

function(run dir out err code)
  execute_process(
    COMMAND ${EMULATOR} ${WORK_DIR}/${dir}/${program_name} ${program_args}
    WORKING_DIRECTORY ${WORK_DIR}/current
    OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE result)
  # The Windows C runtime writes text with CR LF line ends.
  string(REPLACE "\r\n" "\n" stdout "${stdout}")
  string(REPLACE "\r\n" "\n" stderr "${stderr}")
  set(${out} "${stdout}" PARENT_SCOPE)
  set(${err} "${stderr}" PARENT_SCOPE)
  set(${code} "${result}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK_DIR}/current ${WORK_DIR}/on-path)
file(COPY_FILE ${PLANTED_DLL} ${WORK_DIR}/current/Ftd2xx.dll)
file(COPY_FILE ${PLANTED_DLL} ${WORK_DIR}/on-path/Ftd2xx.dll)
set(ENV{PATH} "${WORK_DIR}/on-path;$ENV{PATH}")
set(ENV{WINEPATH} "${WORK_DIR}/on-path")

set(failures "")

# 1: beside the program.
lay_out(with-library)
file(COPY_FILE ${GOOD_DLL} ${WORK_DIR}/with-library/Ftd2xx.dll)
run(with-library out err code)
if(NOT code EQUAL 0 OR NOT out MATCHES "${EXPECT_LOADED}" OR err MATCHES "Can't")
  string(APPEND failures "library beside the program: exit ${code}\nstdout:\n${out}\nstderr:\n${err}\n")
endif()

# 2: none beside the program.
set(load_failure
"Error: Can't Load ftd2xx.dll drivers.  \n\n        Connect a DLP-USB245M board, and\n        direct the wizard to the location of the DLL files when \n        prompted and run this program again. \n\n        If the VCP drivers are installed, they must first be \n        uninstalled using the uninstall program located in the \n        folder that contains the VCP drivers.\n")
lay_out(without-library)
run(without-library out err code)
# Whole and unchanged, though a program may put its name in front.
string(FIND "${err}" "${load_failure}" at)
if(code EQUAL 0 OR at EQUAL -1 OR err MATCHES "Can't Find" OR out MATCHES "loaded|verified")
  string(APPEND failures "no library beside the program: exit ${code}\nstdout:\n${out}\nstderr:\n${err}\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "Ftd2xx.dll came from the program's folder only")
