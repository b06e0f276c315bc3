#!/usr/bin/env bash
# Two builds of ombrelune-cli, run in turn on the same input, so that a change of speed or memory
# shows through the drift of a busy machine: each round runs the old one, then the new one.
#
#   bench/alternate.sh OLD_CLI NEW_CLI [size MiB, default 64] [rounds, default 7]
#
# For both directions it prints each program's median wall time, median CPU time and highest peak
# resident set over the rounds. The input is a random image at 0x08000000 in 16-byte records, as in
# compare.sh; outputs must be byte for byte the same, or the script fails.
set -euo pipefail
old=$1 new=$2 size=${3:-64} rounds=${4:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -c $((size * 1024 * 1024)) /dev/urandom >"$work/image.bin"
srec_cat "$work/image.bin" -binary -offset 0x08000000 -o "$work/in.hex" -intel -output_block_size=16
srec_cat "$work/image.bin" -binary -offset 0x08000000 -o "$work/in.s19" -motorola \
    -address-length=4 -output_block_size=16

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for direction in hex2srec srec2hex; do
    input=$work/in.hex
    [ "$direction" = srec2hex ] && input=$work/in.s19
    for name in old new; do : >"$work/$name.times"; done
    for _ in $(seq "$rounds"); do
        for name in old new; do
            cli=$old
            [ "$name" = new ] && cli=$new
            rm -f "$work/$name.out"
            /usr/bin/time -f '%e %U %S %M' -a -o "$work/$name.times" \
                "$cli" "$direction" "$input" "$work/$name.out"
        done
        cmp -s "$work/old.out" "$work/new.out" || { echo "alternate.sh: outputs differ" >&2; exit 1; }
    done
    for name in old new; do
        wall=$(awk '{ print $1 }' "$work/$name.times" | median)
        cpu=$(awk '{ print $2 + $3 }' "$work/$name.times" | median)
        peak=$(awk '$4 > p { p = $4 } END { printf "%.1f", p / 1024 }' "$work/$name.times")
        printf '%-9s %4d MiB %-4s median %6.3f s, cpu %6.3f s, peak RSS %7s MiB\n' \
            "$direction" "$size" "$name" "$wall" "$cpu" "$peak"
    done
done
