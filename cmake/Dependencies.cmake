# JUCE 8 and Mbed TLS 3.6 from the source trees that scripts/setup.sh unpacked.
foreach(dep juce mbedtls)
    if(NOT EXISTS "${KORVALIN_DEPS_DIR}/${dep}/CMakeLists.txt")
        message(FATAL_ERROR "${KORVALIN_DEPS_DIR}/${dep} is missing: run scripts/setup.sh first")
    endif()
endforeach()

# --- Mbed TLS: static, position independent, threading on ---------------------------------------
set(ENABLE_PROGRAMS OFF CACHE BOOL "" FORCE)
set(ENABLE_TESTING OFF CACHE BOOL "" FORCE)
set(MBEDTLS_FATAL_WARNINGS OFF CACHE BOOL "" FORCE)
set(USE_STATIC_MBEDTLS_LIBRARY ON CACHE BOOL "" FORCE)
set(USE_SHARED_MBEDTLS_LIBRARY OFF CACHE BOOL "" FORCE)
set(LINK_WITH_PTHREAD ON CACHE BOOL "" FORCE)
set(GEN_FILES OFF CACHE BOOL "" FORCE)
set(DISABLE_PACKAGE_CONFIG_AND_INSTALL ON CACHE BOOL "" FORCE)
set(MBEDTLS_USER_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/mbedtls_user_config.h" CACHE FILEPATH "" FORCE)
add_subdirectory("${KORVALIN_DEPS_DIR}/mbedtls" "${CMAKE_BINARY_DIR}/mbedtls" EXCLUDE_FROM_ALL SYSTEM)

# --- JUCE ------------------------------------------------------------------------------------------
add_subdirectory("${KORVALIN_DEPS_DIR}/juce" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL SYSTEM)

find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

# The JUCE modules the system uses. Our own code is compiled once into korvalin_core against their
# headers; the module sources themselves are compiled into each final binary's JUCE library
# (the plug-in's shared code, or korvalin_juce for the tests and tools).
set(KORVALIN_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils
    juce_dsp)

# One set of JUCE configuration flags for every target that compiles JUCE code or includes its headers.
# Debian's JUCE has its bundled image and compression libraries removed: the system ones are linked.
# The framework's URL streams are not used (the update check drives libcurl itself), so they need no libcurl.
set(KORVALIN_JUCE_CONFIG
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_JACK=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_DSP_USE_SHARED_FFTW=0)

# Usage requirements of the JUCE modules (headers and definitions) without their sources.
add_library(korvalin_juce_headers INTERFACE)
foreach(module IN LISTS KORVALIN_JUCE_MODULES)
    target_include_directories(korvalin_juce_headers SYSTEM INTERFACE
        "$<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>")
    target_compile_definitions(korvalin_juce_headers INTERFACE
        "$<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>")
endforeach()
target_compile_definitions(korvalin_juce_headers INTERFACE ${KORVALIN_JUCE_CONFIG})

# System libraries that replace the ones Debian removed from JUCE's tree.
add_library(korvalin_juce_system_libs INTERFACE)
target_link_libraries(korvalin_juce_system_libs INTERFACE ZLIB::ZLIB PNG::PNG JPEG::JPEG)
