#include "ui/panels/DialogEscape.h"

namespace korvalin
{

namespace
{
    /** Listens to the keys of its dialog's text fields, those it has from the start and those made later,
        found as they take the keyboard; deletes itself with the dialog. */
    class EscapeFromTextFields final : private juce::FocusChangeListener,
                                       private juce::KeyListener,
                                       private juce::ComponentListener
    {
    public:
        explicit EscapeFromTextFields (juce::DialogWindow& dialogToWatch) : dialog (dialogToWatch)
        {
            dialog.addComponentListener (this);
            juce::Desktop::getInstance().addFocusChangeListener (this);
            listenToTextFieldsIn (dialog);
        }

    private:
        // A key listener is asked before the field itself. The fields there are now are listened to at once,
        // so that even keys typed ahead of a change of focus find them ready.
        void listenToTextFieldsIn (juce::Component& root)
        {
            if (auto* field = dynamic_cast<juce::TextEditor*> (&root))
                listenTo (*field);

            for (auto* child : root.getChildren())
                listenToTextFieldsIn (*child);
        }

        // A value box makes a new text field for each edit, which is found as it takes the keyboard.
        void globalFocusChanged (juce::Component* focused) override
        {
            if (auto* field = dynamic_cast<juce::TextEditor*> (focused); field != nullptr && dialog.isParentOf (field))
                listenTo (*field);
        }

        void listenTo (juce::TextEditor& field)
        {
            field.addKeyListener (this);
            fields.removeIf ([] (const auto& known) { return known == nullptr; });
            fields.addIfNotAlreadyThere (&field);
        }

        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override
        {
            if (key != juce::KeyPress::escapeKey)
                return false;

            // Closing takes the keyboard from the field, which a value box reads as confirming its text.
            if (auto* label = dynamic_cast<juce::Label*> (origin->getParentComponent());
                label != nullptr && label->getCurrentTextEditor() == origin)
                label->hideEditor (true);

            return dialog.escapeKeyPressed();
        }

        void componentBeingDeleted (juce::Component&) override
        {
            juce::Desktop::getInstance().removeFocusChangeListener (this);
            dialog.removeComponentListener (this);

            for (auto& field : fields)
                if (field != nullptr)
                    field->removeKeyListener (this);

            delete this;
        }

        juce::DialogWindow& dialog;
        juce::Array<juce::Component::SafePointer<juce::TextEditor>> fields;
    };
}

void closeOnEscapeFromTextFields (juce::DialogWindow& dialog)
{
    new EscapeFromTextFields (dialog);
}

} // namespace korvalin
