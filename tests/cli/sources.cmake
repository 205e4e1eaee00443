# GoogleTest sources of tests/cli.
list(APPEND TEST_SOURCES
  cli/CommandLineTest.cpp
  cli/SelfTestCorpusTest.cpp
)
