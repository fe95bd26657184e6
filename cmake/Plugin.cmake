# The two deliverables: the VST3 plug-in and the standalone program.
juce_add_plugin(KorvalinSync
    PRODUCT_NAME "Korvalin Sync"
    COMPANY_NAME "Korvalin"
    VERSION 0.1.1
    PLUGIN_MANUFACTURER_CODE Kvln
    PLUGIN_CODE Kvlp
    FORMATS VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Analyzer
    VST3_AUTO_MANIFEST TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Our code's objects go into the plug-in's shared-code archive beside JUCE's, so that one archive
# resolves both ways at link time.
target_sources(KorvalinSync PRIVATE source/PluginEntry.cpp $<TARGET_OBJECTS:korvalin_core>)

target_compile_definitions(KorvalinSync PUBLIC ${KORVALIN_JUCE_CONFIG})

# The standalone program starts with the sound libraries' device-probe messages off.
target_sources(KorvalinSync_Standalone PRIVATE source/StandaloneStart.cpp)

list(TRANSFORM KORVALIN_JUCE_MODULES PREPEND "juce::" OUTPUT_VARIABLE korvalin_juce_targets)
target_link_libraries(KorvalinSync
    PRIVATE
        korvalin_core_usage
        ${korvalin_juce_targets}
        korvalin_juce_system_libs
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
