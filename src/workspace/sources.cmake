# Sources of src/workspace.
