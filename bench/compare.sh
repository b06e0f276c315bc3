#!/usr/bin/env bash
# Throughput and memory of ombrelune-cli against objcopy and srec_cat, both directions.
#
# For each size it makes a random image at 0x08000000, writes it as Intel HEX (with extended
# linear address records) and as S3 records, 16 data bytes per record, then converts each input
# with every tool, several runs each, page cache warm, whole processes as a user runs them. It
# prints the median wall time, the input's throughput, the peak resident set and each peer's time
# over ours. Every output is converted back to binary and compared with the image: any difference
# stops the script with a failure.
#
# Needs: bash 5, cmake and g++ (to build ombrelune-cli), binutils (objcopy), srecord (srec_cat),
# time (/usr/bin/time for the peak resident set), coreutils.
#
# Settings (environment): SIZES="1 16 64" (MiB), RUNS=5, BENCH_DIR=bench/out (inputs and outputs,
# about 1 GB at 64 MiB; the folder's file system is part of what is measured, since every tool
# writes its output there), OMBRELUNE_CLI (a built ombrelune-cli; default: build it in build/).
set -euo pipefail
cd "$(dirname "$0")/.."

SIZES=${SIZES:-"1 16 64"}
RUNS=${RUNS:-5}
BENCH_DIR=${BENCH_DIR:-bench/out}
BASE=0x08000000

fail() {
    echo "compare.sh: $*" >&2
    exit 1
}

for tool in objcopy srec_cat /usr/bin/time cmp; do
    command -v "$tool" >/dev/null || fail "$tool is missing (packages: binutils srecord time)"
done

if [ -z "${OMBRELUNE_CLI:-}" ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build --target ombrelune-cli -j 2 >/dev/null
    OMBRELUNE_CLI=$PWD/build/cli/ombrelune-cli
fi
[ -x "$OMBRELUNE_CLI" ] || fail "no ombrelune-cli at $OMBRELUNE_CLI"

mkdir -p "$BENCH_DIR"
work=$(cd "$BENCH_DIR" && pwd)

# Sets `command` to the command line of one tool for one direction: input, then output.
set_command() {
    local tool=$1 direction=$2 input=$3 output=$4
    case "$tool/$direction" in
    ombrelune-cli/hex2srec) command=("$OMBRELUNE_CLI" hex2srec "$input" "$output") ;;
    ombrelune-cli/srec2hex) command=("$OMBRELUNE_CLI" srec2hex "$input" "$output") ;;
    objcopy/hex2srec) command=(objcopy -I ihex -O srec --srec-forceS3 "$input" "$output") ;;
    objcopy/srec2hex) command=(objcopy -I srec -O ihex "$input" "$output") ;;
    srec_cat/hex2srec) command=(srec_cat "$input" -intel -o "$output" -motorola -address-length=4) ;;
    srec_cat/srec2hex) command=(srec_cat "$input" -motorola -o "$output" -intel) ;;
    esac
}

# Converts a HEX or S-record file back to the binary image that starts at BASE and compares it
# with the image: the same bytes at the same addresses, or the script fails.
check_same_bytes() {
    local file=$1 format=$2 image=$3 what=$4
    srec_cat "$file" "-$format" -offset "-$BASE" -o "$work/back.bin" -binary 2>"$work/err" ||
        fail "$what: srec_cat cannot read $file: $(cat "$work/err")"
    cmp -s "$work/back.bin" "$image" || fail "MISMATCH: $what does not hold the image's bytes"
    rm -f "$work/back.bin"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

cores=$(nproc)
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
filesystem=$(df -T "$work" | awk 'NR == 2 { print $2 }')
echo "ombrelune-cli vs objcopy and srec_cat, $(date -u '+%Y-%m-%d %H:%M UTC'), $cores cores, ${cpu:-unknown CPU}"
echo "image at $BASE, 16 data bytes per input record, median of $RUNS runs, outputs on $filesystem"
echo "$(objcopy --version | head -1); $(srec_cat -version | head -1)"
echo
printf '%-14s %-9s %6s %10s %9s %13s %10s\n' tool direction size "median s" "in MB/s" "peak RSS MiB" "vs ours"

declare -A target_lines=()
for size in $SIZES; do
    image="$work/image-$size.bin"
    head -c $((size * 1024 * 1024)) /dev/urandom >"$image"
    srec_cat "$image" -binary -offset "$BASE" -o "$work/in-$size.hex" -intel \
        -output_block_size=16 2>/dev/null
    srec_cat "$image" -binary -offset "$BASE" -o "$work/in-$size.s19" -motorola \
        -address-length=4 -output_block_size=16 2>/dev/null
    check_same_bytes "$work/in-$size.hex" intel "$image" "input in-$size.hex"
    check_same_bytes "$work/in-$size.s19" motorola "$image" "input in-$size.s19"

    for direction in hex2srec srec2hex; do
        if [ "$direction" = hex2srec ]; then
            input="$work/in-$size.hex" output="$work/out.s19" outformat=motorola
        else
            input="$work/in-$size.s19" output="$work/out.hex" outformat=intel
        fi
        input_bytes=$(stat -c %s "$input")
        ours=""
        for tool in ombrelune-cli objcopy srec_cat; do
            set_command "$tool" "$direction" "$input" "$output"
            times=() peak=0
            for _ in $(seq "$RUNS"); do
                rm -f "$output"
                start=$EPOCHREALTIME
                /usr/bin/time -f %M -o "$work/rss" "${command[@]}" >/dev/null 2>"$work/err" ||
                    fail "$tool $direction failed on $input: $(cat "$work/err")"
                end=$EPOCHREALTIME
                times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }')")
                rss=$(tail -1 "$work/rss")
                [ "$rss" -gt "$peak" ] && peak=$rss
            done
            check_same_bytes "$output" "$outformat" "$image" "$tool $direction $size MiB output"
            rm -f "$output"
            med=$(printf '%s\n' "${times[@]}" | median)
            [ -z "$ours" ] && ours=$med
            awk -v t="$tool" -v d="$direction" -v s="$size" -v m="$med" -v b="$input_bytes" \
                -v p="$peak" -v o="$ours" 'BEGIN {
                    printf "%-14s %-9s %2d MiB %10.3f %9.0f %13.1f %9.1fx\n",
                           t, d, s, m, b / m / 1e6, p / 1024, m / o }'
            if [ "$size" = 64 ]; then
                case $tool in
                ombrelune-cli) target_lines[$direction]=$(awk -v p="$peak" -v s="$size" \
                    'BEGIN { printf "peak RSS %.1f MiB (limit %d)", p / 1024, s + 32 }') ;;
                objcopy) target_lines[$direction]+=$(awk -v m="$med" -v o="$ours" \
                    'BEGIN { printf ", %.1fx faster than objcopy (target 5x, goal 8x)", m / o }') ;;
                esac
            fi
        done
    done
    rm -f "$image" "$work/in-$size.hex" "$work/in-$size.s19"
done
rm -f "$work/rss" "$work/err"

echo
for direction in hex2srec srec2hex; do
    [ -n "${target_lines[$direction]:-}" ] && echo "64 MiB $direction: ${target_lines[$direction]}"
done
echo "All outputs hold the image's bytes at its addresses."
