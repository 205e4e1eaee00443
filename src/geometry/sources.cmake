# Sources of src/geometry.
