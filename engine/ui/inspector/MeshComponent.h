#pragma once
// The editor of mesh nodes: buttons that load another geometry file (one undo step, which
// restores the file and package names), reload the file (no undo step) and edit the file's
// import settings (the mesh reloads only when a setting changed); the file's name (with the
// mesh id inside the file) and the polygon count ("-" for either that the node lacks).

#include <memory>

#include "ui/inspector/ItemSubComponent.h"

class Node;

class MeshComponent : public ItemSubComponent, public juce::Button::Listener
{
public:
    explicit MeshComponent(Node* node);
    ~MeshComponent() override;

    void resized() override;
    int getPreferredHeight() const override { return 36; }
    void itemChanged(const ChangeEvent& event) override;
    void buttonClicked(juce::Button* button) override;

    juce::Label& fileLabel() const { return *file; }
    juce::Label& polygonLabel() const { return *polygons; }
    MiniIconButton& loadButton() const { return *load; }
    MiniIconButton& reloadButton() const { return *reload; }
    MiniIconButton& editButton() const { return *edit; }

private:
    std::unique_ptr<juce::Label> polygons;
    std::unique_ptr<juce::Label> file;
    std::unique_ptr<MiniIconButton> load;
    std::unique_ptr<MiniIconButton> reload;
    std::unique_ptr<MiniIconButton> edit;

    void editImportSettings();
};
