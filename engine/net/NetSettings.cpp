#include "net/NetSettings.h"

#include "base/FileName.h"
#include "base/Log.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace netSettingsDetail {

std::mutex& settingsLock()
{
    static std::mutex lock;
    return lock;
}

NetSettings& currentSettings()
{
    static NetSettings settings = NetSettings::defaults();
    return settings;
}

struct SettingKey
{
    const char* key;
    std::string NetSettings::*field;
};

// clang-format off
const SettingKey settingKeys[] = {
    {"account_base_url",          &NetSettings::accountBaseUrl},
    {"client_id",                 &NetSettings::clientId},
    {"client_secret",             &NetSettings::clientSecret},
    {"render_cloud_base_url",     &NetSettings::renderCloudBaseUrl},
    {"ca_bundle",                 &NetSettings::caBundle},
    {"client_certificate_bundle", &NetSettings::clientCertificateBundle},
    {"login_certificate",         &NetSettings::loginCertificate},
    {"login_key",                 &NetSettings::loginKey},
    {"login_ca",                  &NetSettings::loginCa},
    {"login_tls_folder",          &NetSettings::loginTlsFolder},
};
// clang-format on

void applyLine(NetSettings& settings, const juce::String& rawLine)
{
    const juce::String line = rawLine.trim();
    if (line.isEmpty() || line.startsWithChar('#'))
        return;
    const int split = line.indexOfAnyOf(" \t");
    const juce::String key = split < 0 ? line : line.substring(0, split);
    const juce::String value = split < 0 ? juce::String() : line.substring(split).trim();
    for (const SettingKey& entry : settingKeys)
    {
        if (key == entry.key)
        {
            settings.*entry.field = value.toStdString();
            return;
        }
    }
    // The value may be a secret: only the key is named.
    Log::error("Unknown network setting '%s' in %s", key.toRawUTF8(), netSettingsFileName);
}

} // namespace netSettingsDetail

NetSettings NetSettings::defaults()
{
    NetSettings settings;
    const juce::File appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    settings.loginTlsFolder = appData.getChildFile("Zizuza").getChildFile("login_tls").getFullPathName().toStdString();
    return settings;
}

NetSettings netSettings()
{
    std::lock_guard<std::mutex> guard(netSettingsDetail::settingsLock());
    return netSettingsDetail::currentSettings();
}

void setNetSettings(const NetSettings& settings)
{
    std::lock_guard<std::mutex> guard(netSettingsDetail::settingsLock());
    netSettingsDetail::currentSettings() = settings;
}

bool loadNetSettingsFile(const juce::File& file)
{
    NetSettings settings = NetSettings::defaults();
    bool readable = true;
    if (file.exists())
    {
        juce::StringArray lines;
        juce::FileInputStream stream(file);
        if (stream.openedOk())
        {
            lines.addLines(stream.readEntireStreamAsString());
            for (const juce::String& line : lines)
                netSettingsDetail::applyLine(settings, line);
        }
        else
        {
            Log::error("Network settings file %s could not be read", file.getFullPathName().toRawUTF8());
            readable = false;
        }
    }
    setNetSettings(settings);
    return readable;
}

bool loadNetSettings(const FileName& libraryFolder)
{
    if (!libraryFolder.isAbsolute())
    {
        setNetSettings(NetSettings::defaults());
        return true;
    }
    return loadNetSettingsFile(FileName(libraryFolder, FileName(netSettingsFileName)).toJuceFile());
}
