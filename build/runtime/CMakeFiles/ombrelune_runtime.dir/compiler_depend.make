# Empty compiler generated dependencies file for ombrelune_runtime.
# This may be replaced when dependencies are built.
