# Sources of src/camsetup.
