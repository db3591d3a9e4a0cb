#pragma once
// The two kinds of the embedded server: over a plain TCP socket, and over TLS with a server
// certificate chain, its key and optional trusted CAs (clients are not asked for
// certificates). They differ in how a connection is accepted.

#include "net/BaseHttpServer.h"

#include <boost/asio/ssl/context.hpp>

template <class Socket>
class HttpServerT;

template <>
class HttpServerT<PlainSocket> : public BaseHttpServer<PlainSocket>
{
public:
    HttpServerT(const boost::asio::ip::address_v4& address, unsigned short port, std::size_t numThreads,
                Duration timeoutRequest, Duration timeoutContent);
    void accept() override;
};

template <>
class HttpServerT<TlsSocket> : public BaseHttpServer<TlsSocket>
{
public:
    // Throws boost::system::system_error; for the TLS files its text begins with
    // "use_certificate_chain_file", "use_private_key_file" or "load_verify_file".
    HttpServerT(const std::string& certificateChainFile, const std::string& privateKeyFile,
                const std::string& verifyFile, const boost::asio::ip::address_v4& address, unsigned short port,
                std::size_t numThreads, Duration timeoutRequest, Duration timeoutContent);
    void accept() override;

private:
    boost::asio::ssl::context tlsContext;
};

using HttpServer = HttpServerT<PlainSocket>;
using HttpsServer = HttpServerT<TlsSocket>;
