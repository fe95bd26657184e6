#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace korvalin::test
{

/** Counts what the framework has taken from the display's pointer, wherever it landed. */
struct PointerInputCounter : juce::MouseListener
{
    PointerInputCounter() { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~PointerInputCounter() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelSteps; }

    int presses = 0;
    int wheelSteps = 0;
};

// What a user does, through the display's own pointer and keyboard (xdotool), so every event comes to the
// program from the display as real input does. Each returns once xdotool has sent it (false when it could
// not); the program takes it from the display when the message loop next runs.

/** Whether xdotool, which sends the input below, is installed, naming its package if not. */
::testing::AssertionResult canSendDisplayInput();

/** Moves the pointer to a point of the screen. */
bool movePointerTo (juce::Point<int> screenPoint);

/** Moves the pointer to a point of the screen and clicks the left button there. */
bool clickOnScreen (juce::Point<int> screenPoint);

/** Turns the wheel by `steps` notches where the pointer is: positive towards the user (the view moves down),
    negative away. */
bool turnWheel (int steps);

/** Presses and releases keys named as X names them ("Escape", "Tab", "shift+Tab"), to the window that has
    the display's keyboard. */
bool pressKeys (const juce::String& keyNames);

/** Types text, one key per character, to the window that has the display's keyboard. */
bool typeText (const juce::String& text);

} // namespace korvalin::test
