#include "net/CurlClient.h"

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "net/NetSettings.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <mutex>

// The objects parsed from the client certificate bundle; the CA chain is kept but not used.
struct ClientCertificate
{
    PKCS12* bundle = nullptr;
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;

    ~ClientCertificate()
    {
        if (chain != nullptr)
            sk_X509_pop_free(chain, X509_free);
        X509_free(certificate);
        EVP_PKEY_free(key);
        PKCS12_free(bundle);
    }
};

namespace curlClientDetail {

// libcurl's and OpenSSL's process-wide set-up must not run in parallel.
std::mutex openSslInitLock;

constexpr const char* connectFailedMessage = "could not connect to server";
constexpr const char* replyTooLargeMessage = "reply too large";

// What the log says of a transfer that libcurl ended with an error. Until the request went out it
// is the connection that failed; once it was sent, the line says how the reply failed (libcurl's
// own words for it), with the HTTP code when the reply's status line arrived.
std::string transferFailure(CURL* easy, CURLcode result, const char* errorBuffer, const CurlRequest& request)
{
    if (request.replyTooLarge())
        return replyTooLargeMessage;
    long code = 0;
    long requestBytes = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
    if (code <= 0 && requestBytes <= 0)
        return connectFailedMessage;
    const std::string detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
    if (code > 0)
        return "reply broken off after HTTP " + std::to_string(code) + ": " + detail;
    return "no readable reply from server: " + detail;
}

struct ProgressForward
{
    CurlProgressFunction function;
    void* data;
};

int progressCallback(void* data, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                     curl_off_t uploadNow)
{
    const ProgressForward* forward = static_cast<const ProgressForward*>(data);
    return forward->function(forward->data, double(downloadTotal), double(downloadNow), double(uploadTotal),
                             double(uploadNow));
}

// Parses the PKCS#12 bundle the settings name; null with the failing step's line logged.
std::unique_ptr<ClientCertificate> loadClientCertificate(const std::string& bundlePath)
{
    juce::MemoryBlock bytes;
    const juce::File file(utf8ToJuceString(bundlePath.c_str()));
    BIO* stream = nullptr;
    if (file.existsAsFile() && file.loadFileAsData(bytes) && bytes.getSize() > 0)
        stream = BIO_new_mem_buf(bytes.getData(), int(bytes.getSize()));
    if (stream == nullptr)
    {
        Log::error("could not initialize OpenSSL (1)");
        return nullptr;
    }
    auto certificate = std::make_unique<ClientCertificate>();
    certificate->bundle = d2i_PKCS12_bio(stream, nullptr);
    if (certificate->bundle == nullptr)
    {
        Log::error("could not initialize OpenSSL (2)");
        BIO_free(stream);
        return nullptr;
    }
    if (PKCS12_parse(certificate->bundle, "", &certificate->key, &certificate->certificate, &certificate->chain) != 1 &&
        PKCS12_parse(certificate->bundle, nullptr, &certificate->key, &certificate->certificate,
                     &certificate->chain) != 1)
    {
        Log::error("could not initialize OpenSSL (3)");
        ERR_print_errors_fp(stderr);
        BIO_free(stream);
        return nullptr;
    }
    BIO_free(stream);
    return certificate;
}

extern "C" size_t curlReadCallback(char* buffer, size_t size, size_t count, void* data)
{
    return static_cast<CurlRequest*>(data)->readBody(buffer, size * count);
}

extern "C" size_t curlWriteCallback(char* buffer, size_t size, size_t count, void* data)
{
    // A short count makes libcurl end the transfer with a write error.
    return static_cast<CurlRequest*>(data)->appendReceived(buffer, size * count) ? size * count : 0;
}

struct DownloadTarget
{
    juce::MemoryBlock* block;
    bool tooLarge = false;
};

extern "C" size_t curlMemoryWriteCallback(char* buffer, size_t size, size_t count, void* data)
{
    DownloadTarget* target = static_cast<DownloadTarget*>(data);
    const size_t length = size * count;
    if (buffer == nullptr || target == nullptr || target->block == nullptr || length == 0)
        return 0;
    if (length > CurlRequest::maxReplyBytes - std::min(CurlRequest::maxReplyBytes, target->block->getSize()))
    {
        target->tooLarge = true;
        return 0;
    }
    target->block->append(buffer, length);
    return length;
}

extern "C" CURLcode curlSslContextCallback(CURL*, void* sslContext, void* data)
{
    const ClientCertificate* certificate = static_cast<const ClientCertificate*>(data);
    SSL_CTX* context = static_cast<SSL_CTX*>(sslContext);
    if (SSL_CTX_use_certificate(context, certificate->certificate) != 1 ||
        SSL_CTX_use_PrivateKey(context, certificate->key) != 1 || SSL_CTX_check_private_key(context) != 1)
        return CURLE_SSL_CERTPROBLEM;
    SSL_CTX_set_quiet_shutdown(context, 1);
    SSL_CTX_set_mode(context, SSL_MODE_AUTO_RETRY);
    return CURLE_OK;
}

// The options every transfer shares: TLS verification, the client certificate, no signals.
bool setCommonOptions(CURL* easy, const ClientCertificate* certificate, char* errorBuffer)
{
    const NetSettings settings = netSettings();
    bool ok = curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    if (!settings.caBundle.empty())
        ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caBundle.c_str()) == CURLE_OK;
    if (certificate != nullptr)
    {
        ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, curlSslContextCallback) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, certificate) == CURLE_OK;
    }
    return ok;
}

struct TransferLists
{
    curl_slist* headers = nullptr;
    curl_mime* form = nullptr;
    ~TransferLists()
    {
        curl_mime_free(form);
        curl_slist_free_all(headers);
    }
};

bool buildHeaderList(const CurlRequest& request, TransferLists& lists)
{
    for (const auto& [name, value] : request.headers())
    {
        curl_slist* grown = curl_slist_append(lists.headers, (name + ": " + value).c_str());
        if (grown == nullptr)
            return false;
        lists.headers = grown;
    }
    return true;
}

bool buildForm(CURL* easy, const CurlRequest& request, TransferLists& lists)
{
    lists.form = curl_mime_init(easy);
    if (lists.form == nullptr)
        return false;
    for (const auto& [name, value] : request.parameters())
    {
        curl_mimepart* part = curl_mime_addpart(lists.form);
        if (part == nullptr || curl_mime_name(part, name.c_str()) != CURLE_OK ||
            curl_mime_data(part, value.data(), value.size()) != CURLE_OK)
            return false;
    }
    for (const auto& [name, bytes] : request.fileParts())
    {
        curl_mimepart* part = curl_mime_addpart(lists.form);
        if (part == nullptr || curl_mime_name(part, name.c_str()) != CURLE_OK ||
            curl_mime_filename(part, name.c_str()) != CURLE_OK ||
            curl_mime_data(part, bytes.data(), bytes.size()) != CURLE_OK ||
            curl_mime_type(part, "application/octet-stream") != CURLE_OK)
            return false;
    }
    return true;
}

curl_off_t bodyLength(const CurlRequest& request)
{
    return request.body() != nullptr ? curl_off_t(request.body()->getTotalLength()) : 0;
}

} // namespace curlClientDetail

CurlClient::CurlClient()
{
    // A subclass's override cannot run from here: this is the base's own set-up.
    CurlClient::initialize();
}

CurlClient::~CurlClient()
{
    releaseHandle();
}

void CurlClient::initialize()
{
    const juce::ScopedLock guard(mLock);
    if (mEasy != nullptr)
        return;
    {
        std::lock_guard<std::mutex> initGuard(curlClientDetail::openSslInitLock);
        if (!mGlobalInitialised)
            mGlobalInitialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    }
    std::unique_ptr<ClientCertificate> certificate;
    const std::string bundlePath = netSettings().clientCertificateBundle;
    if (!bundlePath.empty())
    {
        certificate = curlClientDetail::loadClientCertificate(bundlePath);
        if (certificate == nullptr)
            return;
    }
    mEasy = curl_easy_init();
    if (mEasy == nullptr)
    {
        Log::error("could not initialize cURL");
        return;
    }
    mCertificate = std::move(certificate);
}

void CurlClient::prepareRequest(CurlRequest&) {}

void CurlClient::onResponseCode(int32_t) {}

void CurlClient::onTransferComplete() {}

void CurlClient::releaseHandle()
{
    const juce::ScopedLock guard(mLock);
    if (mEasy != nullptr)
    {
        curl_easy_cleanup(static_cast<CURL*>(mEasy));
        mEasy = nullptr;
    }
    if (mGlobalInitialised)
    {
        std::lock_guard<std::mutex> initGuard(curlClientDetail::openSslInitLock);
        curl_global_cleanup();
        mGlobalInitialised = false;
    }
    mCertificate.reset();
}

void CurlClient::shutdown()
{
    releaseHandle();
}

bool CurlClient::send(CurlRequest& request, CurlProgressFunction progress, void* progressData)
{
    using namespace curlClientDetail;
    const juce::ScopedLock guard(mLock);
    if (mEasy == nullptr)
    {
        request.setStatus(NOT_INITIALIZED, nullptr);
        return false;
    }
    CURL* easy = static_cast<CURL*>(mEasy);
    request.resetReply();
    prepareRequest(request);
    curl_easy_reset(easy);

    std::string url = serverUrl();
    TransferLists lists;
    if (!buildHeaderList(request, lists) ||
        (lists.headers != nullptr && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lists.headers) != CURLE_OK))
    {
        request.setStatus(NO_REPLY, "Could not setup request headers");
        return false;
    }

    bool ok = true;
    switch (request.method())
    {
    case POST:
        url += request.path();
        if (request.body() != nullptr)
        {
            ok = curl_easy_setopt(easy, CURLOPT_READFUNCTION, curlReadCallback) == CURLE_OK &&
                 curl_easy_setopt(easy, CURLOPT_READDATA, &request) == CURLE_OK &&
                 curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
                 curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, bodyLength(request)) == CURLE_OK;
        }
        else if (!buildForm(easy, request, lists) || curl_easy_setopt(easy, CURLOPT_MIMEPOST, lists.form) != CURLE_OK)
        {
            request.setStatus(NO_REPLY, "Could not setup send message");
            return false;
        }
        break;
    case PUT:
        url += request.path();
        ok = curl_easy_setopt(easy, CURLOPT_READFUNCTION, curlReadCallback) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_READDATA, &request) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, bodyLength(request)) == CURLE_OK;
        break;
    default:
        url += request.pathWithQuery();
        break;
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    ProgressForward forward {progress, progressData};
    ok = ok && curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, curlWriteCallback) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(std::min<uint64_t>(request.timeout(), LONG_MAX / 1000) * 1000)) ==
             CURLE_OK &&
         setCommonOptions(easy, mCertificate.get(), errorBuffer);
    if (ok && progress != nullptr)
    {
        ok = curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progressCallback) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &forward) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    }
    if (!ok)
    {
        request.setStatus(NO_REPLY, "Could not setup send message");
        return false;
    }

    const CURLcode result = curl_easy_perform(easy);
    if (result == CURLE_ABORTED_BY_CALLBACK)
    {
        request.setStatus(CANCELLED, nullptr);
        return false;
    }
    if (result != CURLE_OK)
    {
        request.setStatus(CONNECT_FAILED, transferFailure(easy, result, errorBuffer, request).c_str());
        return false;
    }
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    onTransferComplete();
    request.handleReply(int32_t(code));
    onResponseCode(int32_t(code));
    return request.status() == OK;
}

bool CurlClient::download(const char* path, long connectTimeoutSeconds, juce::MemoryBlock& out, int32_t& status)
{
    using namespace curlClientDetail;
    const juce::ScopedLock guard(mLock);
    out.reset();
    if (mEasy == nullptr)
    {
        status = NOT_INITIALIZED;
        return false;
    }
    CURL* easy = static_cast<CURL*>(mEasy);
    curl_easy_reset(easy);
    const std::string url = serverUrl() + (path != nullptr ? path : "");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    DownloadTarget target {&out};
    const bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
                    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, curlMemoryWriteCallback) == CURLE_OK &&
                    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &target) == CURLE_OK &&
                    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds) == CURLE_OK &&
                    setCommonOptions(easy, mCertificate.get(), errorBuffer);
    if (!ok || curl_easy_perform(easy) != CURLE_OK)
    {
        status = NO_REPLY;
        out.reset();
        return false;
    }
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    if (code < 400)
    {
        onTransferComplete();
        status = OK;
    }
    else
    {
        out.reset();
        status = code == 404 ? NOT_FOUND : NO_REPLY;
    }
    return out.getSize() > 0;
}
