#pragma once
// The TLS identity of the local login server when the settings name none: a P-256 key and a
// self-signed certificate for 127.0.0.1 and localhost, generated on first use into a private
// folder (0700, the key file 0600) and reused afterwards. Written in place, never through
// temporary copies.

#include <string>

struct LoginTlsFiles
{
    std::string certificate;
    std::string key;
    std::string ca; // may be empty
};

// The configured files when certificate and key are both named, else the generated pair in
// the settings' login folder. False (with an error line) when neither is usable.
bool loginTlsFiles(LoginTlsFiles& files);

// Makes sure folder holds "login.crt" and "login.key", generating them when either is
// missing; the folder is created or narrowed to 0700.
bool ensureLoginCertificate(const std::string& folder, LoginTlsFiles& files);
