#pragma once
// The local HTTPS server that completes the browser login: it issues the address of the
// account service's local-authentication page with a fresh anti-forgery token, serves
// "/login" once on 127.0.0.1, exchanges the code for tokens and the user name and stores new
// credentials in the holder it was given. Any other GET gets a bare 404 and the server goes
// on. Runs in the thread that calls start().

#include "net/HttpServerT.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class OAuthCredentials;
struct LoginTlsFiles;

class RenderCloudLoginServer : public HttpServerT<TlsSocket>
{
public:
    static constexpr std::size_t maxRequestBody = 64 * 1024;
    static constexpr int64_t refreshMargin = 300;

    // Empties the holder. Throws std::exception (boost::system::system_error or
    // std::runtime_error) when the TLS identity or the listening socket cannot be set up.
    RenderCloudLoginServer(unsigned short port, std::shared_ptr<OAuthCredentials>& credentialsHolder,
                           const std::string& clientKey);
    ~RenderCloudLoginServer() override;

    // Issues a new anti-forgery token and returns the browser address that carries it.
    std::string loginUrl();

    void handleRequest(Response& response, std::shared_ptr<Request> request);
    void sendResponse(Response& response, unsigned statusCode, const std::string& reason);
    static void notFound(Response& response, std::shared_ptr<Request> request);

private:
    RenderCloudLoginServer(const LoginTlsFiles& files, unsigned short port,
                           std::shared_ptr<OAuthCredentials>& credentialsHolder, const std::string& clientKey);
    bool takeCsrfToken(const std::string& token);
    // Both exchanges with the account service; null when one fails.
    std::shared_ptr<OAuthCredentials> exchangeCode(const std::string& code);

    std::shared_ptr<OAuthCredentials>* credentialsHolder;
    std::vector<std::string> csrfTokens;
    std::mutex tokensMutex;
    std::string clientKey;
};

// 64 lower-case hex digits: the SHA-256 of 16 bytes from the system's secure random source.
std::string makeCsrfToken();
// The "username" of the account service's user reply; empty when it names none.
std::string userNameOf(const std::string& body);
