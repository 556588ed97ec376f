# The hardening a distribution gives its packages, for optimised builds with
# GCC or Clang on ELF targets: each flag only where the compiler and the
# linker take it, so that a toolchain without one (Clang on macOS, arm64,
# an older GCC) still builds. Added to the compile options of every target.
#   -fstack-protector-strong   canaries in functions with arrays on the stack
#   -D_FORTIFY_SOURCE=2        checked memcpy, snprintf and friends (needs -O)
#   -fstack-clash-protection   stack probes for large frames
#   -fcf-protection            Intel CET (x86 only)
#   PIE, -z relro -z now       a position-independent program, its
#                              relocations read-only and bound at start-up
# Paths of the source tree are also mapped out of the objects, so that two
# builds in different folders give the same bytes.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(optimised "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>")

if(NOT MSVC)
    check_cxx_compiler_flag("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." HAVE_FILE_PREFIX_MAP)
    if(HAVE_FILE_PREFIX_MAP)
        target_compile_options(mazewalk_compile_options INTERFACE
            "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
    endif()
endif()

if(MSVC OR WIN32 OR APPLE)
    return()
endif()

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "HAVE${flag}" have_flag)
    check_cxx_compiler_flag(${flag} ${have_flag})
    if(${have_flag})
        target_compile_options(mazewalk_compile_options INTERFACE "$<${optimised}:${flag}>")
    endif()
endforeach()
# Replacing whatever level the compiler may define by default.
target_compile_options(mazewalk_compile_options INTERFACE
    "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# The libraries are compiled as position-independent code too, but only ever
# linked into the program: nothing can interpose their functions, so the
# compiler may inline them as it would in the program's own code.
check_cxx_compiler_flag(-fno-semantic-interposition HAVE_NO_SEMANTIC_INTERPOSITION)
if(HAVE_NO_SEMANTIC_INTERPOSITION)
    target_compile_options(mazewalk_compile_options INTERFACE -fno-semantic-interposition)
endif()

if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.18)
    include(CheckLinkerFlag)
    foreach(flag LINKER:-z,relro LINKER:-z,now)
        string(MAKE_C_IDENTIFIER "HAVE${flag}" have_flag)
        check_linker_flag(CXX ${flag} ${have_flag})
        if(${have_flag})
            target_link_options(mazewalk_compile_options INTERFACE "$<${optimised}:${flag}>")
        endif()
    endforeach()
endif()
