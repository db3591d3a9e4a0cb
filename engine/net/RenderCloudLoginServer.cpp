/*
 * Runs one browser login over TLS on the loopback address. loginUrl() must come first, because it
 * files the token that the "/login" handler looks for and uses up. The handler then trades the
 * code for tokens and a user name and publishes the result through the caller's shared pointer.
 * Whatever the outcome, an answer to "/login" also ends accepting, while other GET requests leave
 * the server waiting.
 */
#include "net/RenderCloudLoginServer.h"

#include "base/Utf8Text.h"
#include "net/JsonRequest.h"
#include "net/LoginCertificate.h"
#include "net/NetSettings.h"
#include "net/OAuthCredentials.h"
#include "net/PeerJson.h"
#include "net/VexoOAuthClient.h"

#include <juce_core/juce_core.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <sys/random.h>

namespace loginServerDetail {

constexpr auto timeoutRequest = std::chrono::seconds(5);
constexpr auto timeoutContent = std::chrono::seconds(300);

// Throws instead of returning false because it runs in the constructor's initialiser list, where
// the base class already needs the files.
LoginTlsFiles requireTlsFiles()
{
    LoginTlsFiles files;
    if (!loginTlsFiles(files))
        throw std::runtime_error("login TLS identity unavailable");
    return files;
}

// getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
// carries on from the bytes already filled. After false the buffer may be only partly filled and
// must not be used.
bool secureRandomBytes(unsigned char* bytes, std::size_t count)
{
    std::size_t filled = 0;
    while (filled < count)
    {
        const ssize_t got = ::getrandom(bytes + filled, count - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += std::size_t(got);
    }
    return true;
}

} // namespace loginServerDetail

std::string userNameOf(const std::string& body)
{
    const juce::var json = parsePeerJson(body);
    // Null for a body that could not be parsed and for JSON that is not an object, such as an
    // array; both end as an empty name.
    const juce::DynamicObject* object = json.getDynamicObject();
    return object != nullptr && object->hasProperty("username")
               ? object->getProperty("username").toString().toStdString()
               : std::string();
}

std::string makeCsrfToken()
{
    unsigned char seed[16];
    if (!loginServerDetail::secureRandomBytes(seed, sizeof seed))
        throw std::runtime_error("no secure random source");
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(seed, sizeof seed, digest);
    static const char hex[] = "0123456789abcdef";
    std::string token;
    // Each byte gives two digits, the high half first: 0x4f becomes "4f", so 32 bytes make 64
    // characters.
    for (const unsigned char byte : digest)
    {
        token += hex[byte >> 4];
        token += hex[byte & 0xf];
    }
    return token;
}

RenderCloudLoginServer::RenderCloudLoginServer(unsigned short port, std::shared_ptr<OAuthCredentials>& credentialsHolder,
                                               const std::string& clientKey)
    : RenderCloudLoginServer(loginServerDetail::requireTlsFiles(), port, credentialsHolder, clientKey)
{
}

// Keeps the address of the caller's pointer and not a copy, so that pointer must outlive the
// server.
RenderCloudLoginServer::RenderCloudLoginServer(const LoginTlsFiles& files, unsigned short port,
                                               std::shared_ptr<OAuthCredentials>& credentialsHolder,
                                               const std::string& clientKey)
    : HttpServerT<TlsSocket>(files.certificate, files.key, files.ca, boost::asio::ip::address_v4::loopback(), port, 1,
                             loginServerDetail::timeoutRequest, loginServerDetail::timeoutContent),
      credentialsHolder(&credentialsHolder), clientKey(clientKey)
{
    setMaxContentLength(maxRequestBody);
    // Emptied before any login, so a failed one cannot leave older credentials behind. The atomic
    // store lets other threads watch the holder with atomic_load; "this->" is needed because the
    // parameter hides the member.
    std::atomic_store(this->credentialsHolder, std::shared_ptr<OAuthCredentials>());
    defaultResource["GET"] = &RenderCloudLoginServer::notFound;
    resource["/login"]["GET"] = [this](Response& response, std::shared_ptr<Request> request) {
        handleRequest(response, std::move(request));
    };
}

RenderCloudLoginServer::~RenderCloudLoginServer() = default;

std::string RenderCloudLoginServer::loginUrl()
{
    const std::string token = makeCsrfToken();
    {
        // The token is filed before the address is handed out, so a callback cannot arrive ahead
        // of it.
        std::lock_guard<std::mutex> guard(tokensMutex);
        csrfTokens.push_back(token);
    }
    const NetSettings settings = netSettings();
    return settings.accountBaseUrl + "/local_authentication?port=" + std::to_string(port()) + "&csrf=" + token +
           "&client_id=" + settings.clientId + "&scope=nim+public";
}

bool RenderCloudLoginServer::takeCsrfToken(const std::string& token)
{
    std::lock_guard<std::mutex> guard(tokensMutex);
    const auto found = std::find(csrfTokens.begin(), csrfTokens.end(), token);
    // A request without the csrf parameter arrives here as an empty token and is refused.
    if (token.empty() || found == csrfTokens.end())
        return false;
    csrfTokens.erase(found); // each token is accepted once
    return true;
}

void RenderCloudLoginServer::handleRequest(Response& response, std::shared_ptr<Request> request)
{
    // The request holds only path and query; a scheme and host are put in front so that juce::URL
    // can split and decode the parameters.
    const juce::URL address("https://127.0.0.1" + utf8ToJuceString(request->path.c_str()));
    const juce::StringArray& names = address.getParameterNames();
    const auto parameter = [&](const char* name) {
        const int index = names.indexOf(name);
        return index < 0 ? std::string() : address.getParameterValues()[index].toStdString();
    };
    // Checked before anything else, so a request with an unknown token causes no traffic to the
    // account service. The token is used up here even if the exchange fails later.
    if (!takeCsrfToken(parameter("csrf")))
    {
        sendResponse(response, 400, "Bad Request");
        return;
    }
    // The account service reports a refused login this way. The callback itself is valid, so it
    // gets 200, but the holder stays empty.
    if (names.contains("error"))
    {
        sendResponse(response, 200, "OK");
        return;
    }
    std::shared_ptr<OAuthCredentials> credentials = exchangeCode(parameter("code"));
    if (credentials == nullptr)
    {
        sendResponse(response, 400, "Bad Request");
        return;
    }
    // Stored before the answer goes out, so whoever sees the 200 already finds the credentials.
    std::atomic_store(credentialsHolder, std::move(credentials));
    sendResponse(response, 200, "OK");
}

std::shared_ptr<OAuthCredentials> RenderCloudLoginServer::exchangeCode(const std::string& code)
{
    const std::shared_ptr<VexoOAuthClient> client = VexoOAuthClient::fromSettings();
    const JsonRequest tokenRequest(client->tokenUrl(code), true);
    if (tokenRequest.status() != OK)
        return nullptr;
    const TokenReply tokens = TokenReply::parse(tokenRequest.replyBody());
    // A reply with status 200 can still lack a token, and the user request below depends on one.
    if (tokens.accessToken.empty())
        return nullptr;
    const JsonRequest userRequest(client->userInfoUrl(tokens.accessToken), false);
    if (userRequest.status() != OK)
        return nullptr;
    const std::string user = userNameOf(userRequest.replyBody());
    if (user.empty())
        return nullptr;
    // Reached only when both exchanges succeeded, so no half-filled credentials are ever returned.
    return OAuthCredentials::create(client->baseUrl, tokens.accessToken, user, tokens.refreshToken,
                                    tokens.expiration(), clientKey, refreshMargin);
}

void RenderCloudLoginServer::sendResponse(Response& response, unsigned statusCode, const std::string& reason)
{
    // Comes before the answer is written, so no further request is taken once the browser has its
    // reply.
    stopAccepting();
    response << "HTTP/1.1 " << std::to_string(statusCode) << " " << reason << "\r\nContent-Length: 0"
             << "\r\nConnection: close"
             << "\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
}

// Does not end accepting: a browser asking for "/favicon.ico" first must not use up the login.
void RenderCloudLoginServer::notFound(Response& response, std::shared_ptr<Request>)
{
    response << "HTTP/1.1 404 Not Found \r\n\r\n";
}
