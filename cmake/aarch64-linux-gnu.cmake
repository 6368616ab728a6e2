# Cross-building for 64-bit ARM Linux with Debian's cross compiler
# (crossbuild-essential-arm64) and the arm64 libraries of the multiarch
# tree (/usr/lib/aarch64-linux-gnu, from the :arm64 -dev packages).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# pkgconf under the triplet's name reads only the arm64 .pc files.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config)

# Headers are shared by every architecture; libraries come from the arm64
# folder alone, programs from this machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The programs run here under qemu-user with this machine's own root: the
# multiarch arm64 C library is the one they were linked against. (The cross
# toolchain's copy in /usr/aarch64-linux-gnu, taken with -L there, is an
# older build of it, and a program hangs in its first thread's start.)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /)
