# The system packages each entry point needs, shared by run.sh, test.sh and fuzz/run-fuzzers.sh.
BUILD_PACKAGES=(cmake g++ make libgtest-dev googletest qt6-base-dev libboost-dev)
# What the window needs to show its text.
RUN_PACKAGES=(fonts-dejavu-core)
# A real X server for the window smoke test and the keyboard test (xdotool types its keys), Python
# for the large input of the long-conversion tests, and
# the tools that check the install, the manual pages and the Debian package (man-db renders the
# pages with groff-base; col is in bsdextrautils). The consumers' suite (tests/interop): the tools
# that read our outputs (OpenOCD, mspdebug, python3-intelhex, sdcc's packihx), the toolchains that
# build its inputs, and the firmware files Debian ships (Arduino bootloaders, micro:bit MicroPython).
TEST_PACKAGES=(srecord binutils xvfb xauth xdotool python3 libx11-dev desktop-file-utils dpkg-dev lintian
               man-db groff-base bsdextrautils openocd mspdebug python3-intelhex sdcc gcc-avr
               avr-libc binutils-avr gcc-arm-none-eabi binutils-arm-none-eabi arduino-core-avr
               firmware-microbit-micropython)
# The Windows build: MinGW-w64 compilers (posix threads variant), GoogleTest's sources, Wine with
# its fonts; the icon rendered from its SVG (rsvg-convert, ImageMagick); the zip, the NSIS
# installer and the Windows Installer package (wixl, and msitools' msibuild), signed with
# osslsigncode (a throwaway certificate made with openssl for its test); an X server, xdotool and
# ImageMagick's import for the end-to-end tests, and Python for their large input.
WINDOWS_PACKAGES=(cmake make googletest libboost-dev g++-mingw-w64-x86-64-posix wine64 fonts-wine librsvg2-bin
                  imagemagick zip nsis wixl msitools osslsigncode openssl xvfb xauth xdotool python3)
# The fuzzers and the sanitizer build: clang with libFuzzer and the sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
