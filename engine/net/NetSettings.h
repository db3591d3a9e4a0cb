#pragma once
// The settings of the network layer: where the account and render-cloud services live, the
// client's OAuth identity, and the TLS material of the client and of the local login server.
// Read once at library start from "zizuza_net_settings.txt" beside the library ("key value"
// lines); tests and hosts may set them in code instead. Nothing here is ever logged: the
// client secret is a secret.

#include <string>

namespace juce { class File; }
class FileName;

struct NetSettings
{
    std::string accountBaseUrl;     // HTTPS root of the account service, no trailing "/"
    std::string clientId;           // OAuth client identifier issued to this application
    std::string clientSecret;       // OAuth client secret
    std::string renderCloudBaseUrl; // HTTPS root of the render-cloud service
    std::string caBundle;           // PEM file of trusted CAs; empty: the system store
    std::string clientCertificateBundle; // PKCS#12 file the client presents; empty: none
    // The login server's certificate chain, key and optional CA file; when the certificate or
    // the key is empty, a pair generated on first use in loginTlsFolder serves instead.
    std::string loginCertificate;
    std::string loginKey;
    std::string loginCa;
    std::string loginTlsFolder;

    // Defaults: no services, no client certificate, the system CA store, and the generated
    // login pair under the user's application data.
    static NetSettings defaults();
};

constexpr const char* netSettingsFileName = "zizuza_net_settings.txt";

// The current settings (a copy: they may be replaced at any time).
NetSettings netSettings();
void setNetSettings(const NetSettings& settings);

// Replaces the settings with the defaults overlaid by the file's "key value" lines (a key,
// white space, the rest of the line as value; empty lines and lines starting with "#" are
// skipped; unknown keys are reported by name only). A missing file leaves the defaults.
// Returns false only when an existing file could not be read.
bool loadNetSettingsFile(const juce::File& file);

// What the application start calls: reads netSettingsFileName from the library's folder.
bool loadNetSettings(const FileName& libraryFolder);
