/*
 * Encrypts card numbers into self-contained text and opens them again. seal() and open() both get
 * the key from key(), which loads it from the credential store or makes it on first use and then
 * caches it. The nonce and the tag travel inside the sealed text, so the key is all that open()
 * needs besides it. Prefix, sizes, context and byte order are shared by both directions: changing
 * one makes numbers sealed earlier unreadable.
 */
#include "core/egift/egift_card_seal.h"

#include "core/storage/secure_credential_store.h"

#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace glimmerpad::egift {

namespace {

constexpr const char* kPrefix = "g1:";
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Bound to the column, so a sealed value moved into another use does not open.
constexpr const char* kContext = "egift_deductions.card_number";

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Ctx newCtx() {
    Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw std::runtime_error("no cipher context");
    return ctx;
}

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

} // namespace

std::string EgiftCardSeal::key() {
    // Held through the lookup and the creation, so two first callers cannot each make a key and
    // overwrite one another's.
    std::lock_guard lock(mutex_);
    if (key_)
        return *key_;
    if (auto stored = secrets_.read(kKeyName)) {
        // fromHex() skips characters that are not hex digits, so the length check is what catches
        // a damaged entry: 64 digits must give 32 bytes. It throws instead of making a new key,
        // which could not open the numbers already sealed.
        const QByteArray raw = QByteArray::fromHex(QByteArray::fromStdString(*stored));
        if (raw.size() != kKeyBytes)
            throw EgiftSealError("the e-gift card key is damaged");
        key_ = raw.toStdString();
        return *key_;
    }
    std::string made(kKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(made.data()), kKeyBytes) != 1)
        throw std::runtime_error("no random bytes for the e-gift card key");
    // Written before it is cached: if this throws, key_ stays empty and nothing is sealed under a
    // key that a restart would lose.
    secrets_.write(kKeyName, QByteArray::fromStdString(made).toHex().toStdString());
    key_ = made;
    return made;
}

std::string EgiftCardSeal::seal(const std::string& plain) {
    const std::string k = key();
    std::string nonce(kNonceBytes, '\0');
    // GCM loses its protection when a nonce repeats under one key, so each call draws a new one.
    // Sealing the same number twice therefore gives different texts.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceBytes) != 1)
        throw std::runtime_error("no random bytes for a nonce");
    Ctx ctx = newCtx();
    // GCM does not pad, so the cipher text is as long as the plain text; the 16 spare bytes are
    // cut off by the resize below.
    std::string out(plain.size() + 16, '\0');
    int len = 0;
    int total = 0;
    const std::string aad = kContext;
    // The order matters: the nonce length must be set before the nonce is given, and the context
    // goes in, with a null output, before the text. The context is authenticated but not stored in
    // the result.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(k), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, bytes(plain),
                          static_cast<int>(plain.size())) != 1)
        throw std::runtime_error("sealing failed");
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &len) != 1)
        throw std::runtime_error("sealing failed");
    total += len;
    out.resize(static_cast<std::size_t>(total));
    std::string tag(kTagBytes, '\0');
    // The tag exists only once the encryption has been finished above.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1)
        throw std::runtime_error("sealing failed");
    const QByteArray whole = QByteArray::fromStdString(nonce + out + tag);
    // A 19-digit number gives 12 + 19 + 16 = 47 bytes, which is 64 base64 characters, or 67 with
    // the prefix.
    return kPrefix + whole.toBase64().toStdString();
}

std::string EgiftCardSeal::open(const std::string& sealed) {
    const std::string prefix = kPrefix;
    if (sealed.compare(0, prefix.size(), prefix) != 0)
        throw EgiftSealError("not a sealed card number");
    const std::string whole =
        QByteArray::fromBase64(QByteArray::fromStdString(sealed.substr(prefix.size()))).toStdString();
    // Keeps the subtractions below from wrapping around. Exactly 28 bytes is valid: it is a sealed
    // empty text.
    if (whole.size() < static_cast<std::size_t>(kNonceBytes + kTagBytes))
        throw EgiftSealError("a sealed card number is damaged");
    const std::string k = key();
    const std::string nonce = whole.substr(0, kNonceBytes);
    // With 47 bytes, the nonce is bytes 0 to 11, the body 12 to 30 and the tag 31 to 46.
    const std::string body = whole.substr(kNonceBytes, whole.size() - kNonceBytes - kTagBytes);
    std::string tag = whole.substr(whole.size() - kTagBytes);
    Ctx ctx = newCtx();
    std::string out(body.size() + 16, '\0');
    int len = 0;
    int total = 0;
    const std::string aad = kContext;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(k), bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, bytes(body),
                          static_cast<int>(body.size())) != 1)
        throw EgiftSealError("a sealed card number does not open");
    total = len;
    // The expected tag must be set before the final call, which compares it. Until that succeeds
    // the bytes in out are unverified, so they must not be used earlier. A different key, a
    // changed byte or another context fails here.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &len) != 1)
        throw EgiftSealError("a sealed card number does not open");
    total += len;
    out.resize(static_cast<std::size_t>(total));
    return out;
}

} // namespace glimmerpad::egift
