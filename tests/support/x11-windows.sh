# Shared by the tests that drive a program's windows on an X server (under xvfb-run) with xdotool,
# as a person would: failing, and waiting for windows to come and go. Sourced, not run.

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Waits up to 30 s for a shown window whose title is name (any case; xdotool ignores it) and that
# is none of the windows given after it; prints its id.
wait_for_window() {
  local name=$1
  shift
  local id known
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null); do
      for known in "$@"; do [ "$id" = "$known" ] && continue 2; done
      echo "$id"
      return 0
    done
    sleep 0.1
  done
  return 1
}

# Waits up to 30 s until no window but those given has the title name.
wait_for_no_window() {
  local name=$1
  shift
  local id known others
  for _ in $(seq 300); do
    others=0
    for id in $(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null); do
      for known in "$@"; do [ "$id" = "$known" ] && continue 2; done
      others=1
    done
    [ $others = 0 ] && return 0
    sleep 0.1
  done
  return 1
}
