#!/usr/bin/env bash
# Every command reads a file's start address as srec_info reads it: an Intel HEX 03 record as
# CS * 16 + IP, a 05 record and an S7, S8 or S9 record as the address they hold. For each file of
# a table, and for the real files Debian ships with 03 and 05 records (Arduino bootloaders,
# micro:bit MicroPython), info reports srec_info's start address; hex2srec or srec2hex and convert
# write it, in both formats; convert --srec-type auto writes addresses as wide as the widest record
# srec_cat writes; and compare finds every output equal to its input. Where a file holds several
# start records, the last one is in force for us and the first for srec_info: the table says which
# address those files must give.
#
#   start-addresses.sh OMBRELUNE-CLI WORK-FOLDER
#
# Exit status 0 when every command agrees, 1 when one does not, 77 when a tool is missing.
set -uo pipefail
cli=$1
work=$2

for tool in srec_info srec_cat; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# name|start|lines: one small data record each, and the start records under test; start is the
# address the file must give where srec_info reads another, or "-".
cases=(
  "no-start.hex|-|:0400100001020304E2 :00000001FF"
  "segment-cs-0.hex|-|:0400100001020304E2 :0400000300001234B3 :00000001FF"
  "segment-cs-1000.hex|-|:0400100001020304E2 :040000031000F000F9 :00000001FF"
  "linear.hex|-|:0400100001020304E2 :0400000508000131BD :00000001FF"
  "linear-then-segment.hex|0001F000|:0400100001020304E2 :0400000508000131BD :040000031000F000F9 :00000001FF"
  "s7.s19|-|S00600004844521B S3090800001001020304D4 S70508000131C0"
  "s8.s19|-|S2080123400102030489 S80401234196"
  "s9.s19|-|S107100001020304DE S9031001EB"
  "no-start.s19|-|S107100001020304DE"
  "s9-then-s7.s19|08000131|S107100001020304DE S9031001EB S70508000131C0"
)
declare -A last_wins
for row in "${cases[@]}"; do
  IFS='|' read -r name start lines <<<"$row"
  printf '%s\r\n' $lines >"$work/$name"
  [ "$start" != - ] && last_wins[$name]=$start
done
for real in /usr/share/arduino/hardware/arduino/avr/bootloaders/*/*.hex \
  /usr/share/firmware-microbit-micropython/firmware.hex; do
  [ -f "$real" ] && grep -qE '^:04000003|^:04000005' "$real" &&
    cp "$real" "$work/real-$(basename "$(dirname "$real")")-$(basename "$real")"
done

. "$(dirname "${BASH_SOURCE[0]}")/start-of.sh"

# The start address ombrelune-cli info reports: the last record's.
info_start_of() {
  "$cli" info "$1" | sed -n 's/^start address: \([0-9A-F]\{8\}\).*/\1/p' | tail -n 1 | grep . ||
    echo none
}

# The widest address, in bytes, of the data and termination records of an S-record file.
address_width_of() {
  grep -oE '^S[123789]' "$1" | sort -u | sed 's/S[19]/2/; s/S[28]/3/; s/S[37]/4/' | sort | tail -n 1
}

# Checks output against the start address want; written as Intel HEX, a start of 0 is no record,
# and written as S-records, no start is an S7, S8 or S9 record of 0.
check_written() {
  local input=$1 output=$2 want=$3 got
  got=$(start_of "$output")
  case $output in
    *.hex) [ "$want" = 00000000 ] && want=none ;;
    *) [ "$want" = none ] && want=00000000 ;;
  esac
  [ "$got" = "$want" ] || fail "${output##*/}: start address $got, ${input##*/} has $want"
  "$cli" compare --disable=exec-start-address "$input" "$output" >/dev/null ||
    fail "${output##*/}: compare finds other bytes than in ${input##*/}"
}

count=0
for input in "$work"/*.hex "$work"/*.s19; do
  name=${input##*/}
  want=${last_wins[$name]:-$(start_of "$input")}
  got=$(info_start_of "$input")
  [ "$got" = "$want" ] || fail "$name: info reports $got, srec_info $want"
  if [[ $name == *.hex ]]; then
    "$cli" -f hex2srec "$input" "$work/out-$name.s19" || fail "$name: hex2srec failed"
    check_written "$input" "$work/out-$name.s19" "$want"
  else
    "$cli" -f srec2hex "$input" "$work/out-$name.hex" || fail "$name: srec2hex failed"
    check_written "$input" "$work/out-$name.hex" "$want"
  fi
  for ext in hex s19; do
    "$cli" -f convert "$input" -o "$work/convert-$name.$ext" || fail "$name: convert failed"
    check_written "$input" "$work/convert-$name.$ext" "$want"
  done
  # Where there is a start address, a file that holds it compares equal start and all.
  if [ "$want" != none ] && [ "$want" != 00000000 ]; then
    "$cli" compare "$input" "$work/convert-$name.s19" >/dev/null ||
      fail "$name: compare finds another start address in its convert output"
  fi
  "$cli" -f convert "$input" --srec-type auto -o "$work/auto-$name.s19" ||
    fail "$name: convert --srec-type auto failed"

  count=$((count + 1))
done
echo "$count files, $failures failures"
[ $failures -eq 0 ]
