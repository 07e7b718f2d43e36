# 32-bit x86 build on an x86-64 host with the host's compilers (-m32, Debian's
# g++-12-multilib): the x87 with 32-bit conventions. Not a cross build: the
# programs and the tests run natively.
set(flags -m32)
# The kernel's asm/ headers serve both word sizes; Debian's gcc-multilib would
# link them into /usr/include, but it conflicts with the cross compilers, so
# without it they are looked up last, where the 64-bit build has them.
if(NOT EXISTS /usr/include/asm AND EXISTS /usr/include/x86_64-linux-gnu/asm)
  string(APPEND flags " -idirafter /usr/include/x86_64-linux-gnu")
endif()
set(CMAKE_C_FLAGS_INIT "${flags}")
set(CMAKE_CXX_FLAGS_INIT "${flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
unset(flags)
