#!/usr/bin/env bash
# Throughput and memory of ombrelune-cli against objcopy and srec_cat, both directions, and against
# the floor that the disk sets.
#
# For each size it makes a random image at 0x08000000, writes it as Intel HEX (with extended
# linear address records) and as S3 records, 16 data bytes per record, then converts each input
# with every tool, several runs each, page cache warm, whole processes as a user runs them. It
# prints the median wall time, the median CPU time (user + system), the throughput, the peak
# resident set and each peer's time over ours. Every output is converted back to binary and
# compared with the image: any difference stops the script with a failure.
#
# Two floor rows are measured in the same run, for the same input and an output of the size ours
# wrote: reading the input to /dev/null (dd), and writing a file of that size and syncing it (dd
# conv=fsync), which is what any converter that keeps its output safe must at least do. Their sum
# is the floor; a summary line gives our time over it.
#
# For each size up to PEERS_UP_TO, the image tools' job as a firmware build asks it: the image merged
# with a 4 KiB block beyond a 64 KiB gap, the gap filled with 0xFF and a CRC-32 put after the whole
# (`convert`), beside srec_cat doing the same job; both results must hold the same image.
#
# Then two scattered images, each record a separate block: 500,000 one-byte records at every other
# address, and 100,000 records of 16 bytes with gaps of 16; each converted both ways by every tool,
# and our `compare` of the input with our output and our `info` of the input timed beside them.
#
# Needs: bash 5, cmake and g++ (to build ombrelune-cli), binutils (objcopy), srecord (srec_cat,
# srec_cmp), python3 (the scattered inputs), time (/usr/bin/time for the peak resident set),
# coreutils.
#
# Settings (environment): SIZES="1 16 64" (MiB; 1024 adds the 1 GiB case), RUNS=5,
# PEERS_UP_TO=64 (objcopy and srec_cat run only for sizes up to this many MiB: at 1 GiB they take
# minutes and several GB of memory), BENCH_DIR=bench/out (inputs and outputs, about 1 GB at 64 MiB
# and 9 GB at 1 GiB; the folder's file system is part of what is measured, since every tool writes
# its output there), OMBRELUNE_CLI (a built ombrelune-cli; default: build it in build/).
set -euo pipefail
cd "$(dirname "$0")/.."

SIZES=${SIZES:-"1 16 64"}
RUNS=${RUNS:-5}
PEERS_UP_TO=${PEERS_UP_TO:-64}
BENCH_DIR=${BENCH_DIR:-bench/out}
BASE=0x08000000

fail() {
    echo "compare.sh: $*" >&2
    exit 1
}

for tool in objcopy srec_cat srec_cmp python3 /usr/bin/time cmp dd; do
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

# Sets `command` to the command line of one tool for one direction: input, then output. The floor
# rows read the input, or write a file of output_bytes bytes and sync it.
set_command() {
    local tool=$1 direction=$2 input=$3 output=$4
    case "$tool/$direction" in
    ombrelune-cli/hex2srec) command=("$OMBRELUNE_CLI" hex2srec "$input" "$output") ;;
    ombrelune-cli/srec2hex) command=("$OMBRELUNE_CLI" srec2hex "$input" "$output") ;;
    ombrelune-cli/merge)
        command=("$OMBRELUNE_CLI" convert "$input" "$merge_tail" --fill 0xFF --crc "CRC-32@$merge_crc"
            -o "$output") ;;
    objcopy/hex2srec) command=(objcopy -I ihex -O srec --srec-forceS3 "$input" "$output") ;;
    objcopy/srec2hex) command=(objcopy -I srec -O ihex "$input" "$output") ;;
    srec_cat/hex2srec) command=(srec_cat "$input" -intel -o "$output" -motorola -address-length=4) ;;
    srec_cat/srec2hex) command=(srec_cat "$input" -motorola -o "$output" -intel) ;;
    srec_cat/merge)
        command=(srec_cat "(" "$input" -intel "$merge_tail" -intel ")" -fill 0xFF "$BASE" "$merge_crc"
            -crc32-l-e "$merge_crc" -o "$output" -intel) ;;
    floor-read/*) command=(dd "if=$input" of=/dev/null bs=1M) ;;
    floor-write/*)
        command=(dd if=/dev/zero "of=$output" bs=1M
            "count=$(((output_bytes + 1048575) / 1048576))" conv=fsync) ;;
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

# Compares the images of two files with srec_cmp, or the script fails.
check_same_image() {
    local file=$1 format=$2 reference=$3 reference_format=$4 what=$5
    srec_cmp "$file" "-$format" "$reference" "-$reference_format" >/dev/null 2>"$work/err" ||
        fail "MISMATCH: $what does not hold the input's image: $(cat "$work/err")"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The CPU time (user + system, seconds) that the shell's finished children had used when `times`
# wrote file: the builtin counts in milliseconds. `times` runs in this shell right before and after
# each measured command, so that nothing else lies between the two.
children_cpu() {
    awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/)
                   printf "%.3f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$1"
}

# Runs the tool RUNS times and sets med (wall), cpu (user + system) and peak (KiB).
measure() {
    local tool=$1 walls=() cpus=() start end rss
    peak=0
    for _ in $(seq "$RUNS"); do
        rm -f "$output"
        times >"$work/times-before"
        start=$EPOCHREALTIME
        /usr/bin/time -f %M -o "$work/rss" "${command[@]}" >/dev/null 2>"$work/err" ||
            fail "$tool $direction failed on $input: $(cat "$work/err")"
        end=$EPOCHREALTIME
        times >"$work/times-after"
        walls+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }')")
        cpus+=("$(awk -v s="$(children_cpu "$work/times-before")" \
            -v e="$(children_cpu "$work/times-after")" 'BEGIN { printf "%.3f", e - s }')")
        rss=$(tail -1 "$work/rss")
        [ "$rss" -gt "$peak" ] && peak=$rss
    done
    med=$(printf '%s\n' "${walls[@]}" | median)
    cpu=$(printf '%s\n' "${cpus[@]}" | median)
}

# One row: bytes is what the row moves (the input; for the write floor, the output); the case is
# the image's size, or the shape of a scattered image.
print_row() {
    local tool=$1 bytes=$2 versus=$3
    awk -v t="$tool" -v d="$direction" -v s="$label" -v m="$med" -v c="$cpu" -v b="$bytes" \
        -v p="$peak" -v v="$versus" 'BEGIN {
            printf "%-14s %-9s %10s %9.3f %8.3f %8.0f %13.1f %9s\n",
                   t, d, s, m, c, b / m / 1e6, p / 1024, v }'
}

cores=$(nproc)
cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
filesystem=$(df -T "$work" | awk 'NR == 2 { print $2 }')
echo "ombrelune-cli vs objcopy and srec_cat, $(date -u '+%Y-%m-%d %H:%M UTC'), $cores cores, ${cpu_model:-unknown CPU}"
echo "image at $BASE, 16 data bytes per input record, median of $RUNS runs, outputs on $filesystem"
echo "$(objcopy --version | head -1); $(srec_cat -version | head -1)"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
printf '%-14s %-9s %10s %9s %8s %8s %13s %9s\n' tool direction case "median s" "cpu s" "MB/s" \
    "peak RSS MiB" "vs ours"

declare -A summary=() ours_time=() ours_peak=() objcopy_time=() srec_cat_time=() merge_peers=()
for size in $SIZES; do
    label="$size MiB"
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

        set_command ombrelune-cli "$direction" "$input" "$output"
        measure ombrelune-cli
        output_bytes=$(stat -c %s "$output")
        check_same_bytes "$output" "$outformat" "$image" "ombrelune-cli $direction $size MiB output"
        rm -f "$output"
        ours=$med
        ours_time[$size/$direction]=$med ours_peak[$size/$direction]=$peak
        print_row ombrelune-cli "$input_bytes" 1.0x

        floor=0
        for tool in floor-read floor-write; do
            set_command "$tool" "$direction" "$input" "$output"
            measure "$tool"
            rm -f "$output"
            floor=$(awk -v f="$floor" -v m="$med" 'BEGIN { print f + m }')
            bytes=$input_bytes
            [ "$tool" = floor-write ] && bytes=$output_bytes
            print_row "$tool" "$bytes" "$(awk -v m="$med" -v o="$ours" 'BEGIN { printf "%.1fx", m / o }')"
            [ "$tool" = floor-read ] && read_floor=$med
        done
        summary[$size/$direction]=$(awk -v o="$ours" -v f="$floor" -v r="$read_floor" \
            'BEGIN { printf "%.3f s; floor %.3f s (read %.3f s + write with fsync %.3f s): %.1fx the floor, %.3f s over it",
                            o, f, r, f - r, o / f, o - f }')

        [ "$size" -le "$PEERS_UP_TO" ] || continue
        for tool in objcopy srec_cat; do
            set_command "$tool" "$direction" "$input" "$output"
            measure "$tool"
            check_same_bytes "$output" "$outformat" "$image" "$tool $direction $size MiB output"
            rm -f "$output"
            [ "$tool" = objcopy ] && objcopy_time[$size/$direction]=$med
            print_row "$tool" "$input_bytes" "$(awk -v m="$med" -v o="$ours" 'BEGIN { printf "%.1fx", m / o }')"
        done
    done

    if [ "$size" -le "$PEERS_UP_TO" ]; then
        direction=merge input="$work/in-$size.hex"
        merge_tail="$work/tail-$size.hex"
        tail_start=$((BASE + size * 1024 * 1024 + 0x10000))
        merge_crc=$(printf '0x%X' $((tail_start + 4096)))
        head -c 4096 /dev/urandom >"$work/tail.bin"
        srec_cat "$work/tail.bin" -binary -offset "$tail_start" -o "$merge_tail" -intel \
            -output_block_size=16 2>/dev/null
        input_bytes=$(($(stat -c %s "$input") + $(stat -c %s "$merge_tail")))
        output="$work/peer-merge.hex"
        set_command srec_cat merge "$input" "$output"
        measure srec_cat
        peer=$med peer_cpu=$cpu peer_peak=$peak
        output="$work/out.hex"
        set_command ombrelune-cli merge "$input" "$output"
        measure ombrelune-cli
        check_same_image "$output" intel "$work/peer-merge.hex" intel "ombrelune-cli convert $size MiB merge"
        ours=$med
        ours_time[$size/merge]=$med ours_peak[$size/merge]=$peak
        print_row ombrelune-cli "$input_bytes" 1.0x
        med=$peer cpu=$peer_cpu peak=$peer_peak
        srec_cat_time[$size/merge]=$peer
        print_row srec_cat "$input_bytes" "$(awk -v m="$peer" -v o="$ours" 'BEGIN { printf "%.1fx", m / o }')"
        rm -f "$output" "$work/peer-merge.hex" "$merge_tail" "$work/tail.bin"
    fi
    rm -f "$image" "$work/in-$size.hex" "$work/in-$size.s19"
done

# The scattered images: many small separate blocks, one record each, so that every record is a
# page of its own. Their rows check our output against the input with srec_cmp.
make_scattered_hex() {
    local count=$1 length=$2 stride=$3 file=$4
    python3 - "$count" "$length" "$stride" >"$file" <<'PYTHON'
import random, sys
count, length, stride = (int(a) for a in sys.argv[1:])
random.seed(1)
out, upper = [], -1
def record(kind, address, data):
    body = bytes([len(data), address >> 8 & 0xFF, address & 0xFF, kind]) + data
    out.append(":%s%02X" % (body.hex().upper(), -sum(body) & 0xFF))
for i in range(count):
    address = i * stride
    if address >> 16 != upper:
        upper = address >> 16
        record(4, 0, upper.to_bytes(2, "big"))
    record(0, address & 0xFFFF, random.randbytes(length))
record(1, 0, b"")
print("\n".join(out))
PYTHON
}

declare -A scattered_data=() scattered_pages=()
for shape in 500000x1/2 100000x16/32; do
    count=${shape%%x*} rest=${shape#*x}
    length=${rest%/*} stride=${rest#*/}
    label="${count}x$length"
    scattered_data[$label]=$((count * length)) scattered_pages[$label]=$count
    make_scattered_hex "$count" "$length" "$stride" "$work/in-$label.hex"
    srec_cat "$work/in-$label.hex" -intel -o "$work/in-$label.s19" -motorola -address-length=4 \
        2>/dev/null
    for direction in hex2srec srec2hex; do
        if [ "$direction" = hex2srec ]; then
            input="$work/in-$label.hex" output="$work/out.s19" informat=intel outformat=motorola
        else
            input="$work/in-$label.s19" output="$work/out.hex" informat=motorola outformat=intel
        fi
        input_bytes=$(stat -c %s "$input")
        set_command ombrelune-cli "$direction" "$input" "$output"
        measure ombrelune-cli
        check_same_image "$output" "$outformat" "$input" "$informat" "ombrelune-cli $direction $label"
        ours=$med
        ours_time[$label/$direction]=$med ours_peak[$label/$direction]=$peak
        print_row ombrelune-cli "$input_bytes" 1.0x
        converted="$work/converted-$direction"
        mv "$output" "$converted"

        for tool in compare info; do
            if [ "$tool" = compare ]; then
                command=("$OMBRELUNE_CLI" compare "$input" "$converted")
            else
                command=("$OMBRELUNE_CLI" info "$input")
            fi
            measure "ombrelune-cli $tool"
            ours_time[$label/$direction/$tool]=$med ours_peak[$label/$direction/$tool]=$peak
            print_row "$tool" "$input_bytes" "$(awk -v m="$med" -v o="$ours" 'BEGIN { printf "%.1fx", m / o }')"
        done
        rm -f "$converted"

        for tool in objcopy srec_cat; do
            set_command "$tool" "$direction" "$input" "$output"
            measure "$tool"
            check_same_image "$output" "$outformat" "$input" "$informat" "$tool $direction $label"
            rm -f "$output"
            [ "$tool" = srec_cat ] && srec_cat_time[$label/$direction]=$med
            print_row "$tool" "$input_bytes" "$(awk -v m="$med" -v o="$ours" 'BEGIN { printf "%.1fx", m / o }')"
        done
    done
    rm -f "$work/in-$label.hex" "$work/in-$label.s19"
done
rm -f "$work/rss" "$work/err" "$work/times-before" "$work/times-after"

echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in $SIZES; do
    for direction in hex2srec srec2hex; do
        echo "$size MiB $direction: ${summary[$size/$direction]}"
    done
done
for direction in hex2srec srec2hex; do
    [ -n "${ours_time[64/$direction]:-}" ] || continue
    line="peak RSS $(awk -v p="${ours_peak[64/$direction]}" 'BEGIN { printf "%.1f MiB (limit 96)", p / 1024 }')"
    [ -n "${objcopy_time[64/$direction]:-}" ] && line+=$(awk -v m="${objcopy_time[64/$direction]}" \
        -v o="${ours_time[64/$direction]}" 'BEGIN { printf ", %.1fx faster than objcopy (target 8x)", m / o }')
    echo "64 MiB $direction: $line"
done
for size in $SIZES; do
    [ -n "${ours_time[$size/merge]:-}" ] || continue
    awk -v o="${ours_time[$size/merge]}" -v p="${ours_peak[$size/merge]}" -v s="${srec_cat_time[$size/merge]}" \
        -v c="${ours_time[$size/srec2hex]}" -v n="$size" 'BEGIN {
            printf "%s MiB merge + fill + CRC-32: %.3f s, peak RSS %.1f MiB; %.1fx faster than srec_cat; %.1fx the time of srec2hex\n", n, o, p / 1024, s / o, o / c }'
done
for direction in hex2srec srec2hex; do
    [ -n "${ours_time[1024/$direction]:-}" ] || continue
    line="peak RSS $(awk -v p="${ours_peak[1024/$direction]}" 'BEGIN { printf "%.1f MiB (limit 1056)", p / 1024 }')"
    [ -n "${ours_time[64/$direction]:-}" ] && line+=$(awk -v g="${ours_time[1024/$direction]}" \
        -v s="${ours_time[64/$direction]}" 'BEGIN { printf ", %.1fx the 64 MiB time (limit 16.5x)", g / s }')
    echo "1 GiB $direction: $line"
done
# The scattered images' limits: peak RSS at most the data, 32 bytes a page and 32 MiB; faster
# than srec_cat; compare and info within twice the conversion's time and memory.
for label in "${!scattered_data[@]}"; do
    limit=$(( (scattered_data[$label] + 32 * scattered_pages[$label]) / 1024 + 32 * 1024 ))
    for direction in hex2srec srec2hex; do
        awk -v p="${ours_peak[$label/$direction]}" -v l="$limit" -v o="${ours_time[$label/$direction]}" \
            -v s="${srec_cat_time[$label/$direction]}" \
            -v ct="${ours_time[$label/$direction/compare]}" -v cp="${ours_peak[$label/$direction/compare]}" \
            -v it="${ours_time[$label/$direction/info]}" -v ip="${ours_peak[$label/$direction/info]}" \
            -v n="$label $direction" 'BEGIN {
                printf "%s: peak RSS %.1f MiB (limit %.1f), %.1fx faster than srec_cat (target above 1x); ", n, p / 1024, l / 1024, s / o
                printf "compare %.1fx the time, %.1fx the memory; info %.1fx, %.1fx (limit 2x)\n", ct / o, cp / p, it / o, ip / p }'
    done
done
echo "All outputs hold the image's bytes at its addresses."
