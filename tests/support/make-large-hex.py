#!/usr/bin/env python3
"""Writes a large Intel HEX file for the tests of long conversions, in a second or two:
   make-large-hex.py MIB PATH
MIB mebibytes of data from address 0 in records of 16 bytes, 64 KiB at a time under an extended
linear address record, and the end-of-file record; lines end in CR LF."""
import sys


def record(count, address, kind, data):
    fields = bytes([count, address >> 8, address & 0xFF, kind]) + data
    return ":%s%02X\r\n" % (fields.hex().upper(), -sum(fields) & 0xFF)


def main():
    mebibytes, path = int(sys.argv[1]), sys.argv[2]
    segment = "".join(
        record(16, offset, 0, bytes((offset + k) & 0xFF for k in range(16)))
        for offset in range(0, 0x10000, 16)).encode()
    with open(path, "wb") as out:
        for upper in range(mebibytes * 16):
            out.write(record(2, 0, 4, bytes([upper >> 8, upper & 0xFF])).encode())
            out.write(segment)
        out.write(b":00000001FF\r\n")


main()
