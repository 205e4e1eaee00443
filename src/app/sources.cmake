# Sources of src/app.
list(APPEND GUI_SOURCES
  app/gui/GuiStart.cpp
)
