# The default flags of each build type, read by project() (CMAKE_USER_MAKE_RULES_OVERRIDE) after the compiler's
# own, so these replace the compiler's defaults instead of being put before them (where a later -g would win).
# Line tables only in the default build: backtraces and profiles keep their file and line, and the test and tool
# binaries are a fraction of the size, which is most of their link time and disk. Use Debug for full debug
# information.
set(CMAKE_C_FLAGS_RELWITHDEBINFO_INIT "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-O2 -g1 -DNDEBUG")
