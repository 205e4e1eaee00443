# Sources of src/canvas.
