#!/usr/bin/env bash
# ombrelune-cli's convert and crc beside the peers that do the same jobs. First the README's
# recipes, run exactly as the README writes them on images built with arm-none-eabi-gcc, each
# result checked against srec_cat's, objcopy's or zlib's for the same job; then a table of jobs,
# each beside srec_cat's (or objcopy's) equivalent command line, compared with srec_cmp, or byte
# for byte where the peer writes the same text. Refusals are checked too: exit status 1, and the
# output that was there before is still there.
#
#   image-tools.sh OMBRELUNE-CLI README WORK-FOLDER
#
# Exit status 0 when every job agrees, 1 when one does not, 77 when a tool is missing.
set -uo pipefail
cli=$1
readme=$2
work=$3

for tool in srec_cat srec_cmp srec_info objcopy arm-none-eabi-gcc arm-none-eabi-objcopy python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

rm -rf "$work"
mkdir -p "$work/bin" "$work/recipes" "$work/jobs"
# The recipes call ombrelune-cli by name, as a user's shell would find it.
ln -s "$(realpath "$cli")" "$work/bin/ombrelune-cli"
export PATH="$work/bin:$PATH"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

. "$(dirname "${BASH_SOURCE[0]}")/start-of.sh"

# --- Inputs: a bootloader and an application for a Cortex-M3 at 0x08000000 ----------------------

# Builds an image whose vector table sits at vectors and whose code follows at text; writes
# Intel HEX to out (with its entry point as the start address).
build_image() {
  local name=$1 vectors=$2 text=$3 out=$4
  local src=$work/src/$name.c
  mkdir -p "$work/src"
  cat >"$src" <<EOF
void Reset_Handler(void);
__attribute__((section(".vectors"))) const void* vectors[] = {(void*)0x20001000, (void*)Reset_Handler};
volatile unsigned counter;
const char banner[] = "$name image, built for the recipes of the README";
void Reset_Handler(void) { for (;;) counter += banner[counter % sizeof banner]; }
EOF
  arm-none-eabi-gcc -mcpu=cortex-m3 -mthumb -Os -nostdlib -nostartfiles \
    -Wl,--section-start=.vectors="$vectors" -Wl,-Ttext="$text" -Wl,-e,Reset_Handler \
    "$src" -o "$work/src/$name.elf" &&
    arm-none-eabi-objcopy -O ihex -j .vectors -j .text -j .rodata "$work/src/$name.elf" "$out"
}

build_image boot 0x08000000 0x08000100 "$work/recipes/boot.hex" &&
  build_image app 0x08004000 0x08004100 "$work/recipes/app.hex" || {
  echo "FAIL: the inputs could not be built"
  exit 1
}

# --- The README's recipes, as written ------------------------------------------------------------

# The commands of the README's block of recipes: the lines after its marker, up to the end of the
# block, without comments and the opening fence.
recipes=$(awk '/<!-- recipes:/ { inside = 1; next }
               inside && /^```sh/ { next }
               inside && /^```/ { exit }
               inside && !/^#/ && NF { print }' "$readme")
[ -n "$recipes" ] || fail "no recipes found in $readme"
while IFS= read -r recipe; do
  (cd "$work/recipes" && eval "$recipe" >"$work/recipes/last.out") || fail "recipe failed: $recipe"
done <<<"$recipes"

cd "$work/recipes" || exit 1
# Merge: the same image as srec_cat's merge, with the application's start address (the last
# input's; srec_cat keeps the first's unless told).
srec_cat boot.hex -intel app.hex -intel -execution-start-address "0x$(start_of app.hex)" \
  -o peer-merged.hex -intel &&
  srec_cmp merged.hex -intel peer-merged.hex -intel >/dev/null &&
  pass "recipe merge = srec_cat" || fail "recipe merge differs from srec_cat's"
# Flash filled to 0xFF with the STM32 CRC in its last word: srec_cat's -fill and -stm32-l-e.
srec_cat app.hex -intel -fill 0xFF 0x08004000 0x0801FFFC -stm32-l-e 0x0801FFFC \
  -o peer-app-crc.hex -intel &&
  srec_cmp app-crc.hex -intel peer-app-crc.hex -intel >/dev/null &&
  pass "recipe STM32 CRC = srec_cat -stm32-l-e" || fail "recipe STM32 CRC differs from srec_cat's"
# The binary for a DFU tool: objcopy's, byte for byte.
objcopy -I ihex -O binary --gap-fill 0xFF app.hex peer-app.bin &&
  cmp -s app.bin peer-app.bin && pass "recipe binary = objcopy -O binary --gap-fill 0xFF" ||
  fail "recipe binary differs from objcopy's"
# Relocation, start address included: srec_cat's -offset.
srec_cat app.hex -intel -offset 0x10000 -o peer-app-moved.s19 &&
  srec_cmp app-moved.s19 peer-app-moved.s19 >/dev/null 2>&1 &&
  [ "$(start_of app-moved.s19)" = "$(start_of peer-app-moved.s19)" ] &&
  pass "recipe relocate = srec_cat -offset" || fail "recipe relocate differs from srec_cat's"
# objcopy's S-records, byte for byte (its S0 names its output: the same name, in another folder).
mkdir -p peer && objcopy -I ihex -O srec app.hex peer/app.srec &&
  (cd peer && objcopy -I ihex -O srec ../app.hex app.srec) && cmp -s app.srec peer/app.srec && pass "recipe objcopy -O srec reproduced byte for byte" ||
  fail "recipe S-records differ from objcopy's"
# The crc command, gaps taken as 0xFF, prints zlib's CRC-32 of the binary.
expected=$(python3 -c 'import sys, zlib; print("0x%08X" % zlib.crc32(open(sys.argv[1], "rb").read()))' app.bin)
[ "$(cat last.out)" = "$expected" ] && pass "recipe crc = zlib ($expected)" ||
  fail "recipe crc printed '$(cat last.out)', zlib gives $expected"

# --- Jobs beside the peers' equivalents ---------------------------------------------------------

cd "$work/jobs" || exit 1
# Small images: a at 0x1000-0x103F, b overlapping its upper half with other bytes, part a
# piece of a, far a block beyond a gap, edge one that crosses 64 KiB, top one at the 32-bit edge.
srec_cat -generate 0x1000 0x1040 -repeat-string "abcdefgh" -o a.hex -intel
srec_cat -generate 0x1020 0x1060 -repeat-string "XYZ" -o b.hex -intel
srec_cat a.hex -intel -crop 0x1008 0x1018 -o part.hex -intel
srec_cat -generate 0x2000 0x2010 -repeat-data 1 2 3 4 -o far.hex -intel
srec_cat -generate 0xFFF0 0x10010 -repeat-string "edge" -o edge.hex -intel
# (srec_cat's generator does not stop at the 32-bit edge: top is written here.)
printf ':02000004FFFFFC\r\n:10FFF000746F70746F70746F70746F70746F7074EE\r\n:00000001FF\r\n' >top.hex
head -c 300 /dev/urandom >fw.bin

# agree NAME "OUR ARGUMENTS" "SREC_CAT ARGUMENTS": the image of ours equals srec_cat's.
agree() {
  local name=$1 ours=$2 peer=$3
  rm -f ours.hex peer.hex
  # shellcheck disable=SC2086
  if ! ombrelune-cli convert $ours -o ours.hex 2>ours.err; then
    fail "$name: ours failed: $(cat ours.err)"
  elif ! eval "srec_cat $peer -o peer.hex -intel" 2>peer.err; then
    fail "$name: srec_cat failed: $(cat peer.err)"
  elif ! srec_cmp ours.hex -intel peer.hex -intel >/dev/null 2>&1; then
    fail "$name: images differ ($ours | srec_cat $peer)"
  else
    pass "$name"
  fi
}

# refused NAME "OUR ARGUMENTS": exit status 1, one error line, the old output kept.
refused() {
  local name=$1 ours=$2
  echo "old output" >kept.hex
  # shellcheck disable=SC2086
  ombrelune-cli -f convert $ours -o kept.hex 2>refused.err
  local status=$?
  if [ "$status" -ne 1 ] || [ "$(cat kept.hex)" != "old output" ] || [ ! -s refused.err ]; then
    fail "$name: expected a refusal (exit 1, output kept), got exit $status: $(cat refused.err)"
  else
    pass "$name refused: $(cat refused.err)"
  fi
}

agree "overlap identical" "a.hex part.hex --overlap identical" "a.hex -intel"
agree "overlap first" "a.hex b.hex --overlap first" "a.hex -intel b.hex -intel -exclude 0x1000 0x1040"
agree "overlap last" "a.hex b.hex --overlap last" "a.hex -intel -exclude 0x1020 0x1060 b.hex -intel"
refused "overlap error" "a.hex b.hex"
srec_cat a.hex -intel b.hex -intel -o /dev/null 2>/dev/null && fail "srec_cat merged a conflict"
agree "fill the gaps" "a.hex far.hex --fill 0xAA" "\\( a.hex -intel far.hex -intel \\) -fill 0xAA 0x1000 0x2010"
agree "fill a range" "a.hex --fill 0x00:0x0F00-0x10FF" "a.hex -intel -fill 0x00 0x0F00 0x1100"
agree "pad to" "a.hex --fill 0xFF --pad-to 0x1100" "a.hex -intel -fill 0xFF 0x1000 0x1100"
agree "crops" "a.hex --crop 0x1010-0x101F --crop 0x1030-0x1037" "a.hex -intel -crop 0x1010 0x1020 0x1030 0x1038"
agree "exclude" "a.hex far.hex --exclude 0x1010-0x201F" "\\( a.hex -intel far.hex -intel \\) -exclude 0x1010 0x2020"
agree "offset across 64 KiB" "edge.hex --offset 0x8" "edge.hex -intel -offset 0x8"
agree "offset down to 0" "a.hex --offset -0x1000" "a.hex -intel -offset -0x1000"
agree "offset up to 0xFFFFFFFF" "a.hex --offset 0xFFFFEFC0" "a.hex -intel -offset 0xFFFFEFC0"
refused "offset past 0xFFFFFFFF" "top.hex --offset 0x10"
refused "offset below 0" "a.hex --offset -0x1001"
agree "binary input" "fw.bin@0x08000000" "fw.bin -binary -offset 0x08000000"
agree "binary input with --binary-at" "--binary-at 0x400 fw.bin a.hex" "fw.bin -binary -offset 0x400 a.hex -intel"
agree "CRC-32 little-endian" "a.hex --crc CRC-32@0x1040" "a.hex -intel -crc32-l-e 0x1040"
agree "CRC-32 big-endian" "a.hex --crc CRC-32@0x1040 --endian big" "a.hex -intel -crc32-b-e 0x1040"
agree "CRC-16/XMODEM" "a.hex --crc CRC-16/XMODEM@0x1040 --endian big" "a.hex -intel -crc16-b-e 0x1040 -xmodem"
agree "sum16" "a.hex --checksum sum16@0x1040" "a.hex -intel -checksum-positive-l-e 0x1040 2 1"
agree "sum8, negated" "a.hex --checksum sum8-neg@0x1040" "a.hex -intel -checksum-negative-l-e 0x1040 1 1"
agree "sum32 big-endian" "a.hex --checksum sum32@0x1040 --endian big" "a.hex -intel -checksum-positive-b-e 0x1040 4 1"
refused "CRC over a gap" "a.hex far.hex --crc CRC-32@0x2010"

# The start address: the last input's, or --start; srec_cat keeps the first input's.
ombrelune-cli convert a.hex ../recipes/app.hex --start 0x1234 -o start.s19 &&
  [ "$(start_of start.s19)" = "00001234" ] && pass "--start" || fail "--start: $(start_of start.s19)"
ombrelune-cli convert ../recipes/app.hex --no-start -o none.s19 &&
  [ "$(start_of none.s19)" != "$(start_of ../recipes/app.hex)" ] && pass "--no-start" ||
  fail "--no-start: $(start_of none.s19)"

# The crc command against zlib, over a range of a binary loaded at an address.
expected=$(python3 -c 'import sys, zlib; d = open(sys.argv[1], "rb").read(); print("0x%08X" % zlib.crc32(d[16:116]))' fw.bin)
got=$(ombrelune-cli crc CRC-32 fw.bin@0x100 0x110-0x173)
[ "$got" = "$expected" ] && pass "crc over a range = zlib" || fail "crc over a range: $got, zlib $expected"

# A binary from a given address, beside srec_cat's binary from the same address.
ombrelune-cli convert a.hex far.hex --to bin --binary-from 0x0F00 -o ours.bin &&
  srec_cat \( a.hex -intel far.hex -intel \) -fill 0xFF 0x0F00 0x2010 -offset -0x0F00 \
    -o peer.bin -binary &&
  cmp -s ours.bin peer.bin && pass "--binary-from = srec_cat -binary" || fail "--binary-from differs"
# A binary round trip through either text format.
for to in hex srec; do
  ombrelune-cli convert fw.bin@0x08000000 --to "$to" -o "round.$to" &&
    ombrelune-cli convert "round.$to" --to bin -o "round-$to.bin" && cmp -s fw.bin "round-$to.bin" &&
    pass "binary round trip through $to" || fail "binary round trip through $to"
done

# S-records and Intel HEX byte for byte as objcopy writes them: its record type follows the highest
# address, its records hold 16 bytes, its S0 names the output file. Between 64 KiB and 1 MiB
# objcopy addresses HEX records with extended segment records (02) where we write extended linear
# ones (04): there the images must be the same.
srec_cat -generate 0x0100 0x0180 -repeat-string "s1" -o s16.hex -intel
srec_cat -generate 0x012300 0x012380 -repeat-string "s2" -o s24.hex -intel
cp ../recipes/app.hex s32.hex
for image in s16 s24 edge a top s32; do
  objcopy -I ihex -O srec "$image.hex" "$image.srec" &&
    ombrelune-cli convert "$image.hex" --srec-type auto --record-size 16 --header "$image.srec" \
      -o "ours-$image.srec" &&
    cmp -s "ours-$image.srec" "$image.srec" && pass "objcopy -O srec for $image, byte for byte" ||
    fail "objcopy -O srec for $image differs"
  objcopy -I ihex -O ihex "$image.hex" "peer-$image.hex" &&
    ombrelune-cli convert "$image.hex" --to hex --record-size 16 -o "ours-$image.hex" || {
    fail "objcopy -O ihex for $image: a conversion failed"
    continue
  }
  case $image in
  s24 | edge)
    srec_cmp "ours-$image.hex" -intel "peer-$image.hex" -intel >/dev/null &&
      pass "objcopy -O ihex for $image, the same image" || fail "objcopy -O ihex for $image differs" ;;
  *)
    cmp -s "ours-$image.hex" "peer-$image.hex" && pass "objcopy -O ihex for $image, byte for byte" ||
      fail "objcopy -O ihex for $image differs" ;;
  esac
done
ombrelune-cli convert s16.hex --srec-type 1 -o s1.srec && grep -q '^S1' s1.srec &&
  pass "--srec-type 1 writes S1" || fail "--srec-type 1"
refused "an address too wide for S1" "a.hex edge.hex --srec-type 1 --to srec"

# The header and count records as srec_info and srec_cat read them, with no warning.
ombrelune-cli convert a.hex edge.hex --header "hello" --count -o counted.srec &&
  [[ $(srec_info counted.srec) == *'Header: "hello"'* ]] &&
  [ -z "$(srec_cat counted.srec -o /dev/null 2>&1)" ] &&
  pass "header and count" || fail "header and count: $(srec_info counted.srec 2>&1 | head -3)"

echo "$failures failures"
[ "$failures" -eq 0 ]
