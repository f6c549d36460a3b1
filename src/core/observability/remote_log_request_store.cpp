/*
 * Keeps the list of log requests under one preference key and each bundle in a file named after
 * its command id. The list is not cached: methods that need it read it through all(), and those
 * that change it hand the edited list to write(). A request waits until storeBytes marks it
 * received, and can then be reopened, removed or dropped by age. List and files cannot change in
 * one step, so a bundle is stored before the list marks it and deleted after the list has dropped
 * it; pruneExpired sweeps up files left without a request.
 */
#include "core/observability/remote_log_request_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <set>
#include <stdexcept>

namespace glimmerpad::obs {

using nlohmann::ordered_json;

namespace {

ordered_json optionalJson(const std::optional<std::int64_t>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

// Absent or null: none; an integer: the value; anything else refuses the entry.
bool readOptional(const nlohmann::json& json, const char* key, std::optional<std::int64_t>& out) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return true;
    if (!it->is_number_integer())
        return false;
    out = it->get<std::int64_t>();
    return true;
}

// The result is ignored on purpose: a request that never received a bundle has no file, and a file
// that could not be deleted is tried again by pruneExpired.
void removeQuietly(const QString& path) {
    QFile::remove(path);
}

} // namespace

ordered_json RemoteLogRequest::toJson() const {
    ordered_json j;
    j["commandId"] = commandId;
    j["deviceId"] = deviceId;
    // The requested range is written as null when open, while the actual times are left out when
    // unset; readOptional takes both forms as none.
    j["fromTs"] = optionalJson(fromTs);
    j["toTs"] = optionalJson(toTs);
    j["createdAtMs"] = createdAtMs;
    j["received"] = received;
    if (actualFromTs)
        j["actualFromTs"] = *actualFromTs;
    if (actualToTs)
        j["actualToTs"] = *actualToTs;
    return j;
}

std::optional<RemoteLogRequest> RemoteLogRequest::fromJson(const nlohmann::json& json) {
    if (!json.is_object())
        return std::nullopt;
    RemoteLogRequest r;
    auto command = json.find("commandId");
    auto device = json.find("deviceId");
    auto created = json.find("createdAtMs");
    // The two ids and the creation time are required, the latter as an integer because every age
    // check depends on it.
    if (command == json.end() || !command->is_string() || device == json.end() || !device->is_string() ||
        created == json.end() || !created->is_number_integer())
        return std::nullopt;
    r.commandId = command->get<std::string>();
    r.deviceId = device->get<std::string>();
    r.createdAtMs = created->get<std::int64_t>();
    if (!readOptional(json, "fromTs", r.fromTs) || !readOptional(json, "toTs", r.toTs) ||
        !readOptional(json, "actualFromTs", r.actualFromTs) || !readOptional(json, "actualToTs", r.actualToTs))
        return std::nullopt;
    auto received = json.find("received");
    // An absent or null flag leaves the request waiting; any other value that is not a boolean
    // refuses the entry.
    if (received != json.end() && !received->is_null()) {
        if (!received->is_boolean())
            return std::nullopt;
        r.received = received->get<bool>();
    }
    return r;
}

std::vector<RemoteLogRequest> RemoteLogRequestStore::all() const {
    // Several methods call this with the lock already held, which works only because the mutex is
    // recursive.
    const std::lock_guard lock(mutex_);
    std::vector<RemoteLogRequest> out;
    const auto stored = preferences_.get(kPreferenceKey);
    if (!stored)
        return out;
    const auto list = nlohmann::json::parse(*stored, nullptr, false);
    if (!list.is_array())
        return out;
    for (const auto& entry : list) {
        if (!entry.is_string())
            continue;
        // Each entry is itself a JSON text inside the array, so it is parsed a second time. Broken
        // text becomes a discarded value that fromJson refuses, and only that entry is lost.
        if (auto r = RemoteLogRequest::fromJson(nlohmann::json::parse(entry.get<std::string>(), nullptr, false)))
            out.push_back(std::move(*r));
    }
    return out;
}

void RemoteLogRequestStore::write(const std::vector<RemoteLogRequest>& requests) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& r : requests)
        list.push_back(r.toJson().dump());
    preferences_.set(kPreferenceKey, list.dump());
}

std::optional<RemoteLogRequest> RemoteLogRequestStore::find(const std::string& commandId) const {
    const std::lock_guard lock(mutex_);
    for (auto& r : all())
        if (r.commandId == commandId)
            return r;
    return std::nullopt;
}

bool RemoteLogRequestStore::isExpired(const RemoteLogRequest& request) const {
    // A request exactly 24 hours old still counts as current.
    return clock_() - request.createdAtMs > kMaxAgeMs;
}

std::vector<RemoteLogRequest> RemoteLogRequestStore::pendingFor(const std::string& deviceId) const {
    const std::lock_guard lock(mutex_);
    std::vector<RemoteLogRequest> out;
    for (auto& r : all())
        if (r.deviceId == deviceId && !r.received && !isExpired(r))
            out.push_back(std::move(r));
    return out;
}

QString RemoteLogRequestStore::filePathFor(const std::string& commandId) const {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    QString name = QString::fromStdString(commandId);
    // Path separators and dots are replaced as well, so the result is a plain file name inside the
    // directory: "a/b.1" gives "a_b_1.gz". Every access to a bundle must go through this method to
    // reach the same name.
    name.replace(unsafe, QStringLiteral("_"));
    return QDir(directory_).filePath(name + QStringLiteral(".gz"));
}

RemoteLogRequest RemoteLogRequestStore::registerRequest(const std::string& commandId, const std::string& deviceId,
                                                        std::optional<std::int64_t> fromTs,
                                                        std::optional<std::int64_t> toTs) {
    const std::lock_guard lock(mutex_);
    const std::int64_t now = clock_();
    std::vector<RemoteLogRequest> kept, dropped;
    for (auto& r : all()) {
        // The command being registered is exempt from the age limit, so repeating an old one finds
        // its entry instead of starting afresh.
        if (r.commandId != commandId && now - r.createdAtMs > kMaxAgeMs)
            dropped.push_back(std::move(r));
        else
            kept.push_back(std::move(r));
    }
    std::optional<RemoteLogRequest> result;
    // A known command keeps its stored device, range and creation time; the arguments of the
    // repeated call are not applied.
    for (const auto& r : kept)
        if (r.commandId == commandId)
            result = r;
    const bool added = !result;
    if (added) {
        result = RemoteLogRequest{commandId, deviceId, fromTs, toTs, now, false, std::nullopt, std::nullopt};
        kept.push_back(*result);
        // The new request is at the back and the oldest at the front, so with 50 kept the 51st
        // pushes out the first and not itself.
        while (kept.size() > static_cast<std::size_t>(kMaxRequests)) {
            dropped.push_back(std::move(kept.front()));
            kept.erase(kept.begin());
        }
    }
    // A repeated command that made nothing expire leaves the preferences unwritten.
    if (added || !dropped.empty())
        write(kept);
    for (const auto& r : dropped)
        removeQuietly(filePathFor(r.commandId));
    return *result;
}

bool RemoteLogRequestStore::storeBytes(const std::string& commandId, const std::string& deviceId,
                                       const QByteArray& bytes, std::optional<std::int64_t> actualFromTs,
                                       std::optional<std::int64_t> actualToTs) {
    const std::lock_guard lock(mutex_);
    const auto request = find(commandId);
    // Age is not checked, so a request that pendingFor no longer lists can still take its bundle
    // as long as it is in the list.
    if (!request || request->deviceId != deviceId || request->received)
        return false;
    const QString path = filePathFor(commandId);
    if (!QDir().mkpath(directory_))
        throw std::runtime_error("the remote log directory cannot be created");
    QSaveFile file(path);
    // The bundle is committed before the request is marked, so a failure here throws and leaves
    // the request waiting for another upload.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("the remote log file cannot be written");

    // find() gave only a copy, so the full list is read again to change the entry in place and
    // write it back.
    auto requests = all();
    for (auto& r : requests) {
        if (r.commandId != commandId)
            continue;
        r.received = true;
        r.actualFromTs = actualFromTs;
        r.actualToTs = actualToTs;
        write(requests);
        return true;
    }
    // Reached only when the list read again lacks the request; the file just written would then
    // belong to nothing.
    removeQuietly(path);
    return false;
}

void RemoteLogRequestStore::pruneExpired() {
    const std::lock_guard lock(mutex_);
    const std::int64_t now = clock_();
    std::vector<RemoteLogRequest> kept, expired;
    for (auto& r : all()) {
        const std::int64_t age = now - r.createdAtMs;
        // A received request goes after 24 hours, a waiting one only after 30. At 25 hours the
        // received one is dropped and the waiting one stays, leaving a late device time to
        // deliver.
        if (age > kMaxAgeMs && (r.received || age > kWaitingMaxAgeMs))
            expired.push_back(std::move(r));
        else
            kept.push_back(std::move(r));
    }
    if (!expired.empty()) {
        write(kept);
        for (const auto& r : expired)
            removeQuietly(filePathFor(r.commandId));
    }
    const QDir dir(directory_);
    if (!dir.exists())
        return;
    std::set<QString> named;
    // Compares the names filePathFor produces, not the raw command ids, because those are what the
    // directory holds.
    for (const auto& r : kept)
        named.insert(QFileInfo(filePathFor(r.commandId)).fileName());
    for (const QString& name : dir.entryList({QStringLiteral("*.gz")}, QDir::Files))
        if (!named.count(name))
            removeQuietly(dir.filePath(name));
}

std::optional<QByteArray> RemoteLogRequestStore::readBytes(const std::string& commandId) const {
    const std::lock_guard lock(mutex_);
    QFile file(filePathFor(commandId));
    // A missing file is an ordinary answer, while one that exists but cannot be opened throws, so
    // the caller can tell the two apart.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the remote log file cannot be read");
    return file.readAll();
}

void RemoteLogRequestStore::reopen(const std::string& commandId) {
    const std::lock_guard lock(mutex_);
    auto requests = all();
    for (auto& r : requests) {
        if (r.commandId != commandId)
            continue;
        // The old bundle file stays until the next storeBytes replaces it. The creation time is
        // unchanged too, so a request past 24 hours is still not listed by pendingFor.
        r.received = false;
        r.actualFromTs.reset();
        r.actualToTs.reset();
        write(requests);
        return;
    }
}

void RemoteLogRequestStore::remove(const std::string& commandId) {
    const std::lock_guard lock(mutex_);
    std::vector<RemoteLogRequest> kept;
    for (auto& r : all())
        if (r.commandId != commandId)
            kept.push_back(std::move(r));
    // The list is written first; if the deletion then fails, the file has no request and
    // pruneExpired can collect it.
    write(kept);
    removeQuietly(filePathFor(commandId));
}

} // namespace glimmerpad::obs
