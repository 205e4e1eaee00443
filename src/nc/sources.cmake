# Sources of src/nc.
