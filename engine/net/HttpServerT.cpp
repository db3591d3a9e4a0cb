#include "net/HttpServerT.h"

HttpServerT<PlainSocket>::HttpServerT(const boost::asio::ip::address_v4& address, unsigned short port,
                                      std::size_t numThreads, Duration timeoutRequest, Duration timeoutContent)
    : BaseHttpServer<PlainSocket>(address, port, numThreads, timeoutRequest, timeoutContent)
{
}

void HttpServerT<PlainSocket>::accept()
{
    auto connection = std::make_shared<Connection>(ioService);
    acceptor.async_accept(connection->socket,
                          [this, connection](const boost::system::error_code& error) { handleAccepted(connection, error); });
}

HttpServerT<TlsSocket>::HttpServerT(const std::string& certificateChainFile, const std::string& privateKeyFile,
                                    const std::string& verifyFile, const boost::asio::ip::address_v4& address,
                                    unsigned short port, std::size_t numThreads, Duration timeoutRequest,
                                    Duration timeoutContent)
    : BaseHttpServer<TlsSocket>(address, port, numThreads, timeoutRequest, timeoutContent),
      tlsContext(boost::asio::ssl::context::sslv23)
{
    tlsContext.set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2 |
                           boost::asio::ssl::context::no_sslv3);
    tlsContext.use_certificate_chain_file(certificateChainFile);
    tlsContext.use_private_key_file(privateKeyFile, boost::asio::ssl::context::pem);
    if (!verifyFile.empty())
        tlsContext.load_verify_file(verifyFile);
}

void HttpServerT<TlsSocket>::accept()
{
    auto connection = std::make_shared<Connection>(ioService, tlsContext);
    acceptor.async_accept(connection->socket.lowest_layer(),
                          [this, connection](const boost::system::error_code& error) { handleAccepted(connection, error); });
}
