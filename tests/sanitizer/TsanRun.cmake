# Runs one test program under ThreadSanitizer and fails the test on a report of any process it starts. Each
# process writes its reports to a file of its own in a fresh folder (the sanitizer's log_path), so a child
# that ends by _exit() (the script runs' child processes do) cannot hide its reports behind exit status 0.
# Every report file is printed after the run.
# Usage: cmake -DREPORTS=<a folder of the test's own> -P TsanRun.cmake <program> [arguments...]
cmake_minimum_required(VERSION 3.25)
if(NOT REPORTS)
  message(FATAL_ERROR "TsanRun.cmake: REPORTS, a folder of the test's own, is required")
endif()

# The program and its arguments follow this script's name.
set(command)
set(after OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" MATCHES "TsanRun\\.cmake$")
    set(after ON)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "TsanRun.cmake: no program to run")
endif()

file(REMOVE_RECURSE "${REPORTS}")
file(MAKE_DIRECTORY "${REPORTS}")
set(options "$ENV{TSAN_OPTIONS}")
if(options)
  string(APPEND options ":")
endif()
string(APPEND options "log_path=${REPORTS}/report")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "TSAN_OPTIONS=${options}" ${command} RESULT_VARIABLE status)

# Every file the sanitizer wrote, with the reports it holds.
file(GLOB files "${REPORTS}/report.*")
set(count 0)
foreach(file IN LISTS files)
  file(READ "${file}" text)
  message("---- ${file}\n${text}")
  string(REGEX MATCHALL "(WARNING|ERROR): ThreadSanitizer" found "${text}")
  list(LENGTH found n)
  math(EXPR count "${count} + ${n}")
endforeach()
list(LENGTH files processes)
if(count GREATER 0)
  message(FATAL_ERROR "${count} ThreadSanitizer reports from ${processes} of the processes the test started")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The test ended with status ${status}")
endif()
