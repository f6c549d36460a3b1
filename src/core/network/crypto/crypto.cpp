/*
 * Wraps OpenSSL for random tokens, SHA-256 fingerprints, Ed25519 signatures and self-signed RSA
 * certificates, with a hand-written Base64 codec beside it. OpenSSL objects live in smart
 * pointers, so they are freed on the throwing paths too. The Base64 codec carries both tokens and
 * PEM fingerprints, and the nonce functions build the exact bytes that are signed and verified.
 * Malformed Base64 gives an empty optional and a bad signature gives false, while failing OpenSSL
 * steps in the other functions mostly end in a CryptoError.
 */
#include "core/network/crypto/crypto.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <memory>

namespace glimmerpad::network {
namespace {

// The free function is a template argument, so the deleter holds no state and needs no pointer to
// it at run time.
template <class T, void (*F)(T*)>
struct Deleter {
    void operator()(T* p) const { F(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Req = std::unique_ptr<X509_REQ, Deleter<X509_REQ, X509_REQ_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;

// The OpenSSL error queue belongs to the thread; emptying it keeps this failure from being read as
// the result of a later call.
[[noreturn]] void fail(const char* what) {
    ERR_clear_error();
    throw CryptoError(what);
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string bioText(BIO* bio) {
    char* data = nullptr;
    // The BIO still owns this buffer and does not end it with a zero byte, so the text is copied
    // by length.
    long len = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(len));
}

} // namespace

std::string randomBytes(size_t count) {
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        fail("secure random source failed");
    return out;
}

void releaseThreadCryptoState() { OPENSSL_thread_stop(); }

std::string generateSecureToken() { return base64Encode(randomBytes(32)); }

std::string base64Encode(std::string_view in) {
    std::string out;
    // Rounds up to whole groups of three: 32 bytes give 34 / 3 * 4 = 44 characters.
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // Without the unsigned casts, a byte above 127 could be sign-extended and overwrite the
        // bits of its neighbours.
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // One byte is left over. For "M" (77) the top six bits are 19 and the next six are 16, giving
    // "TQ==".
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view in) {
    // Empty text passes this test and decodes to an empty string, not to nullopt.
    if (in.size() % 4 != 0)
        return std::nullopt;
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (size_t i = 0; i < in.size(); i += 4) {
        int a = val(in[i]), b = val(in[i + 1]);
        bool last = i + 4 == in.size();
        // -2 marks padding and -1 a bad character. '=' becomes -2 only in the last group, so
        // padding in the middle of the text is refused.
        int c = (last && in[i + 2] == '=') ? -2 : val(in[i + 2]);
        int d = (last && in[i + 3] == '=') ? -2 : val(in[i + 3]);
        // The last test refuses a group such as "TQ=A", where data follows padding.
        if (a < 0 || b < 0 || c == -1 || d == -1 || (c == -2 && d != -2))
            return std::nullopt;
        out += static_cast<char>(a << 2 | b >> 4);
        if (c >= 0) {
            out += static_cast<char>((b & 15) << 4 | c >> 2);
            if (d >= 0)
                out += static_cast<char>((c & 3) << 6 | d);
            else if (c & 3)
                return std::nullopt;
        } else if (b & 15) {
            // Leftover bits must be zero, so each byte string has just one accepted spelling:
            // "TQ==" decodes to "M", but "TR==" leaves 17 & 15 = 1 and is refused.
            return std::nullopt;
        }
    }
    return out;
}

// Only the two special characters change; the '=' padding stays.
std::string base64UrlEncode(std::string_view bytes) {
    std::string s = base64Encode(bytes);
    for (char& c : s) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return s;
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1)
        fail("sha256 failed");
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string fingerprintOfDer(std::string_view der) { return "sha256:" + sha256Hex(der); }

std::string fingerprintOfPem(std::string_view pem) {
    std::string body;
    bool inside = false;
    size_t pos = 0;
    while (pos <= pem.size()) {
        size_t end = pem.find('\n', pos);
        std::string_view line = pem.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // PEM text may have CRLF line ends, and a '\r' left in the body would make the strict
        // decoder refuse it.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The marker lines switch collection on and off, and the first END line stops the scan, so
        // later certificates in a chain do not count.
        if (line.starts_with("-----BEGIN"))
            inside = true;
        else if (line.starts_with("-----END"))
            break;
        else if (inside)
            body += line;
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    auto der = base64Decode(body);
    if (!der)
        throw CryptoError("certificate PEM is not valid Base64");
    return fingerprintOfDer(*der);
}

std::string nonceBytes(std::string_view nonceText) {
    // Text that happens to be valid Base64 is decoded: "abcd" becomes three other bytes, while
    // "abc", whose length is not a multiple of 4, is used as it stands. Signer and verifier must
    // both apply this rule.
    if (auto decoded = base64Decode(nonceText))
        return *decoded;
    return std::string(nonceText);
}

std::string challengeRespBytes(std::string_view nonce, std::string_view certFingerprint) {
    // The prefix differs from the one in clientAuthBytes, so a signature made for one step does
    // not verify for the other.
    return "lan-challenge-resp:" + nonceBytes(nonce) + std::string(certFingerprint);
}

std::string clientAuthBytes(std::string_view nonce) { return "lan-client-auth:" + nonceBytes(nonce); }

Ed25519Keys ed25519Generate() { return ed25519FromSeed(randomBytes(32)); }

Ed25519Keys ed25519FromSeed(std::string_view seed) {
    if (seed.size() != 32)
        throw CryptoError("an Ed25519 seed has 32 bytes");
    PKey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                          reinterpret_cast<const unsigned char*>(seed.data()), seed.size()));
    if (!key)
        fail("Ed25519 key rejected");
    std::string pub(32, '\0');
    // Holds the buffer size going in and the number of bytes written coming out.
    size_t len = pub.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(pub.data()), &len) != 1)
        fail("Ed25519 public key unavailable");
    return {std::string(seed), pub};
}

std::string ed25519Sign(std::string_view seed, std::string_view message) {
    PKey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                          reinterpret_cast<const unsigned char*>(seed.data()), seed.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL also wants the
    // whole message in one EVP_DigestSign call.
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        fail("Ed25519 sign set-up failed");
    std::string sig(64, '\0');
    size_t len = sig.size();
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        fail("Ed25519 sign failed");
    return sig;
}

bool ed25519Verify(std::string_view publicKey, std::string_view message, std::string_view signature) {
    // Wrong lengths are an ordinary failed check here, not an exception.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        ERR_clear_error();
        return false;
    }
    // The result is 1 for a match, 0 for a mismatch and possibly negative for other errors, so it
    // must be compared with 1 and not tested as a boolean.
    int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                              reinterpret_cast<const unsigned char*>(message.data()), message.size());
    ERR_clear_error();
    return ok == 1;
}

CertificatePems makeSelfSignedCertificate(const std::string& commonName, int validDays) {
    PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)));
    if (!key)
        fail("RSA key generation failed");

    // The request first, so the subject and key travel the same road a CA-signed one would.
    Req req(X509_REQ_new());
    // Version numbers are stored from zero: 0 means a version 1 request, and the 2 set on the
    // certificate below means X.509 v3.
    X509_REQ_set_version(req.get(), 0);
    X509_NAME* name = X509_REQ_get_subject_name(req.get());
    X509_NAME_add_entry_by_txt(name, "CN", V_ASN1_PRINTABLESTRING,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // The signature covers subject and key, so both must be in place before signing.
    X509_REQ_set_pubkey(req.get(), key.get());
    if (X509_REQ_sign(req.get(), key.get(), EVP_sha256()) <= 0)
        fail("CSR signing failed");

    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_set_subject_name(cert.get(), X509_REQ_get_subject_name(req.get()));
    // Issuer and subject are the same name, as a self-signed certificate requires.
    X509_set_issuer_name(cert.get(), X509_REQ_get_subject_name(req.get()));
    // UTC time encoding: gmtime_adj writes UTCTime for dates before 2050.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    // The offset is in seconds from now: 365 days give 31,536,000.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(validDays) * 86400L);
    // A borrowed pointer that the request still owns, so it must not be freed here;
    // X509_set_pubkey takes its own reference.
    EVP_PKEY* reqKey = X509_REQ_get0_pubkey(req.get());
    X509_set_pubkey(cert.get(), reqKey);
    // Signing comes last, since changing a field afterwards would invalidate the signature.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        fail("certificate signing failed");

    Bio certBio(BIO_new(BIO_s_mem()));
    Bio keyBio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey_traditional(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("PEM encoding failed");
    return {bioText(certBio.get()), bioText(keyBio.get())};
}

} // namespace glimmerpad::network
