#pragma once
// The system's general pasteboard as the clipboard sees it: item 0 with data under named
// flavours. Whatever another application copies replaces the contents. The process uses one
// general pasteboard; the application start installs the toolkit's text clipboard (tests install
// their own).

#include <memory>
#include <string>

class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    // Drops the contents; false when the pasteboard refused.
    virtual bool clear() = 0;
    // Puts the bytes under the flavour on item 0; false when the pasteboard refused.
    virtual bool put(const std::string& flavour, const std::string& bytes) = 0;
    // The bytes of the flavour on item 0; false when item 0 has none.
    virtual bool read(const std::string& flavour, std::string& bytes) const = 0;
    // What a copy of text in another application does to the pasteboard.
    virtual void copyText(const std::string& text) = 0;
};

// Keeps the contents in the process: for headless runs and tests.
class InProcessPasteboard : public Pasteboard
{
public:
    bool clear() override;
    bool put(const std::string& flavour, const std::string& bytes) override;
    bool read(const std::string& flavour, std::string& bytes) const override;
    void copyText(const std::string& text) override;

private:
    std::string itemFlavour;
    std::string itemBytes;
};

// The toolkit's text clipboard, shared with the other applications of the display. It carries
// text only, so flavoured data travels as a marked text line ("flavour:" and the bytes in hex);
// any other text on the clipboard holds no flavour. A copy or paste opens no display of its own:
// while the toolkit is not connected to one (no window was asked for, or the display went away),
// the contents stay in the process.
class ToolkitTextPasteboard : public Pasteboard
{
public:
    bool clear() override;
    bool put(const std::string& flavour, const std::string& bytes) override;
    bool read(const std::string& flavour, std::string& bytes) const override;
    void copyText(const std::string& text) override;

    // The text that stands for the flavoured bytes, and back; false for text of another kind.
    static std::string encode(const std::string& flavour, const std::string& bytes);
    static bool decode(const std::string& text, const std::string& flavour, std::string& bytes);

private:
    InProcessPasteboard withoutDisplay;
};

// The general pasteboard; an in-process one until another is installed.
Pasteboard& generalPasteboard();
// Replaces the general pasteboard (null installs a fresh in-process one).
void setGeneralPasteboard(std::unique_ptr<Pasteboard> pasteboard);
// The toolkit's text clipboard once the toolkit's GUI layer is initialised, else an in-process
// pasteboard.
std::unique_ptr<Pasteboard> createSystemPasteboard();
