# Sources of src/workspace.
list(APPEND CORE_SOURCES
  workspace/Inspector.cpp
  workspace/InspectorEdit.cpp
  workspace/InspectorLayout.cpp
  workspace/InspectorRow.cpp
  workspace/SystemTree.cpp
  workspace/TreeCommands.cpp
  workspace/TreeDrop.cpp
  workspace/TreeItem.cpp
)
list(APPEND SELFTEST_SOURCES
  workspace/selftest/LocalizationSelfTest.cpp
  workspace/selftest/TreeMoveSelfTest.cpp
)
list(APPEND GUI_SOURCES
  workspace/gui/InspectorView.cpp
  workspace/gui/LeftPanel.cpp
  workspace/gui/ProjectTreeView.cpp
)
