# quillonctl.exe's kept files on Windows, run under Wine (so what is shown
# is Wine's behaviour, which follows Windows' rules here): a report named
# NUL is discarded, and the batch programs every kit and ends with exit 0,
# leaving no new file; a path longer than the program may use is refused
# before the kit is opened. Run by ctest: cmake -P with
#   PROGRAM    quillonctl.exe
#   EMULATOR   what runs Windows programs here (Wine), empty on Windows
#   WORK_DIR   a scratch folder, the programs' current folder

foreach(var PROGRAM WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "windows_kept_files.cmake: ${var} not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run out err code)
  execute_process(
    COMMAND ${EMULATOR} ${PROGRAM} --driver sim --sim-no-wait ${ARGN}
    WORKING_DIRECTORY ${WORK_DIR}
    OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE result)
  # The Windows C runtime writes text with CR LF line ends.
  string(REPLACE "\r\n" "\n" stdout "${stdout}")
  string(REPLACE "\r\n" "\n" stderr "${stderr}")
  set(${out} "${stdout}" PARENT_SCOPE)
  set(${err} "${stderr}" PARENT_SCOPE)
  set(${code} "${result}" PARENT_SCOPE)
endfunction()

set(failures "")

# Device names, in any case and with an extension: written in place.
foreach(report NUL nul.jsonl Nul.csv)
  run(out err code --sim-kits 3 --all --report ${report} program --counter 1K)
  if(NOT code EQUAL 0 OR NOT out MATCHES "3 kits: 3 verified")
    string(APPEND failures "--report ${report}: exit ${code}\nstdout:\n${out}\nstderr:\n${err}\n")
  endif()
endforeach()
file(GLOB left RELATIVE ${WORK_DIR} ${WORK_DIR}/* ${WORK_DIR}/.*)
if(left)
  string(APPEND failures "files left in the current folder: ${left}\n")
endif()

# 300 characters of a name: refused before the kit is opened (no step ran).
string(REPEAT "n" 300 name)
run(out err code read --save ${name}.json)
if(NOT code EQUAL 2 OR NOT out STREQUAL ""
   OR NOT err MATCHES "^quillonctl: read --save: cannot write \"n+\\.json\": its full path has [0-9]+ characters; Windows lets this program use paths of up to 259 \\(MAX_PATH, 260 with the closing null\\): choose a shorter path\n$")
  string(APPEND failures "a path too long: exit ${code}\nstdout:\n${out}\nstderr:\n${err}\n")
endif()
file(GLOB left RELATIVE ${WORK_DIR} ${WORK_DIR}/* ${WORK_DIR}/.*)
if(left)
  string(APPEND failures "files left after the refusal: ${left}\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "a report named NUL is discarded, and a path too long refused before the kit")
