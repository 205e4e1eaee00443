# Tests of src/cli.
list(APPEND TEST_SOURCES
  cli/SelfTestCorpusTest.cpp
)
