# Sources of src/scripting.
