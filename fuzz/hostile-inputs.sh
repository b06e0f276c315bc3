#!/usr/bin/env bash
# Feeds hostile and huge inputs to whole conversions and reports, for each, how it ended, the
# pages of the input's image, the peak memory and the time (/usr/bin/time). Uses the ConvertProbe
# of a normal build (default folder: build).
#
#   fuzz/hostile-inputs.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
probe="${1:-build}/fuzz/ConvertProbe"
[ -x "$probe" ] || { echo "build the project first: $probe is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mib=$((1 << 20))
zeros() { head -c "$1" /dev/zero | tr '\0' '0'; }

# One S3 record of one byte every 4 KiB: each record opens a page of its own.
scattered_srec() {
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++) {
      a = i * 4096; sum = 6 + 171
      for (k = 0; k < 4; k++) sum += int(a / 256 ^ k) % 256
      printf "S306%08XAB%02X\r\n", a, 255 - sum % 256
    }
  }'
}

{ printf ':0400000001020304F2'; zeros $((100 * mib)); } >"$work/line.hex"
{ printf 'S3090000000001020304EC'; zeros $((100 * mib)); } >"$work/line.s19"
# Random bytes without Ctrl-Z, which would end the input at the first line it starts.
head -c $((100 * mib)) /dev/urandom | tr -d '\032' >"$work/random.bin"
awk 'BEGIN { for (i = 0; i < 1000000; i++) print "" }' >"$work/blank.txt"
head -c $((16 * mib)) /dev/urandom >"$work/data.bin"
srec_cat "$work/data.bin" -binary -offset 0x08000000 -o "$work/big.hex" -intel \
  -output_block_size=128 -disable=exec_start_address
srec_cat "$work/data.bin" -binary -offset 0x08000000 -o "$work/big.s19" -motorola \
  -address-length=4 -output_block_size=128 -disable=header -disable=data_count \
  -disable=exec_start_address
scattered_srec 100000 >"$work/scattered.s19"

run() {
  local name=$1 mode=$2 input=$3
  local size
  size=$(stat -c %s "$input")
  /usr/bin/time -f 'time: %e s, max RSS: %M KiB' -o "$work/time" \
    "$probe" "$mode" "$input" "$work/out" >"$work/report" || true
  printf '%-28s %-9s input %10d bytes | %s | %s | %s\n' "$name" "$mode" "$size" \
    "$(grep '^outcome' "$work/report")" "$(grep '^pages' "$work/report")" "$(cat "$work/time")"
}

run "100 MiB line, hex record" hex2srec "$work/line.hex"
run "100 MiB line, S-record" srec2hex "$work/line.s19"
run "random bytes, no Ctrl-Z" hex2srec "$work/random.bin"
run "random bytes, no Ctrl-Z" srec2hex "$work/random.bin"
run "a million blank lines" hex2srec "$work/blank.txt"
run "a million blank lines" srec2hex "$work/blank.txt"
run "16 MiB image" hex2srec "$work/big.hex"
run "16 MiB image" srec2hex "$work/big.s19"
run "100000 scattered bytes" srec2hex "$work/scattered.s19"
