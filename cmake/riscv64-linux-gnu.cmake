# Cross build for 64-bit RISC-V with Debian's cross compilers
# (g++-riscv64-linux-gnu); the tests run under qemu-user (qemu-riscv64).
# Its long double is IEEE binary128: the software extended arithmetic.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CROSS_TRIPLE riscv64-linux-gnu)
set(CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
