# Cross build for 64-bit little-endian POWER with Debian's cross compilers
# (g++-powerpc64le-linux-gnu); the tests run under qemu-user (qemu-ppc64le).
# Its long double is the double-double pair: the software extended arithmetic.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(CROSS_TRIPLE powerpc64le-linux-gnu)
set(CROSS_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
