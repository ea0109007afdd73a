// HTTPS with the operator's certificate and key: the game's calls work over it
// and the description names the https endpoint.
#include "support/ServiceFixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace trailmark;
using namespace trailmark::test;

namespace {

// A self-signed certificate for 127.0.0.1, written as PEM files.
void writeSelfSignedCertificate(const std::string& certificateFile, const std::string& keyFile) {
    // Both handles carry their OpenSSL free function as deleter, so the throws below release
    // whatever was already made.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    if (!key || !certificate) throw std::runtime_error("cannot make a test key");
    // The version field counts from zero, so 2 means X.509 v3, the version that allows the
    // extensions added below.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Offsets are seconds from now: valid since an hour ago, so a slightly slow clock still
    // accepts it, and for one day ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer equals subject, which makes the certificate self-issued; the name pointer still
    // belongs to the certificate and is not freed here.
    X509_set_issuer_name(certificate.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    // Clients that connect by IP address match it against the subject alternative name, and
    // CA:TRUE lets the certificate act as its own trust anchor.
    for (const auto& [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // The certificate stores a copy, so the extension is still ours to free; -1 appends it.
        X509_add_ext(certificate.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes after every field is set, because the signature covers them all and a later
    // change would invalidate it.
    if (!X509_sign(certificate.get(), key.get(), EVP_sha256()))
        throw std::runtime_error("cannot sign the test certificate");
    FILE* out = std::fopen(certificateFile.c_str(), "w");
    PEM_write_X509(out, certificate.get());
    std::fclose(out);
    out = std::fopen(keyFile.c_str(), "w");
    // No cipher and no passphrase: the key is written unencrypted.
    PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
}

class TlsTest : public ServiceTest {
protected:
    // Writes both files before returning their paths, so they exist by the time anything reads the
    // setup.
    RunningService::Setup setup() const override {
        RunningService::Setup s;
        s.tlsCertificate = (folder_ / "cert.pem").string();
        s.tlsKey = (folder_ / "key.pem").string();
        writeSelfSignedCertificate(s.tlsCertificate, s.tlsKey);
        return s;
    }
    // Must name the same file as setup(), since the client is given this path.
    std::string certificate() const { return (folder_ / "cert.pem").string(); }
};

TEST_F(TlsTest, TheGamesCallsWorkOverHttps) {
    SoapTestClient secure(service().port(), "http://trailmark.marbleglen.local/", certificate());
    const auto registered = secure.call("Register", el("email", "tls@example.com") + el("password", "pw"));
    EXPECT_EQ(registered.json()["status"].asInt(), 1) << registered.body;
    const auto login = secure.call("login", el("email", "tls@example.com") + el("password", "pw")).json();
    ASSERT_EQ(login["status"].asInt(), 1);
    // The id and token come from the login reply, so this also shows that a session opened over
    // HTTPS is accepted on a later call.
    const auto info = secure.call("GetUserInfo", el("id", std::to_string(login["userID"].asInt64())) +
                                                     el("token", login["token"].asString()));
    EXPECT_EQ(info.httpStatus, 200);
    // The match stops before the port, which varies with the running service.
    EXPECT_NE(secure.get("/Service/TrailmarkService?wsdl").body.find("location=\"https://127.0.0.1:"),
              std::string::npos);
    // Plain HTTP on the same port gets no answer.
    EXPECT_THROW(client().call("GetDraw", ""), std::runtime_error);
}

} // namespace
