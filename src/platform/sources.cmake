# Sources of src/platform.
list(APPEND CORE_SOURCES
  platform/CAMCancellation.cpp
  platform/Base64.cpp
  platform/CAMError.cpp
  platform/ChildProcess.cpp
  platform/Cores.cpp
  platform/DamagedFile.cpp
  platform/DialogModel.cpp
  platform/DialogCheckRun.cpp
  platform/Files.cpp
  platform/LargeBuffer.cpp
  platform/PooledHeap.cpp
  platform/PageWarmer.cpp
  platform/Graphemes.cpp
  platform/JsonReader.cpp
  platform/Loc.cpp
  platform/LocChoice.cpp
  platform/LocPlural.cpp
  platform/RunControl.cpp
  platform/Settings.cpp
  platform/ThreadBudget.cpp
)
list(APPEND CORE_SOURCES
  platform/Base64.cpp
  platform/BmpReader.cpp
  platform/ImageDecoder.cpp
  platform/ImageStructure.cpp
  platform/RawDeflate.cpp
  platform/WorkerPool.cpp
  platform/headless/HeadlessDialogs.cpp
  platform/headless/HeadlessMainThread.cpp
  platform/headless/HeadlessTimers.cpp
  platform/headless/HeadlessLinkOpener.cpp
  platform/LinkOpener.cpp
  platform/Resources.cpp
)
# The check helpers every self-test suite counts and reports its checks with.
list(APPEND SELFTEST_SOURCES
  platform/selftest/SelfTestChecks.cpp
)
list(APPEND GUI_SOURCES
  platform/qt/QtClipboard.cpp
  platform/qt/LocTranslator.cpp
  platform/qt/QtDialogs.cpp
  platform/qt/ModelDialog.cpp
  platform/qt/PressedCancel.cpp
  platform/qt/QtTimers.cpp
  platform/qt/QtLinkOpener.cpp
)
