# Sources of src/sketch.
