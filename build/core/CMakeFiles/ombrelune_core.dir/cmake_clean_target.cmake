file(REMOVE_RECURSE
  "libombrelune_core.a"
)
