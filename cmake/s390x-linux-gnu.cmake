# Cross build for 64-bit s390x (big-endian) with Debian's cross
# compilers (g++-s390x-linux-gnu); the tests run under qemu-user (qemu-s390x).
# No x87 here: the software extended arithmetic, in the other byte order.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CROSS_TRIPLE s390x-linux-gnu)
set(CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
