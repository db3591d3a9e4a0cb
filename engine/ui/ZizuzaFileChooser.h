#pragma once
// The toolkit's file chooser, native or the toolkit's own as the local application preference
// "use native file dialog" says. The application's file dialogs, preferences, the log window,
// project and script code open their choosers through it.

#include <juce_gui_basics/juce_gui_basics.h>

class ZizuzaFileChooser : public juce::FileChooser
{
public:
    ZizuzaFileChooser(const juce::String& title, const juce::File& initialFileOrDirectory,
                      const juce::String& filePatterns);
    virtual ~ZizuzaFileChooser() = default;

    // The preference; true (the system's dialog) while no preferences node holds it.
    static bool useNativeFileDialog();
};
