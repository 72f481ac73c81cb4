# Starts the Wine session that the tests run in: a wineserver that outlives
# each test, and the prefix made ready by wineboot, their output kept away
# from ctest. Without it, the first tests start the server, its services
# inherit their output pipe, and ctest waits for those tests until the last
# one ends; on a new prefix on a busy machine they then pass their time limit.
# usage: cmake -DWINE=<wine> -DWINESERVER=<wineserver> -P start_wine.cmake
set(quiet INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
# Up until 30 seconds after the last Wine process; fails, harmlessly, when a
# server already runs for this prefix.
execute_process(COMMAND "${WINESERVER}" -p30 ${quiet})
execute_process(COMMAND "${CMAKE_COMMAND}" -E env WINEDEBUG=-all "${WINE}" wineboot --init
    ${quiet} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineboot --init failed: ${status}")
endif()
