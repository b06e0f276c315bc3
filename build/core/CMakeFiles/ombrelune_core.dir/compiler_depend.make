# Empty compiler generated dependencies file for ombrelune_core.
# This may be replaced when dependencies are built.
