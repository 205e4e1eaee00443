# GoogleTest sources of tests/cli.
list(APPEND TEST_SOURCES
  cli/CommandLineTest.cpp
  cli/SelfTestChecksTest.cpp
  cli/SelfTestCorpusTest.cpp
)
