# GoogleTest sources of tests/workspace.
list(APPEND TEST_SOURCES
  workspace/InspectorConstraintsTest.cpp
  workspace/InspectorCutterTest.cpp
  workspace/InspectorEditTest.cpp
  workspace/InspectorLayoutTest.cpp
  workspace/InspectorRowTest.cpp
  workspace/SystemTreeTest.cpp
  workspace/SharedSelectionTest.cpp
  workspace/TreeCommandsTest.cpp
  workspace/TreeItemTest.cpp
)
list(APPEND GUI_TEST_SOURCES
  workspace/gui/LeftPanelTest.cpp
  workspace/gui/ProjectTreeViewTest.cpp
)
list(APPEND GUI_TEST_CLASSES LeftPanelTest ProjectTreeViewTest)
