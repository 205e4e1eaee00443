# Sources of src/generators.
