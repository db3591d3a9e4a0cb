#include "net/NetSettings.h"

#include "base/FileName.h"
#include "net/NetTestSupport.h"

#include <gtest/gtest.h>

TEST(NetSettings, FileLinesSetEveryKeyAndUnknownKeysAreNamedWithoutTheirValue)
{
    netTest::SettingsGuard restore;
    netTest::ScratchFolder scratch;
    const juce::File file(scratch.path(netSettingsFileName));
    file.replaceWithText("# the account service\n"
                         "account_base_url https://accounts.example:8443\n"
                         "client_id   0123abcd\n"
                         "client_secret\tsecret value with blanks  \n"
                         "\n"
                         "render_cloud_base_url https://cloud.example\n"
                         "ca_bundle /etc/ca.pem\n"
                         "client_certificate_bundle /etc/client.p12\n"
                         "login_certificate /etc/login.crt\n"
                         "login_key /etc/login.key\n"
                         "login_ca /etc/login-ca.crt\n"
                         "login_tls_folder /var/lib/zizuza/tls\n"
                         "client_sekret leaked-value\n");
    netTest::LogCapture log;
    ASSERT_TRUE(loadNetSettings(FileName(scratch.folder().getFullPathName().toStdString())));
    const NetSettings settings = netSettings();
    EXPECT_EQ(settings.accountBaseUrl, "https://accounts.example:8443");
    EXPECT_EQ(settings.clientId, "0123abcd");
    EXPECT_EQ(settings.clientSecret, "secret value with blanks");
    EXPECT_EQ(settings.renderCloudBaseUrl, "https://cloud.example");
    EXPECT_EQ(settings.caBundle, "/etc/ca.pem");
    EXPECT_EQ(settings.clientCertificateBundle, "/etc/client.p12");
    EXPECT_EQ(settings.loginCertificate, "/etc/login.crt");
    EXPECT_EQ(settings.loginKey, "/etc/login.key");
    EXPECT_EQ(settings.loginCa, "/etc/login-ca.crt");
    EXPECT_EQ(settings.loginTlsFolder, "/var/lib/zizuza/tls");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.all().find("client_sekret"), std::string::npos);
    EXPECT_EQ(log.all().find("leaked-value"), std::string::npos);
}

TEST(NetSettings, MissingFileGivesDefaultsAndCodeMaySetThem)
{
    netTest::SettingsGuard restore;
    netTest::ScratchFolder scratch;
    NetSettings changed = NetSettings::defaults();
    changed.clientId = "set in code";
    setNetSettings(changed);
    EXPECT_EQ(netSettings().clientId, "set in code");

    EXPECT_TRUE(loadNetSettingsFile(juce::File(scratch.path("absent.txt"))));
    const NetSettings settings = netSettings();
    EXPECT_EQ(settings.clientId, "");
    EXPECT_EQ(settings.caBundle, "");
    EXPECT_EQ(settings.clientCertificateBundle, "");
    // The generated login identity lives under the user's application data by default.
    const juce::String appData =
        juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getFullPathName();
    EXPECT_TRUE(juce::String(settings.loginTlsFolder).startsWith(appData)) << settings.loginTlsFolder;
}
