# Sources of src/camsetup.
list(APPEND CORE_SOURCES
  camsetup/FontFaces.cpp
  camsetup/TextOutline.cpp
)
