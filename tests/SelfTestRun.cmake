# The whole `quorvane --self-test` as one CTest test (cmake -P), over the shared CamBam corpus when it is
# there. It runs once per build; when it fails, each suite then runs alone, so the failure names its suite.
#   EXECUTABLE  the program
#   CORPUS      the corpus folder (used when it exists at run time)
#   SUITES      the registered suites, comma-separated
#   WORK_DIR    a folder of this test's own: a fresh home for the run, and output.txt with what it printed

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/home/config" "${WORK_DIR}/home/data")
set(ENV{HOME} "${WORK_DIR}/home")
set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/home/config")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/home/data")

set(arguments --self-test)
if(IS_DIRECTORY "${CORPUS}")
  list(APPEND arguments --corpus "${CORPUS}")
else()
  message("MISSING CORPUS: the self-test runs without the shared CamBam corpus (${CORPUS})")
endif()
execute_process(COMMAND "${EXECUTABLE}" ${arguments} WORKING_DIRECTORY "${WORK_DIR}"
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
file(WRITE "${WORK_DIR}/output.txt" "${output}")
string(STRIP "${output}" stripped)
string(REGEX REPLACE "^.*\n" "" last "${stripped}")
if(status EQUAL 0 AND last MATCHES "^[0-9]+ tests passed$")
  message("${last}")
  return()
endif()

# The failure: everything the run printed, then which suites fail on their own.
message("${output}")
string(REPLACE "," ";" suites "${SUITES}")
set(failing)
foreach(suite IN LISTS suites)
  execute_process(COMMAND "${EXECUTABLE}" --self-test --suite ${suite} WORKING_DIRECTORY "${WORK_DIR}"
                  OUTPUT_VARIABLE alone ERROR_VARIABLE alone RESULT_VARIABLE alone_status)
  if(NOT alone_status EQUAL 0)
    string(STRIP "${alone}" alone)
    string(REGEX REPLACE "^.*\n" "" alone "${alone}")
    list(APPEND failing "  ${suite}: ${alone}")
  endif()
endforeach()
if(failing)
  list(JOIN failing "\n" failing)
  set(verdict "Suites that fail when run alone:\n${failing}")
else()
  set(verdict "Every suite passes when run alone: the failure is in the driver's own checks, the corpus run, "
              "or depends on what ran before it.")
endif()
message(FATAL_ERROR "The whole self-test failed (status ${status}), ending with: ${last}\n${verdict}")
