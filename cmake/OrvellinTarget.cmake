# SPDX-License-Identifier: GPL-3.0-or-later
# Compile options shared by every target of our own: strict warnings, the
# sanitizers when ORVELLIN_SANITIZE is on, and with ORVELLIN_FUZZ (Clang
# only) the coverage the fuzzing engine steers by as well.
add_library(orvellin_options INTERFACE)
target_compile_options(orvellin_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Werror)
if(ORVELLIN_SANITIZE)
    # -O1 -g1 after the build type's -O2 -g: the sanitizers' usual level,
    # with line tables for their stack traces. The instrumented code at -O2
    # with full debug information took over twice as long to compile (a test
    # file 40 s against 17 s), most of the sanitizers' run.
    target_compile_options(orvellin_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
        -O1 -g1)
    target_link_options(orvellin_options INTERFACE -fsanitize=address,undefined)
endif()
if(ORVELLIN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ORVELLIN_FUZZ needs Clang's libFuzzer")
    endif()
    target_compile_options(orvellin_options INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(orvellin_options INTERFACE -fsanitize=address,undefined)
endif()

# orvellin_library(name SOURCES ... [LINKS ...] [PRIVATE_LINKS ...]): a
# subsystem library whose headers are included as "folder/header.h" from src/.
# LINKS: the libraries its own headers include, which its users then get too
# (PUBLIC). PRIVATE_LINKS: those only its sources use; a user that includes
# one of them links it itself.
function(orvellin_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "orvellin_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS} orvellin_options)
    # Its folder and sources, for scripts/architecture.py's check of which
    # links its headers expose.
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/architecture/${name}.sources
        CONTENT "${CMAKE_CURRENT_SOURCE_DIR}\n$<JOIN:${ARG_SOURCES},\n>\n")
endfunction()
