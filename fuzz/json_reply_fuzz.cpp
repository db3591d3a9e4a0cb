// The JSON replies of the render cloud and the account service: the asset lookup, the scene
// creation, the token and the user reply, each read through the bounded parser.
#include "FuzzSupport.h"
#include "net/JsonRequest.h"
#include "net/PeerJson.h"
#include "net/RenderCloudClient.h"
#include "net/RenderCloudLoginServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string body = fuzzSupport::text(bytes, size);
    const AssetLookupReply lookup = AssetLookupReply::parse(body);
    isHttpsAddress(lookup.uploadAddress);
    isRenderCloudOrigin(lookup.completionAddress);
    if (juce::DynamicObject* headers = lookup.uploadHeaders.getDynamicObject())
        for (const juce::NamedValueSet::NamedValue& entry : headers->getProperties())
            isValidHeader(entry.name.toString().toStdString(), entry.value.toString().toStdString());
    SceneReply::parse(body);
    const TokenReply token = TokenReply::parse(body);
    token.expiration();
    userNameOf(body);
    return 0;
}
