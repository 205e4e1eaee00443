# Sources of src/workspace.
list(APPEND CORE_SOURCES
  workspace/Loc.cpp
)
