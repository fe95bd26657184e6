#pragma once

#include "MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalin::test
{

/** The open dialog window with this title, if any. */
inline juce::DialogWindow* findDialog (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (dialog->getName() == title)
                return dialog;

    return nullptr;
}

/** The panel a dialog shows: its content, or what its content scrolls when the panel did not fit. */
template <typename Panel>
Panel* findPanel (juce::DialogWindow& dialog)
{
    auto* content = dialog.getContentComponent();

    if (content == nullptr)
        return nullptr;

    if (auto* view = dynamic_cast<juce::Viewport*> (content))
        content = view->getViewedComponent();

    return dynamic_cast<Panel*> (content);
}

/** The direct child text button of `parent` with this caption. */
inline juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
                return button;

    return nullptr;
}

} // namespace korvalin::test
