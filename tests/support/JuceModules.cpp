// The JUCE module sources are compiled into this library; this file only gives it a translation unit.
