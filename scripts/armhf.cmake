# Cross toolchain for 32-bit ARM hard-float (Debian armhf) against a sysroot of unpacked armhf
# packages (scripts/armhf-sysroot.sh); binaries run under qemu-arm-static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(ARMHF_SYSROOT "$ENV{ARMHF_SYSROOT}" CACHE PATH "armhf Debian packages unpacked with dpkg -x")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static -L ${ARMHF_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${ARMHF_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Debian's python3.X/pyconfig.h includes <arm-linux-gnueabihf/python3.X/pyconfig.h>.
set(CMAKE_C_FLAGS_INIT "-idirafter ${ARMHF_SYSROOT}/usr/include")
set(CMAKE_CXX_FLAGS_INIT "-idirafter ${ARMHF_SYSROOT}/usr/include")
