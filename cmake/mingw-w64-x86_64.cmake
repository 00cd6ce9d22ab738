# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (GCC, POSIX
# thread model). Used by scripts/build-windows.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMIVEX_MINGW_TRIPLET x86_64-w64-mingw32)

# The explicit -posix names first: the plain names follow update-alternatives,
# which may point at the win32-thread variant, whose libstdc++ lacks std::thread
# and std::mutex in this GCC.
find_program(LUMIVEX_MINGW_CC NAMES ${LUMIVEX_MINGW_TRIPLET}-gcc-posix ${LUMIVEX_MINGW_TRIPLET}-gcc REQUIRED)
find_program(LUMIVEX_MINGW_CXX NAMES ${LUMIVEX_MINGW_TRIPLET}-g++-posix ${LUMIVEX_MINGW_TRIPLET}-g++ REQUIRED)
find_program(LUMIVEX_MINGW_AR NAMES ${LUMIVEX_MINGW_TRIPLET}-ar REQUIRED)
find_program(LUMIVEX_MINGW_RANLIB NAMES ${LUMIVEX_MINGW_TRIPLET}-ranlib REQUIRED)
find_program(LUMIVEX_MINGW_WINDRES NAMES ${LUMIVEX_MINGW_TRIPLET}-windres REQUIRED)
set(CMAKE_C_COMPILER ${LUMIVEX_MINGW_CC})
set(CMAKE_CXX_COMPILER ${LUMIVEX_MINGW_CXX})
set(CMAKE_AR ${LUMIVEX_MINGW_AR} CACHE FILEPATH "")
set(CMAKE_RANLIB ${LUMIVEX_MINGW_RANLIB} CACHE FILEPATH "")
set(CMAKE_RC_COMPILER ${LUMIVEX_MINGW_WINDRES})

set(CMAKE_FIND_ROOT_PATH /usr/${LUMIVEX_MINGW_TRIPLET})
# Programs come from the build machine; headers and libraries from the target's root only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
