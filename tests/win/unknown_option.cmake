# quillon.exe --no-such-option: the mistake and the usage on the error
# stream, exit code 2, and no window.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --no-such-option
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code TIMEOUT 60)
string(REPLACE "\r\n" "\n" err "${err}")
if(NOT code EQUAL 2 OR NOT err MATCHES "^quillon: unknown option '--no-such-option'\n\nUsage: quillon \\[--driver ")
  message(FATAL_ERROR "exit ${code}\nstdout:\n${out}\nstderr:\n${err}")
endif()
