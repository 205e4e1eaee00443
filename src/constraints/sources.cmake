# Sources of src/constraints.
