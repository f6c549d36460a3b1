/*
 * Keeps named secrets behind one interface in memory, in a JSON file or in the platform keyring.
 * The file store caches nothing: each call loads the whole file under the mutex, and a change
 * writes it back whole. The keyring store runs QtKeychain's asynchronous jobs to their end before
 * returning. In all three a missing key reads as nullopt, while a backend failure throws, and the
 * choice of the default store rests on that difference.
 */
#include "core/storage/secure_credential_store.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <qt6keychain/keychain.h>

#include <fcntl.h>
#include <unistd.h>

namespace glimmerpad::storage {

std::optional<std::string> InMemorySecureStore::read(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void InMemorySecureStore::write(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
    // Counts each write, even of an unchanged value; removals are not counted.
    ++writes_;
}

void InMemorySecureStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

OwnerOnlyFileSecureStore::OwnerOnlyFileSecureStore(QString path) : path_(std::move(path)) {}

// The caller must hold mutex_. A missing file is an empty store, but an unreadable or damaged one
// throws, so a write stops there instead of replacing the file with its single new key. A value
// that is not a JSON string loads as empty text.
std::map<std::string, std::string> OwnerOnlyFileSecureStore::load() {
    QFile file(path_);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw SecureStoreError("secure store file cannot be read");
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        throw SecureStoreError("secure store file is damaged");
    std::map<std::string, std::string> values;
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        values[it.key().toStdString()] = it.value().toString().toStdString();
    return values;
}

// The caller must hold mutex_. QSaveFile writes to a temporary file and puts it in place on
// commit, so a failure before that leaves the former contents whole.
void OwnerOnlyFileSecureStore::save(const std::map<std::string, std::string>& values) {
    QJsonObject obj;
    for (const auto& [k, v] : values)
        obj.insert(QString::fromStdString(k), QString::fromStdString(v));
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        throw SecureStoreError("secure store file cannot be written");
    // Owner-only before any secret is written into it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
    // Flushing hands Qt's buffer to the system, as fsync can only push out what the system already
    // has; both come before the commit so that the new file is on disk before it replaces the old.
    file.flush();
    ::fsync(file.handle());
    // Commit also fails when an earlier write did, which is why the write above is not checked on
    // its own.
    if (!file.commit())
        throw SecureStoreError("secure store file cannot be written");
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::optional<std::string> OwnerOnlyFileSecureStore::read(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto values = load();
    auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

void OwnerOnlyFileSecureStore::write(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    // Load, change and save stay under one lock; otherwise two threads could load the same map and
    // the later save would drop the other's key.
    auto values = load();
    values[key] = value;
    save(values);
}

void OwnerOnlyFileSecureStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto values = load();
    // The file is rewritten only when the key was there.
    if (values.erase(key))
        save(values);
}

KeychainSecureStore::KeychainSecureStore(QString service) : service_(std::move(service)) {}

namespace {
// Blocks until the job has finished, while the local loop goes on handling this thread's events.
// Auto-delete is off because the job lives on the caller's stack and its error and text are read
// afterwards.
template <class Job>
void runJob(Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    loop.exec();
}
} // namespace

std::optional<std::string> KeychainSecureStore::read(const std::string& key) {
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(QString::fromStdString(key));
    runJob(job);
    // Tested before the general error, since a missing entry is an answer and not a failure.
    if (job.error() == QKeychain::EntryNotFound)
        return std::nullopt;
    if (job.error() != QKeychain::NoError)
        throw SecureStoreError("keyring read failed");
    return job.textData().toStdString();
}

void KeychainSecureStore::write(const std::string& key, const std::string& value) {
    QKeychain::WritePasswordJob job(service_);
    job.setKey(QString::fromStdString(key));
    job.setTextData(QString::fromStdString(value));
    runJob(job);
    if (job.error() != QKeychain::NoError)
        throw SecureStoreError("keyring write failed");
}

void KeychainSecureStore::remove(const std::string& key) {
    QKeychain::DeletePasswordJob job(service_);
    job.setKey(QString::fromStdString(key));
    runJob(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throw SecureStoreError("keyring delete failed");
}

// The probe entry need not exist: a keyring that answers "not found" makes read return nullopt,
// which counts as available.
bool KeychainSecureStore::available() {
    try {
        read("glimmerpad_probe");
        return true;
    } catch (const SecureStoreError&) {
        return false;
    }
}

std::unique_ptr<SecureCredentialStore> openDefaultSecureStore(const QString& dataDirectory) {
    // Without a session bus address the keyring is not tried at all.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        auto keychain = std::make_unique<KeychainSecureStore>(QStringLiteral("Glimmerpad"));
        if (keychain->available())
            return keychain;
    }
    return std::make_unique<OwnerOnlyFileSecureStore>(QDir(dataDirectory).filePath(QStringLiteral("secure_store.json")));
}

} // namespace glimmerpad::storage
