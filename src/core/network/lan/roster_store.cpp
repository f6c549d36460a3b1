#include "core/network/lan/roster_store.h"

#include <stdexcept>

namespace glimmerpad::network {

RosterResult RosterResult::fromJson(const nlohmann::json& json) {
    if (!json.is_object() || !json.contains("rosterVersion") || !json["rosterVersion"].is_number())
        throw std::invalid_argument("roster without rosterVersion");
    RosterResult r;
    r.rosterVersion = json["rosterVersion"].is_number_integer() ? json["rosterVersion"].get<long long>()
                                                                 : static_cast<long long>(json["rosterVersion"].get<double>());
    if (json.contains("primary") && json["primary"].is_object()) {
        const auto& p = json["primary"];
        if (!p.value("deviceId", nlohmann::json()).is_string() || !p.value("certFingerprint", nlohmann::json()).is_string())
            throw std::invalid_argument("roster primary is malformed");
        r.primary = RosterPrimary{p["deviceId"].get<std::string>(), p["certFingerprint"].get<std::string>()};
    }
    if (json.contains("devices") && json["devices"].is_array()) {
        for (const auto& d : json["devices"]) {
            if (!d.is_object())
                continue;
            RosterDevice dev;
            dev.deviceId = d.value("deviceId", "");
            dev.publicKey = d.contains("publicKey") && d["publicKey"].is_string() ? d["publicKey"].get<std::string>() : "";
            dev.name = d.contains("name") ? nlohmann::ordered_json(d["name"]) : nlohmann::ordered_json();
            dev.role = d.contains("role") && d["role"].is_string() ? d["role"].get<std::string>() : "";
            dev.lastSeenAt = d.contains("lastSeenAt") ? nlohmann::ordered_json(d["lastSeenAt"]) : nlohmann::ordered_json();
            r.devices.push_back(std::move(dev));
        }
    }
    return r;
}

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
        return RosterResult::fromJson(nlohmann::json::parse(*text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void RosterStore::save(const RosterResult& roster) { prefs_.set("device_roster_cache", roster.toJson().dump()); }

std::optional<std::string> RosterStore::publicKeyFor(const std::string& deviceId) const {
    auto roster = load();
    if (!roster)
        return std::nullopt;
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

} // namespace glimmerpad::network
