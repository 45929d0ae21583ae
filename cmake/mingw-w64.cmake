# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads). Every program is
# linked statically, so a test .exe runs under Wine or on Windows without any DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELLORAN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELLORAN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELLORAN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PELLORAN_MINGW}-windres)
set(CMAKE_AR ${PELLORAN_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${PELLORAN_MINGW}-ranlib CACHE FILEPATH "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Libraries and headers come from the mingw sysroot and from the third-party cache that
# scripts/windows-deps fills (PELLORAN_WINDOWS_DEPS); never from the Linux system.
set(CMAKE_FIND_ROOT_PATH /usr/${PELLORAN_MINGW})
if(DEFINED PELLORAN_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${PELLORAN_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELLORAN_WINDOWS_DEPS)
