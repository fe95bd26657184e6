# Sanitizer configurations. They apply to everything built in the tree (our code, JUCE, Mbed TLS),
# so that instrumented and uninstrumented code never meet in one binary.
if(KORVALIN_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(KORVALIN_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT KORVALIN_SANITIZER STREQUAL "")
    message(FATAL_ERROR "KORVALIN_SANITIZER must be empty, 'address' or 'thread'")
endif()

# libFuzzer targets need clang; they are built in the address configuration only.
# Everything is built with coverage instrumentation there, so the fuzzers see inside the library.
set(KORVALIN_FUZZERS OFF)
if(KORVALIN_SANITIZER STREQUAL "address" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(KORVALIN_FUZZERS ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
