#pragma once
// The engine's HTTP and HTTPS client over one libcurl easy handle. Transfers block the
// calling thread, one at a time per client. Servers are always verified (peer and host name)
// against the configured CA bundle or the system store; the client presents the PKCS#12
// bundle its settings name, or no certificate when none is named.

#include "net/CurlRequest.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// libcurl's progress-function form: data, download total and done, upload total and done;
// a non-zero result aborts the transfer.
using CurlProgressFunction = int (*)(void* data, double downloadTotal, double downloadNow, double uploadTotal,
                                     double uploadNow);

struct ClientCertificate;

class CurlClient
{
public:
    CurlClient();
    virtual ~CurlClient();
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    // Sets up libcurl, the client certificate and the easy handle; does nothing when done.
    virtual void initialize();
    virtual void prepareRequest(CurlRequest& request);
    virtual void onResponseCode(int32_t code);
    // Scheme, "://", host and an explicit port if the address had one; paths are appended.
    virtual std::string serverUrl() const = 0;
    virtual void onTransferComplete();

    // True only when the request's status is OK afterwards.
    bool send(CurlRequest& request, CurlProgressFunction progress = nullptr, void* progressData = nullptr);
    // True when out holds at least one byte; status receives the outcome.
    bool download(const char* path, long connectTimeoutSeconds, juce::MemoryBlock& out, int32_t& status);
    void shutdown();

private:
    void releaseHandle();

    void* mEasy = nullptr; // CURL*
    std::unique_ptr<ClientCertificate> mCertificate;
    bool mGlobalInitialised = false;
    juce::CriticalSection mLock;
};
