# The system packages each entry point needs, shared by run.sh, test.sh and fuzz/run-fuzzers.sh.
BUILD_PACKAGES=(cmake g++ make libgtest-dev googletest qt6-base-dev)
TEST_PACKAGES=(srecord binutils xvfb xauth)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
