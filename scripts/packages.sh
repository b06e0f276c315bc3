# The system packages each entry point needs, shared by run.sh and test.sh.
BUILD_PACKAGES=(cmake g++ make libgtest-dev googletest qt6-base-dev)
TEST_PACKAGES=(srecord binutils xvfb xauth)
# The Windows build: MinGW-w64 compilers (posix threads variant), GoogleTest's sources, and Wine.
WINDOWS_PACKAGES=(cmake make googletest g++-mingw-w64-x86-64-posix wine64)
