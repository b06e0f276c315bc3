#!/usr/bin/env bash
# Feeds ombrelune-cli's outputs, both ways, with the default record size and with 16 and 32 data
# bytes a record, to the tools that read them after us: OpenOCD (test_image with its dummy
# adapter, no hardware), srec_info, srec_cmp, objcopy, python3-intelhex, mspdebug's simulator and
# sdcc's packihx. The inputs are files users have: Arduino bootloaders and the micro:bit
# MicroPython firmware as Debian ships them, and images built here with avr-gcc,
# arm-none-eabi-gcc, sdcc and objcopy (above 64 KiB, above 1 MiB, at 0x08000000).
#
#   consumers.sh OMBRELUNE-CLI WORK-FOLDER [TABLE-FILE]
#
# Every output must hold the input's image (srec_cmp) and its start address (srec_info); OpenOCD,
# objcopy, srec_info and intelhex must accept every output as they accept the input; mspdebug
# and packihx, which take short records only, must accept the outputs of 16 and 32 bytes a
# record. Each consumer's verdict on the default and on 32 bytes a record goes to TABLE-FILE as a
# Markdown table. Exit status 0 when all holds, 1 when not, 77 when a tool is missing.
set -uo pipefail
cli=$1
work=$2
table=${3:-$work/consumers.md}
python=/usr/bin/python3

for tool in openocd srec_info srec_cmp srec_cat objcopy mspdebug packihx avr-gcc avr-objcopy \
            arm-none-eabi-gcc arm-none-eabi-objcopy sdcc "$python"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
"$python" -c 'import intelhex' 2>/dev/null || { echo "SKIP: python3-intelhex is not installed"; exit 77; }
arduino=/usr/share/arduino/hardware/arduino/avr/bootloaders
microbit=/usr/share/firmware-microbit-micropython/firmware.hex
[ -d "$arduino" ] || { echo "SKIP: arduino-core-avr is not installed"; exit 77; }
[ -f "$microbit" ] || { echo "SKIP: firmware-microbit-micropython is not installed"; exit 77; }

rm -rf "$work"
mkdir -p "$work/in" "$work/out"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- Inputs -------------------------------------------------------------------------------------

build_inputs() {
  local in=$work/in src=$work/src
  mkdir -p "$src"
  cp "$arduino"/*/*.hex "$in/"
  cp "$microbit" "$in/microbit-micropython.hex"

  cat >"$src/avr.c" <<'EOF'
#include <avr/io.h>
int main(void) { DDRB = 0xFF; for (;;) PORTB ^= 0xFF; }
EOF
  avr-gcc -mmcu=atmega328p -Os "$src/avr.c" -o "$src/avr.elf" &&
    avr-objcopy -O ihex -R .eeprom "$src/avr.elf" "$in/avr-gcc.hex" &&
    avr-objcopy -O srec -R .eeprom "$src/avr.elf" "$in/avr-gcc.srec" || return 1

  cat >"$src/arm.c" <<'EOF'
void Reset_Handler(void);
__attribute__((section(".vectors"))) const void* vectors[] = {(void*)0x20001000, (void*)Reset_Handler};
volatile unsigned counter;
void Reset_Handler(void) { for (;;) ++counter; }
EOF
  arm-none-eabi-gcc -mcpu=cortex-m3 -mthumb -Os -nostdlib -Wl,-Ttext=0x08000000 \
      -Wl,-e,Reset_Handler -o "$src/arm.elf" "$src/arm.c" &&
    arm-none-eabi-objcopy -O ihex "$src/arm.elf" "$in/arm-none-eabi.hex" &&
    arm-none-eabi-objcopy -O srec --srec-forceS3 "$src/arm.elf" "$in/arm-none-eabi.srec" || return 1

  cat >"$src/s51.c" <<'EOF'
__sfr __at(0x90) P1;
void main(void) { for (;;) P1 = ~P1; }
EOF
  (cd "$src" && sdcc s51.c >/dev/null) && cp "$src/s51.ihx" "$in/sdcc.hex" || return 1

  # 70000 bytes of a pattern, placed by objcopy where HEX needs 02 and 04 records.
  "$python" -c 'import sys; sys.stdout.buffer.write(bytes((k * 7 + k // 256) & 0xFF for k in range(70000)))' \
    >"$src/image.bin"
  objcopy -I binary -O ihex --change-addresses 0x1F000 "$src/image.bin" "$in/objcopy-64k.hex" &&
    objcopy -I binary -O ihex --change-addresses 0x123400 --set-start 0x123401 "$src/image.bin" \
      "$in/objcopy-1m.hex" &&
    objcopy -I binary -O ihex --change-addresses 0x08000000 --set-start 0x08000131 "$src/image.bin" \
      "$in/objcopy-stm32.hex" &&
    objcopy -I binary -O srec --change-addresses 0x08000000 --set-start 0x08000131 "$src/image.bin" \
      "$in/objcopy-stm32.srec" &&
    srec_cat "$src/image.bin" -binary -offset 0x10000 -o "$in/srec_cat-s2.srec" -motorola \
      -address-length=3 -execution-start-address 0x10010 || return 1
}

# --- Facts about a file, as the peers read them --------------------------------------------------

format_of() { case $1 in *.hex) echo -intel ;; *) echo -motorola ;; esac; }
openocd_type() { case $1 in *.hex) echo ihex ;; *) echo s19 ;; esac; }

. "$(dirname "${BASH_SOURCE[0]}")/start-of.sh"

# "verified N bytes" as OpenOCD's test_image says it, or the error it gives.
openocd_verdict() {
  local log
  log=$(timeout 60 openocd -c "gdb_port disabled" -c "tcl_port disabled" -c "telnet_port disabled" \
    -c "adapter driver dummy" -c "transport select jtag" \
    -c "jtag newtap chip cpu -irlen 4 -expected-id 0" \
    -c "target create chip.cpu arm7tdmi -chain-position chip.cpu" -c init \
    -c "test_image {$1} 0 $(openocd_type "$1")" -c shutdown 2>&1)
  local status=$?
  if [ $status -eq 0 ] && grep -q '^verified [0-9]* bytes' <<<"$log"; then
    grep -o '^verified [0-9]* bytes' <<<"$log"
  else
    echo "refused: $(grep -m1 -E 'Error: (premature|fail|invalid|.*(S19|IHEX|ihex|hex))' <<<"$log" |
      sed 's/^Error: //')"
  fi
}

# mspdebug's simulator has 64 KiB: only images below 0x10000 can be loaded.
fits_msp430() {
  local last
  last=$(srec_info "$1" "$(format_of "$1")" 2>/dev/null | grep -oE '[0-9A-F]+$' | tail -n 1)
  [ -n "$last" ] && [ $((16#$last)) -lt 65536 ]
}

mspdebug_verdict() {
  local log
  log=$(timeout 60 mspdebug -n sim "load $1" 2>&1)
  if grep -qE '^Done, [0-9]+ bytes total' <<<"$log" &&
     ! grep -qiE 'error|garbage|invalid checksum' <<<"$log"; then
    local warning=""
    grep -q 'unknown record type' <<<"$log" && warning=" (warns: unknown record type 05)"
    echo "$(grep -oE '^Done, [0-9]+ bytes total' <<<"$log")$warning"
  else
    echo "refused: $(grep -m1 -iE 'error|garbage|invalid' <<<"$log")"
  fi
}

# intelhex's image and start address (a 03 record's CS:IP as CS * 16 + IP), or its error.
intelhex_verdict() {
  "$python" - "$1" <<'EOF'
import hashlib
import sys
from intelhex import IntelHex
try:
    ih = IntelHex(sys.argv[1])
except Exception as error:
    print("refused:", type(error).__name__)
    sys.exit(0)
start = ih.start_addr or {}
linear = start.get("EIP", start.get("CS", 0) * 16 + start.get("IP", 0)) if start else None
data = sorted((address, byte) for address, byte in ih.todict().items() if isinstance(address, int))
print("%d bytes, digest %s, start %s" % (len(ih), hashlib.sha1(repr(data).encode()).hexdigest(), linear))
EOF
}

packihx_verdict() {
  local log
  if log=$(packihx <"$1" 2>&1 >/dev/null); then echo "accepted"; else echo "refused: ${log%%$'\n'*}"; fi
}

# --- Checks --------------------------------------------------------------------------------------

declare -A verdicts # consumer|size -> "accepted", "accepted (warns: ...)" or the first refusal

note() { # consumer size verdict
  local key="$1|$2" verdict=$3 current=${verdicts["$1|$2"]:-}
  if [[ $verdict != refused* ]]; then
    [[ $verdict == *"(warns"* ]] && verdict="accepted (${verdict#*(}" || verdict=accepted
  fi
  [[ $current == refused* ]] && return
  [[ $current == *warns* && $verdict == accepted ]] && return
  verdicts[$key]=$verdict
}

# Checks one output against the input it was made from; size is "128", "16" or "32".
check_output() {
  local input=$1 output=$2 size=$3
  local label="${output#"$work/out/"}"
  # -multiple: Arduino bootloaders write some addresses twice on purpose; the later value counts.
  if ! srec_cmp -multiple "$input" "$(format_of "$input")" "$output" "$(format_of "$output")" \
      >/dev/null 2>&1; then
    fail "$label: srec_cmp finds another image than in ${input##*/}"
  fi
  local want got
  want=$(start_of "$input")
  got=$(start_of "$output")
  case $output in
    *.hex) [ "$want" = 00000000 ] && want=none ;; # no 05 record for a start address of 0
    *) [ "$want" = none ] && want=00000000 ;;      # the S7 record holds 0
  esac
  [ "$got" = "$want" ] || fail "$label: start address $got, the input's is $want"

  local info
  if [[ $output != *.hex ]]; then
    info=$(srec_info "$output" 2>&1)
    if grep -qiE 'warning: no execution start|termination' <<<"$info"; then
      fail "$label: srec_info warns: $(grep -m1 -i warning <<<"$info")"
      note "srec_info" "$size" "refused: warns"
    else
      note "srec_info" "$size" accepted
    fi
  fi

  if objcopy -I "$( [[ $output == *.hex ]] && echo ihex || echo srec)" -O binary "$output" \
      "$work/objcopy.bin" 2>"$work/objcopy.err"; then
    note objcopy "$size" accepted
  else
    fail "$label: objcopy refuses it: $(head -1 "$work/objcopy.err")"
    note objcopy "$size" "refused: $(head -1 "$work/objcopy.err")"
  fi

  local theirs ours
  ours=$(openocd_verdict "$output")
  case $input in
    *.hex|*.srec) theirs=$(openocd_verdict "$input") ;;
  esac
  if [[ $ours == refused* ]]; then
    fail "$label: OpenOCD $ours"
  elif [[ $theirs != refused* && $ours != "$theirs" ]]; then
    fail "$label: OpenOCD $ours, the input: $theirs"
  fi
  note OpenOCD "$size" "$ours"

  if [[ $output == *.hex ]]; then
    if [[ $input == *.hex ]]; then
      theirs=$(intelhex_verdict "$input")
      ours=$(intelhex_verdict "$output")
      [ "$ours" = "$theirs" ] || fail "$label: intelhex reads '$ours', the input '$theirs'"
      # An input that intelhex refuses (overlapping records) is refused for the same reason.
      [[ $theirs == refused* ]] && ours=accepted
    else
      ours=$(intelhex_verdict "$output")
    fi
    note intelhex "$size" "$ours"
    ours=$(packihx_verdict "$output")
    note packihx "$size" "$ours"
    [[ $size != 128 && $ours == refused* ]] && fail "$label: packihx $ours"
  fi

  if fits_msp430 "$output"; then
    ours=$(mspdebug_verdict "$output")
    note mspdebug "$size" "$ours"
    [[ $size != 128 && $ours == refused* ]] && fail "$label: mspdebug $ours"
  fi
}

convert() { # command input output size
  local options=()
  [ "$4" = 128 ] || options=(--record-size "$4")
  "$cli" -f "${options[@]}" "$1" "$2" "$3" 2>"$work/cli.err" ||
    fail "${2##*/}: $1 failed: $(cat "$work/cli.err")"
}

if ! build_inputs >"$work/build.log" 2>&1; then
  echo "FAIL: the toolchains could not build the inputs:"
  cat "$work/build.log"
  exit 1
fi

for input in "$work"/in/*; do
  name=${input##*/}
  for size in 128 16 32; do
    if [[ $name == *.hex ]]; then
      convert hex2srec "$input" "$work/out/$name.$size.s19" "$size"
      check_output "$input" "$work/out/$name.$size.s19" "$size"
      convert srec2hex "$work/out/$name.$size.s19" "$work/out/$name.$size.s19.hex" "$size"
      check_output "$input" "$work/out/$name.$size.s19.hex" "$size"
    else
      convert srec2hex "$input" "$work/out/$name.$size.hex" "$size"
      check_output "$input" "$work/out/$name.$size.hex" "$size"
      convert hex2srec "$work/out/$name.$size.hex" "$work/out/$name.$size.hex.s19" "$size"
      check_output "$input" "$work/out/$name.$size.hex.s19" "$size"
    fi
  done
done

{
  echo "| Consumer | default (128 bytes a record) | \`--record-size 32\` |"
  echo "|---|---|---|"
  for consumer in OpenOCD objcopy srec_info intelhex mspdebug packihx; do
    row="| $consumer"
    for size in 128 32; do
      row+=" | ${verdicts["$consumer|$size"]:-not met}"
    done
    echo "$row |"
  done
} >"$table"
cat "$table"
echo "$(ls "$work/in" | wc -l) inputs, $(ls "$work/out" | wc -l) outputs, $failures failures"
[ $failures -eq 0 ]
