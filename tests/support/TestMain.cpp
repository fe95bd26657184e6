#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

// Every test binary runs with JUCE initialised, so message-thread objects can be created.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // An editor starts the process's update check. Unless a test names a service of its own, the check
    // asks a loopback port where nothing listens, so no test reaches out to the real service.
    ::setenv ("KORVALIN_UPDATE_SERVICE_URL", "http://127.0.0.1:9", 0);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
