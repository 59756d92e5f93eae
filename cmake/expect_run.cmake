# Runs a command and checks how it ends, for tests whose pass condition is more than a zero exit
# status (CTest's own pass and fail expressions disregard the exit status).
#
#   cmake -DEXIT=zero|nonzero [-DSTDOUT=REGEX] [-DSTDERR=REGEX] [-DEMPTY_STDOUT=ON]
#         -P expect_run.cmake -- PROGRAM [ARGUMENTS...]
#
# EXIT: how the command must exit; a crash or a signal never passes. STDOUT and STDERR:
# expressions its output must match. EMPTY_STDOUT: it must print nothing on standard output.

set(command)
set(after_separator OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    if(after_separator)
        list(APPEND command "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(after_separator ON)
    endif()
endforeach()
if(NOT command)
    message(FATAL_ERROR "expect_run.cmake: no command after --")
endif()

execute_process(COMMAND ${command}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
message("${err}")

set(failures)
if(NOT result MATCHES "^[0-9]+$")
    list(APPEND failures "it did not exit normally: ${result}")
elseif(EXIT STREQUAL "zero" AND NOT result EQUAL 0)
    list(APPEND failures "it exited with ${result}, not 0")
elseif(EXIT STREQUAL "nonzero" AND result EQUAL 0)
    list(APPEND failures "it exited with 0")
elseif(NOT EXIT MATCHES "^(zero|nonzero)$")
    list(APPEND failures "EXIT must be zero or nonzero, not '${EXIT}'")
endif()
if(DEFINED STDOUT AND NOT out MATCHES "${STDOUT}")
    list(APPEND failures "standard output does not match '${STDOUT}'")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
    list(APPEND failures "standard error does not match '${STDERR}'")
endif()
if(EMPTY_STDOUT AND NOT out STREQUAL "")
    list(APPEND failures "it printed on standard output")
endif()
if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "FAIL: ${command}\n  ${text}")
endif()
