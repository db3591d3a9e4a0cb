/*
 * SetUrl keeps the address twice, as the text HostFields shows and as the gadget's GeData value,
 * and records each call, even with an unchanged address.
 */
#include "HtmlViewerCustomGui.h"

#include "HostState.h"

void HtmlViewerCustomGui::SetUrl(const String& url, Int32 encoding)
{
    url_ = url;
    value = GeData(url);
    HostState::get().record("HtmlViewer::SetUrl", {encoding}, url.GetStdString());
}

void HtmlViewerCustomGui::SetUrlCallback(HtmlViewerUrlCallback callback, void* userdata)
{
    callback_ = callback;
    userdata_ = userdata;
}

std::vector<std::pair<String, String>> HtmlViewerCustomGui::HostFields() const
{
    return {{String("Address"), url_}};
}
