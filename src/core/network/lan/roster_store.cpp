/*
 * Converts the device roster between JSON and its structs and keeps it as one text in the device
 * preferences. Reading is strict about the version and a primary object, which throw when
 * malformed, and lenient about devices, which are left out one by one. The lookups go through
 * load(), which parses the stored text again on each call, so they see the last save and hold no
 * copy in memory.
 */
#include "core/network/lan/roster_store.h"

#include <QLoggingCategory>

#include <stdexcept>

namespace glimmerpad::network {

Q_LOGGING_CATEGORY(lcRoster, "glimmerpad.lan.roster")

namespace {

// Why a device entry cannot be used; empty when it can.
std::string deviceEntryFault(const nlohmann::json& d) {
    if (!d.is_object())
        return "not an object";
    const auto id = d.find("deviceId");
    if (id == d.end() || !id->is_string())
        return "deviceId is missing or not text";
    if (id->get_ref<const std::string&>().empty())
        return "deviceId is empty";
    return {};
}

} // namespace

RosterResult RosterResult::fromJson(const nlohmann::json& json) {
    if (!json.is_object() || !json.contains("rosterVersion") || !json["rosterVersion"].is_number())
        throw std::invalid_argument("roster without rosterVersion");
    RosterResult r;
    // A version written as a fraction is accepted and cut toward zero: 7.0 and 7.9 both give 7.
    r.rosterVersion = json["rosterVersion"].is_number_integer() ? json["rosterVersion"].get<long long>()
                                                                 : static_cast<long long>(json["rosterVersion"].get<double>());
    // A missing or null primary is not an error and leaves the field empty. toJson writes null in
    // that case, so such a roster survives a save and a load.
    if (json.contains("primary") && json["primary"].is_object()) {
        const auto& p = json["primary"];
        // The null default makes a missing key fail the text check in the same way as a key of the
        // wrong type.
        if (!p.value("deviceId", nlohmann::json()).is_string() || !p.value("certFingerprint", nlohmann::json()).is_string())
            throw std::invalid_argument("roster primary is malformed");
        r.primary = RosterPrimary{p["deviceId"].get<std::string>(), p["certFingerprint"].get<std::string>()};
    }
    if (json.contains("devices") && json["devices"].is_array()) {
        const auto& list = json["devices"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& d = list[i];
            if (std::string fault = deviceEntryFault(d); !fault.empty()) {
                // The index is the place in the received list, not in devices: if the second of
                // three entries has no deviceId, devices holds two and the rejected entry has
                // index 1.
                r.rejectedDevices.push_back({i, std::move(fault)});
                continue;
            }
            RosterDevice dev;
            dev.deviceId = d["deviceId"].get<std::string>();
            // A key that is missing or not text becomes empty and the device is kept; publicKeyFor
            // then answers none for it.
            dev.publicKey = d.contains("publicKey") && d["publicKey"].is_string() ? d["publicKey"].get<std::string>() : "";
            dev.name = d.contains("name") ? nlohmann::ordered_json(d["name"]) : nlohmann::ordered_json();
            dev.role = d.contains("role") && d["role"].is_string() ? d["role"].get<std::string>() : "";
            dev.lastSeenAt = d.contains("lastSeenAt") ? nlohmann::ordered_json(d["lastSeenAt"]) : nlohmann::ordered_json();
            r.devices.push_back(std::move(dev));
        }
    }
    return r;
}

// Rejected entries are not written, so saving a loaded roster drops them from the cache for good.
nlohmann::ordered_json RosterResult::toJson() const {
    nlohmann::ordered_json out;
    out["rosterVersion"] = rosterVersion;
    if (primary)
        out["primary"] = {{"deviceId", primary->deviceId}, {"certFingerprint", primary->certFingerprint}};
    else
        out["primary"] = nullptr;
    out["devices"] = nlohmann::ordered_json::array();
    for (const auto& d : devices)
        out["devices"].push_back({{"deviceId", d.deviceId},
                                  {"publicKey", d.publicKey},
                                  {"name", d.name},
                                  {"role", d.role},
                                  {"lastSeenAt", d.lastSeenAt}});
    return out;
}

std::optional<RosterResult> RosterStore::load() const {
    auto text = prefs_.get("device_roster_cache");
    if (!text || text->empty())
        return std::nullopt;
    try {
        RosterResult roster = RosterResult::fromJson(nlohmann::json::parse(*text));
        for (const auto& bad : roster.rejectedDevices)
            qCWarning(lcRoster).noquote() << "[RosterStore] left out device entry" << bad.index << "of the cached roster:"
                                          << QString::fromStdString(bad.reason);
        return roster;
    } catch (const std::exception& e) {
        qCWarning(lcRoster) << "[RosterStore] the cached roster cannot be read:" << e.what();
        return std::nullopt;
    }
}

// Replaces the whole cached text. dump() throws on text that is not valid UTF-8, and it does so
// before the preferences are touched.
void RosterStore::save(const RosterResult& roster) { prefs_.set("device_roster_cache", roster.toJson().dump()); }

std::optional<std::string> RosterStore::publicKeyFor(const std::string& deviceId) const {
    auto roster = load();
    if (!roster)
        return std::nullopt;
    // The first entry with the id decides, even when its key is empty; a later duplicate is not
    // consulted.
    for (const auto& d : roster->devices)
        if (d.deviceId == deviceId)
            return d.publicKey.empty() ? std::nullopt : std::optional<std::string>(d.publicKey);
    return std::nullopt;
}

std::optional<std::string> RosterStore::primaryCertFingerprint() const {
    auto roster = load();
    if (!roster || !roster->primary)
        return std::nullopt;
    return roster->primary->certFingerprint;
}

std::optional<std::string> RosterStore::primaryDeviceId() const {
    auto roster = load();
    if (!roster || !roster->primary)
        return std::nullopt;
    return roster->primary->deviceId;
}

std::optional<std::string> RosterStore::nameFor(const std::string& deviceId) const {
    const auto roster = load();
    if (!roster)
        return std::nullopt;
    // Unlike publicKeyFor, this goes on past a matching entry without a usable name.
    for (const RosterDevice& device : roster->devices)
        if (device.deviceId == deviceId && device.name.is_string() && !device.name.get<std::string>().empty())
            return device.name.get<std::string>();
    return std::nullopt;
}

} // namespace glimmerpad::network
