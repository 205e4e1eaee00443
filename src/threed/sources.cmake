# Sources of src/threed.
