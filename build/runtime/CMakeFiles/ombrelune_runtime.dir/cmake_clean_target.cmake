file(REMOVE_RECURSE
  "libombrelune_runtime.a"
)
