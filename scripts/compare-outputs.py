#!/usr/bin/env python3
"""Runs two builds of ombrelune-cli on the same inputs and compares what they write.

For a change that must not change any output (a refactoring), run it with the build from before
the change and the build from after:

    scripts/compare-outputs.py OLD_CLI NEW_CLI [WORK-FOLDER]

The inputs are the test fixtures (tests/data), the fuzz corpora (fuzz/corpus), the real files the
interop tests use when they are installed (Arduino bootloaders, the micro:bit firmware), and files
made here by srec_cat and objcopy: records of 16 and 255 bytes, S1/S2/S3, start addresses, gaps,
data across 64 KiB boundaries and up to the top of the address space. Each input goes through
hex2srec and srec2hex (default, --record-size 16, without the start address) and through convert
to Intel HEX and to S-records of each --srec-type, with the default record size and with 16.
Every run's output file, standard output, standard error and exit status must be the same, byte
for byte. Prints the number of runs and of differences; exit status 0 when every run matched.
"""
import filecmp
import glob
import os
import shutil
import subprocess
import sys
import tempfile

COMMANDS = [
    ["hex2srec", "IN", "out.s19"],
    ["srec2hex", "IN", "out.hex"],
    ["--record-size", "16", "hex2srec", "IN", "out.s19"],
    ["--record-size", "16", "srec2hex", "IN", "out.hex"],
    ["--disable=exec-start-address", "hex2srec", "IN", "out.s19"],
    ["--disable=exec-start-address", "srec2hex", "IN", "out.hex"],
    ["convert", "IN", "-o", "out.hex"],
    ["convert", "IN", "--record-size", "16", "-o", "out.hex"],
    ["convert", "IN", "--to", "srec", "--srec-type", "1", "-o", "out.s19"],
    ["convert", "IN", "--to", "srec", "--srec-type", "2", "-o", "out.s19"],
    ["convert", "IN", "--to", "srec", "--srec-type", "3", "-o", "out.s19"],
    ["convert", "IN", "--to", "srec", "--srec-type", "auto", "-o", "out.s19"],
    ["convert", "IN", "--to", "srec", "--record-size", "16", "-o", "out.s19"],
    ["convert", "IN", "--to", "srec", "--srec-type", "auto", "--header", "fw", "--count",
     "-o", "out.s19"],
]


def made_inputs(folder):
    """Files made by srec_cat and objcopy from random bytes, as users' tools make them."""
    binary = os.path.join(folder, "random.bin")
    with open(binary, "wb") as out:
        out.write(os.urandom(200000))
    made = []

    def srec_cat(name, *arguments):
        path = os.path.join(folder, name)
        subprocess.run(["srec_cat", binary, "-binary", *arguments[:-1], "-o", path,
                        *arguments[-1].split()], check=True, stderr=subprocess.DEVNULL)
        made.append(path)

    if shutil.which("srec_cat"):
        for offset in ("0", "0xFFF0", "0x08000000", "0xFFFC0000"):
            for block in (16, 255):
                srec_cat(f"made-{offset}-{block}.hex", "-offset", offset,
                         f"-intel -output_block_size={block}")
                srec_cat(f"made-{offset}-{block}.s37", "-offset", offset,
                         f"-motorola -address-length=4 -output_block_size={min(block, 250)}")
        srec_cat("made-s1.s19", "-crop", "0", "0xFFF0", "-offset", "0x100",
                 "-motorola -address-length=2 -execution-start-address=0x1234")
        srec_cat("made-s2.s28", "-offset", "0x10000",
                 "-motorola -address-length=3 -execution-start-address=0x12345")
        srec_cat("made-start.hex", "-offset", "0x20000", "-intel -execution-start-address=0x20001")
        srec_cat("made-gaps.hex", "-crop", "0", "4000", "-offset", "0x1000", binary, "-binary",
                 "-crop", "8000", "12000", "-offset", "0x30000", "-intel")
    if shutil.which("objcopy"):
        for fmt, name in (("ihex", "objcopy.hex"), ("srec", "objcopy.srec")):
            path = os.path.join(folder, name)
            subprocess.run(["objcopy", "-I", "binary", "-O", fmt, "--change-addresses",
                            "0x0800FF00", binary, path], check=True)
            made.append(path)
    return made


def run(cli, arguments, folder):
    """Runs cli in folder; answers its status, standard output, standard error and output file."""
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    done = subprocess.run([cli, *arguments], cwd=folder, capture_output=True,
                          stdin=subprocess.DEVNULL)
    outputs = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as file:
            outputs[name] = file.read()
    return done.returncode, done.stdout, done.stderr, outputs


def main():
    old, new = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    root = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    work = os.path.realpath(sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp())
    shutil.rmtree(work, ignore_errors=True)
    for name in ("in", "old", "new"):
        os.makedirs(os.path.join(work, name))
    inputs = sorted(glob.glob(os.path.join(root, "tests/data/*")) +
                    glob.glob(os.path.join(root, "fuzz/corpus/*/*")))
    inputs += sorted(glob.glob("/usr/share/arduino/hardware/arduino/avr/bootloaders/*/*.hex") +
                     glob.glob("/usr/share/firmware-microbit-micropython/firmware.hex"))
    inputs += made_inputs(os.path.join(work, "in"))
    # Both builds read the input under the same relative path, so that messages naming it match.
    input_path = os.path.join(work, "input")
    runs = differences = 0
    for source in inputs:
        shutil.copyfile(source, input_path)
        for command in COMMANDS:
            arguments = ["../input" if part == "IN" else part for part in command]
            runs += 1
            before = run(old, arguments, os.path.join(work, "old"))
            after = run(new, arguments, os.path.join(work, "new"))
            if before != after:
                differences += 1
                print(f"DIFFERS: {os.path.relpath(source, root)}: {' '.join(arguments)}")
    print(f"compare-outputs.py: {runs} runs of {len(inputs)} inputs, {differences} differences")
    return 0 if differences == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
