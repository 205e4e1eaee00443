# GoogleTest sources of tests/platform.
list(APPEND TEST_SOURCES
  platform/Base64Test.cpp
  platform/CAMCancellationTest.cpp
  platform/ChildProcessTest.cpp
  platform/CodingTest.cpp
  platform/DialogCheckRunTest.cpp
  platform/DialogModelTest.cpp
  platform/FilesTest.cpp
  platform/JsonReaderTest.cpp
  platform/LocTest.cpp
  platform/LocTablesTest.cpp
  platform/ImageDecoderTest.cpp
  platform/ImageDamageTest.cpp
  platform/OrderedParallelTest.cpp
  platform/PooledHeapTest.cpp
  platform/PageWarmerTest.cpp
  platform/SelfTestChecksTest.cpp
  platform/SettingsTest.cpp
  platform/ThreadBudgetTest.cpp
)
list(APPEND GUI_TEST_SOURCES
  platform/qt/ModelDialogTest.cpp
  platform/qt/QtDialogsTest.cpp
)
list(APPEND GUI_TEST_CLASSES ModelDialogTest QtDialogsTest)

# Compiled on its own, so that the batches of the other test files stay as they are.
set_source_files_properties(platform/PooledHeapTest.cpp platform/PageWarmerTest.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
