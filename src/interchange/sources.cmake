# Sources of src/interchange.
