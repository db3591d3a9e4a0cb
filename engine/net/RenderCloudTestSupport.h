#pragma once
// The fake render cloud of testdata/fake_render_cloud.py on 127.0.0.1, with the settings that
// point the client at it and trust its certificate. Included by tests only.

#include "net/NetTestSupport.h"
#include "base/TestPatience.h"

#include <ctime>
#include <string>
#include <vector>

namespace renderCloudTest {

inline const std::string accessToken = "token-for-the-cloud";

class FakeRenderCloud
{
public:
    // Each cloud of one scratch folder needs its own name.
    FakeRenderCloud(const netTest::ScratchFolder& scratch, const netTest::TestPki& pki,
                    const std::string& name = "cloud")
        : mPortFile(scratch.path(name + ".port")), mLog(scratch.path(name + ".log")),
          mBehaviour(scratch.path(name + ".behaviour.json")),
          mProcess({netTest::python, netTest::testdata("fake_render_cloud.py"), "--port-file", mPortFile, "--log", mLog,
                    "--cert", pki.certificate("server"), "--key", pki.key("server"), "--behaviour", mBehaviour,
                    "--token", accessToken},
                   scratch.path(name + ".stderr")),
          mPort(netTest::portOf(mProcess, mPortFile))
    {
    }

    int port() const { return mPort; }
    std::string url(const std::string& host = "127.0.0.1") const
    {
        return "https://" + host + ":" + std::to_string(mPort);
    }

    void setBehaviour(const juce::String& json) const
    {
        const juce::File part(mBehaviour + ".part");
        part.replaceWithText(json);
        part.moveFileTo(juce::File(mBehaviour));
    }

    std::vector<juce::var> requests(const std::string& route = "") const
    {
        juce::StringArray lines;
        lines.addLines(juce::File(mLog).loadFileAsString());
        lines.removeEmptyStrings();
        std::vector<juce::var> parsed;
        for (const juce::String& line : lines)
        {
            juce::var request = juce::JSON::parse(line);
            if (route.empty() || request["route"].toString().toStdString() == route)
                parsed.push_back(request);
        }
        return parsed;
    }

    // Every problem the cloud found in what it received, one per line.
    std::string problems() const
    {
        std::string text;
        for (const juce::var& request : requests())
            if (const juce::Array<juce::var>* list = request["problems"].getArray())
                for (const juce::var& problem : *list)
                    text += request["route"].toString().toStdString() + ": " + problem.toString().toStdString() + "\n";
        return text;
    }

private:
    std::string mPortFile;
    std::string mLog;
    std::string mBehaviour;
    netTest::ChildProcess mProcess;
    int mPort = 0;
};

// The account service's replies to a login of "alice" that gives the access token.
inline juce::String aliceLoginReplies(const std::string& token = accessToken)
{
    const juce::String createdAt(int64_t(std::time(nullptr)));
    return "{\"/oauth/token\": {\"status\": 200, \"body\": {\"access_token\": \"" + juce::String(token) +
           "\", \"expires_in\": 7200, \"created_at\": " + createdAt +
           "}}, \"/api/v1/user.json\": {\"status\": 200, \"body\": {\"username\": \"alice\"}}}";
}

// What the login page does once the user has logged in: call back "/login" with the code.
inline std::vector<std::string> loginCallback(const std::string& csrf)
{
    return {"send:GET /login?csrf=" + csrf + "&code=c0de HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\n\\r\\n", "reply"};
}

// The fake cloud and settings that use it as the render-cloud service.
class RenderCloudTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pki.ok);
        ASSERT_NE(cloud.port(), 0);
        NetSettings settings = NetSettings::defaults();
        settings.caBundle = pki.certificate("ca");
        settings.renderCloudBaseUrl = cloud.url();
        setNetSettings(settings);
    }

    netTest::SettingsGuard restore;
    netTest::ScratchFolder scratch;
    netTest::TestPki pki {scratch};
    FakeRenderCloud cloud {scratch, pki};
};

} // namespace renderCloudTest
