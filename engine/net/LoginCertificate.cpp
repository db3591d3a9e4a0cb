#include "net/LoginCertificate.h"

#include "base/Log.h"
#include "base/Utf8Text.h"
#include "net/NetSettings.h"
#include "net/SocketHelpers.h"

#include <juce_core/juce_core.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace loginCertificateDetail {

constexpr const char* certificateName = "login.crt";
constexpr const char* keyName = "login.key";
constexpr long validSeconds = 10L * 365 * 24 * 3600;

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct FileClose
{
    void operator()(FILE* file) const { std::fclose(file); }
};

bool addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

std::unique_ptr<X509, CertificateFree> selfSignedCertificate(EVP_PKEY* key)
{
    std::unique_ptr<X509, CertificateFree> certificate(X509_new());
    unsigned char serial[16];
    if (certificate == nullptr || RAND_bytes(serial, sizeof serial) != 1)
        return nullptr;
    serial[0] &= 0x7f; // a positive serial number
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet = number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const bool ok = serialSet && X509_set_version(certificate.get(), 2) == 1 &&
                    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) != nullptr &&
                    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validSeconds) != nullptr &&
                    X509_set_pubkey(certificate.get(), key) == 1 &&
                    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0) == 1 &&
                    X509_set_issuer_name(certificate.get(), name) == 1 &&
                    addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
                    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE") &&
                    addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature") &&
                    addExtension(certificate.get(), NID_ext_key_usage, "serverAuth") &&
                    X509_sign(certificate.get(), key, EVP_sha256()) > 0;
    return ok ? std::move(certificate) : nullptr;
}

// Creates the file with the given mode (no earlier file of that name survives) and opens it.
std::unique_ptr<FILE, FileClose> createFile(const std::string& path, mode_t mode)
{
    ::unlink(path.c_str());
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0)
        return nullptr;
    FILE* file = ::fdopen(descriptor, "w");
    if (file == nullptr)
        ::close(descriptor);
    return std::unique_ptr<FILE, FileClose>(file);
}

bool makePrivateFolder(const std::string& folder)
{
    const juce::File directory(utf8ToJuceString(folder.c_str()));
    if (!directory.isDirectory() && !directory.createDirectory())
        return false;
    return ::chmod(folder.c_str(), 0700) == 0;
}

bool writePair(const LoginTlsFiles& files)
{
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    if (key == nullptr)
        return false;
    const auto certificate = selfSignedCertificate(key.get());
    if (certificate == nullptr)
        return false;
    ::unlink(files.certificate.c_str()); // a pair is complete only once both files exist
    {
        const auto keyFile = createFile(files.key, 0600);
        if (keyFile == nullptr ||
            PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
            return false;
    }
    const auto certificateFile = createFile(files.certificate, 0644);
    return certificateFile != nullptr && PEM_write_X509(certificateFile.get(), certificate.get()) == 1;
}

} // namespace loginCertificateDetail

bool ensureLoginCertificate(const std::string& folder, LoginTlsFiles& files)
{
    using namespace loginCertificateDetail;
    if (folder.empty() || !makePrivateFolder(folder))
    {
        Log::error("The login certificate folder could not be made private: %s", errnoText().c_str());
        return false;
    }
    files.certificate = folder + "/" + certificateName;
    files.key = folder + "/" + keyName;
    files.ca.clear();
    if (juce::File(files.certificate).existsAsFile() && juce::File(files.key).existsAsFile())
        return true;
    if (!writePair(files))
    {
        Log::error("The login certificate could not be generated");
        return false;
    }
    return true;
}

bool loginTlsFiles(LoginTlsFiles& files)
{
    const NetSettings settings = netSettings();
    if (!settings.loginCertificate.empty() && !settings.loginKey.empty())
    {
        files = {settings.loginCertificate, settings.loginKey, settings.loginCa};
        return true;
    }
    return ensureLoginCertificate(settings.loginTlsFolder, files);
}
