#pragma once

// What the customer routes of the primary share: the reply forms of times, tags and the customer
// itself, money read from the dollar columns, the author of a customer write, the customer
// audit row and the appointment participation condition.

#include "core/database/table_layer.h"
#include "core/network/http/http_types.h"
#include "core/pricing/membership_tier.h"
#include "core/utils/money.h"

#include <QDateTime>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct Customer;
}

namespace glimmerpad::network {

class ActionTokenService;

// Local date and time with milliseconds and no zone: 2025-03-04T15:20:00.000.
std::string customerTimeText(const db::DateTime& at);
nlohmann::ordered_json customerTimeJson(const std::optional<db::DateTime>& at);

// The same texts for a whole reply: the zone rules are read once when the writer is made, where
// each customerTimeText reads them again (a file check per call, which the directory's tens of
// thousands of dates cannot afford).
class CustomerTimeWriter {
public:
    CustomerTimeWriter();
    std::string text(const db::DateTime& at) const;
    nlohmann::ordered_json json(const std::optional<db::DateTime>& at) const;
};

// An ISO 8601 date (2025-03-04) or date-time; no zone designator means local time. None otherwise.
std::optional<QDateTime> parseCustomerInstant(const std::string& text);

// The whole-second instant a date-time column keeps for `at`.
db::DateTime wholeSeconds(const db::DateTime& at);

// The stored tag list: empty unless it is a JSON list of texts.
std::vector<std::string> decodeCustomerTags(const std::optional<std::string>& stored);

// "?, ?, ?" for n values.
std::string sqlPlaceholders(std::size_t n);

// The names of the staff rows with these ids (active or not), read at once; an empty set reads nothing.
std::map<std::int64_t, std::string> staffNamesOf(db::AppDatabase& db, const std::set<std::int64_t>& staffIds);
// The name under `staffId` in `names`; none without an id or a row.
std::optional<std::string> staffNameIn(const std::map<std::int64_t, std::string>& names,
                                       const std::optional<std::int64_t>& staffId);

// The customer as search and creation answer it; "tier" is the tier its lifetime spend reaches among
// `tiersByMinSpend`, null without tiers.
nlohmann::ordered_json customerToJson(const db::Customer& customer,
                                      const std::vector<pricing::MembershipTierRow>* tiersByMinSpend);

// The staff member behind a customer write: none without an action token; the token's staff member
// when it is live. A token that is sent but unknown or expired is refused (401
// "invalid_action_token"): a write must not pass as anonymous because its token went stale.
std::optional<std::int64_t> customerWriteActor(const HttpRequest& request, ActionTokenService& tokens);
// The same for a write that must name its author: no token is 401 "missing_action_token".
std::int64_t requiredCustomerWriteActor(const HttpRequest& request, ActionTokenService& tokens);

// One audit_log row about a customer ("profile_edited", "archived", "note_added", "note_edited",
// "note_deleted"), inside the caller's transaction.
std::int64_t writeCustomerAudit(db::AppDatabase& db, const std::string& action, std::optional<std::int64_t> actor,
                                const nlohmann::ordered_json& after, const nlohmann::ordered_json& before,
                                std::int64_t customerId, const db::DateTime& at);

// The condition that the customer books the appointment aliased `alias`, or holds a live guest spot
// on it. `alias` is written in code, never taken from a request.
db::Where takesPartInAppointment(const std::string& alias, std::int64_t customerId);

// 404 {"error": "customer_not_found"}.
[[noreturn]] void refuseUnknownCustomer();

} // namespace glimmerpad::network
