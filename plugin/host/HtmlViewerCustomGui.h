// The HTML viewer custom GUI (200000114). The host renders no pages: the viewer is a placeholder
// that shows the address it was given, and keeps the URL callback a plug-in registers (stand-in
// choice: the host never calls it, since no page is loaded that could be clicked).
#pragma once

#include "GeDialog.h"

using HtmlViewerUrlCallback = void (*)(void* userdata, const String& url, Int32 encoding, void* data);

class HtmlViewerCustomGui : public BaseCustomGui
{
public:
    // The encoding is recorded with the address ("HtmlViewer::SetUrl").
    void SetUrl(const String& url, Int32 encoding = 0);
    String GetUrl() const { return url_; }
    void SetUrlCallback(HtmlViewerUrlCallback callback, void* userdata);

    std::vector<std::pair<String, String>> HostFields() const override;
    String HostTitle() const override { return String("HTML viewer"); }
    HtmlViewerUrlCallback HostCallback() const { return callback_; }

private:
    String url_;
    HtmlViewerUrlCallback callback_ = nullptr;
    void* userdata_ = nullptr;
};
