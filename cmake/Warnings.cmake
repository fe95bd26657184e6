# Warnings for the project's own targets (JUCE and Mbed TLS keep their own settings).
add_library(korvalin_warnings INTERFACE)
target_compile_options(korvalin_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
