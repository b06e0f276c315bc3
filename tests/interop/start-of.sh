# Sourced by the interop scripts: the start address srec_info reads in a file (Intel HEX when its
# name ends in .hex), as eight hexadecimal digits, or "none".
start_of() {
  local format=()
  [[ $1 == *.hex ]] && format=(-intel)
  srec_info "$1" "${format[@]}" 2>/dev/null | sed -n 's/^Execution Start Address: *//p' | grep . ||
    echo none
}
