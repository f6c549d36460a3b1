#pragma once

// The device's pending money records: one JSON object per numeric id, under a key made of the
// store's prefix and the id, in the device preferences. A flow that moves money on the card terminal
// and must then book it on the primary saves its record before the money moves and clears it once
// the primary booked it, so that after a crash, a restart or a refusal the device still knows.
// Reads answer at once from the preferences; writes are stored before they return.

#include "core/device/device_preferences.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::terminal {

// What names a store's records in its reports.
struct PendingRecordNames {
    std::string prefix; // "refund_payout_pending_"
    std::string label;  // "refund payout: pending record"
    std::string reason; // "pending_refund_payout_unreadable"
    std::string idKey;  // "ticketId"
};

namespace pending_record_detail {
// The id that follows the prefix, when the rest is a decimal integer.
std::optional<std::int64_t> idAfterPrefix(const std::string& key, const std::string& prefix);
// The stored text as a JSON object; throws when it is none.
nlohmann::ordered_json objectOf(const std::string& text);
// The debug line, and with `report` the error event, of a record that does not read.
void unreadable(const PendingRecordNames& names, std::int64_t id, const std::exception_ptr& failure, bool report,
                const std::shared_ptr<obs::ObsLogger>& logger);
} // namespace pending_record_detail

template <class T>
class PendingRecordPrefs {
public:
    using Json = nlohmann::ordered_json;
    // Throws on a record it does not accept (another format version, a member of the wrong kind).
    using Reader = std::function<T(const Json&)>;
    using Writer = std::function<Json(const T&)>;
    // Refuses a record that does not belong to the id asked for, by throwing.
    using Check = std::function<void(const T&)>;

    PendingRecordPrefs(device::DevicePreferences& prefs, PendingRecordNames names, Reader fromJson, Writer toJson,
                       std::shared_ptr<obs::ObsLogger> logger = nullptr, std::function<void()> onChanged = {})
        : prefs_(prefs), names_(std::move(names)), fromJson_(std::move(fromJson)), toJson_(std::move(toJson)),
          logger_(std::move(logger)), onChanged_(std::move(onChanged)) {}

    std::string key(std::int64_t id) const { return names_.prefix + std::to_string(id); }
    const PendingRecordNames& names() const { return names_; }

    // The record, or none when absent or unreadable; quietly.
    std::optional<T> peek(std::int64_t id, const Check& check = {}) const { return parse(id, check, false); }
    // The same; an unreadable record is reported.
    std::optional<T> read(std::int64_t id, const Check& check = {}) const { return parse(id, check, true); }
    // A value is stored under the id's key and it does not read.
    bool hasUnreadable(std::int64_t id, const Check& check = {}) const {
        return prefs_.get(key(id)).has_value() && !parse(id, check, false);
    }
    // The ids of every stored key of the prefix, readable or not.
    std::vector<std::int64_t> storedIds() const {
        std::vector<std::int64_t> ids;
        for (const std::string& k : prefs_.keysWithPrefix(names_.prefix))
            if (const auto id = pending_record_detail::idAfterPrefix(k, names_.prefix))
                ids.push_back(*id);
        return ids;
    }

    // The change callback runs after the write, also after one that failed; the failure then
    // reaches the caller.
    void save(std::int64_t id, const T& record) {
        const std::string text = toJson_(record).dump();
        changed([&] { prefs_.set(key(id), text); });
    }
    void clear(std::int64_t id) {
        changed([&] { prefs_.removeChecked(key(id)); });
    }

private:
    std::optional<T> parse(std::int64_t id, const Check& check, bool report) const {
        const auto text = prefs_.get(key(id));
        if (!text)
            return std::nullopt;
        try {
            T record = fromJson_(pending_record_detail::objectOf(*text));
            if (check)
                check(record);
            return record;
        } catch (...) {
            pending_record_detail::unreadable(names_, id, std::current_exception(), report, logger_);
            return std::nullopt;
        }
    }

    template <class Write>
    void changed(Write write) {
        std::exception_ptr failure;
        try {
            write();
        } catch (...) {
            failure = std::current_exception();
        }
        if (onChanged_) {
            try {
                onChanged_();
            } catch (...) {
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    device::DevicePreferences& prefs_;
    PendingRecordNames names_;
    Reader fromJson_;
    Writer toJson_;
    std::shared_ptr<obs::ObsLogger> logger_;
    std::function<void()> onChanged_;
};

} // namespace glimmerpad::terminal
