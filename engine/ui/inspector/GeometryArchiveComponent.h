#pragma once
// The editor of geometry archive graphs (an Alembic archive held as a graph): a button that
// loads another archive file (one undo step, which restores the file and package names), one
// that edits the archive's import settings (the archive imports again when they were
// confirmed), and the archive file's name ("-" without one).

#include <memory>

#include "ui/inspector/ItemSubComponent.h"

class NodeGraph;

class GeometryArchiveComponent : public ItemSubComponent, public juce::Button::Listener
{
public:
    explicit GeometryArchiveComponent(NodeGraph* archive);
    ~GeometryArchiveComponent() override;

    void resized() override;
    int getPreferredHeight() const override { return 18; }
    void itemChanged(const ChangeEvent& event) override;
    void buttonClicked(juce::Button* button) override;

    juce::Label& fileLabel() const { return *file; }
    MiniIconButton& loadButton() const { return *load; }
    MiniIconButton& editButton() const { return *edit; }

private:
    std::unique_ptr<juce::Label> file;
    std::unique_ptr<MiniIconButton> load;
    std::unique_ptr<MiniIconButton> edit;
};
