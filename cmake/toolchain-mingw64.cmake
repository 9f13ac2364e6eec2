# Cross-building for 64-bit Windows with Debian's mingw-w64 (GCC, posix threads). Programs are
# linked -static so they need no compiler DLLs; tests run under wine (tools/wine-run.sh, with a
# wine prefix inside build/windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOVRA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KOVRA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOVRA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KOVRA_MINGW}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Headers and libraries come from mingw-w64 and the build's own dependency folder, never /usr.
get_filename_component(KOVRA_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${KOVRA_MINGW} ${KOVRA_SOURCE_ROOT}/build/windows/deps)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${KOVRA_SOURCE_ROOT}/tools/wine-run.sh)
