// The profile routes of MembershipHandler: editing a customer's details and archiving a customer.
// Each change leaves one customer audit row in its transaction.

#include "core/customers/customer_archive.h"
#include "core/customers/customer_records.h"
#include "core/customers/membership_handler.h"
#include "core/database/app_database.h"
#include "core/database/tables/customers_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/request_values.h"
#include "core/utils/contact_normalize.h"

#include <QString>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// Carries an optional string through a QString normaliser and back. An empty result means there is
// no usable value, and the caller stores that as a cleared field.
std::optional<std::string> profileTextKey(const std::optional<std::string>& sent,
                                          std::optional<QString> (*normalize)(const std::optional<QString>&)) {
    const auto key = normalize(sent ? std::optional<QString>(QString::fromStdString(*sent)) : std::nullopt);
    return key ? std::optional<std::string>(key->toStdString()) : std::nullopt;
}

// Lets birthdays be compared as instants: two values for the same moment are equal, two missing
// ones are equal, and a missing one differs from any date.
std::optional<std::int64_t> profileInstantMs(const std::optional<db::DateTime>& at) {
    return at ? std::optional<std::int64_t>(at->msSinceEpoch()) : std::nullopt;
}

} // namespace

HttpResponse MembershipHandler::updateCustomer(HttpRequest& request) {
    const std::int64_t id = pathId(request);
    const JsonBody body = JsonBody::parseObject(request.body);
    // The key alone is enough for the refusal, even with a null value.
    if (body.state("notes") != JsonBody::State::absent)
        throw HttpError(400, "customer_notes_moved");
    const std::optional<std::int64_t> actor = customerWriteActor(request, tokens_);
    const auto sent = [&](const char* key) { return body.state(key) != JsonBody::State::absent; };

    // The change set in field order, each with its test against the stored row.
    const std::optional<std::string> name = body.optionalText("name");
    // The outer optional tells whether the field was sent, the inner one what to store. A body
    // without "phone" leaves the outer empty and the column untouched; a phone sent without a
    // usable value fills the outer with an empty inner, which clears the column.
    std::optional<std::optional<std::string>> phone, email, referral;
    if (sent("phone"))
        phone = profileTextKey(body.optionalText("phone"), &utils::normalizePhone);
    if (sent("email"))
        email = profileTextKey(body.optionalText("email"), &utils::normalizeEmail);
    std::optional<std::vector<std::string>> tags;
    if (const auto list = body.optionalArray("tags")) {
        // Created before the loop, so an empty array still counts as sent and stores an empty
        // list.
        tags.emplace();
        for (std::size_t i = 0; i < list->size(); ++i)
            tags->push_back(list->text(i));
    }
    std::optional<std::optional<db::DateTime>> birthday;
    if (sent("birthday")) {
        // Filled with an empty value first, so a birthday sent without text clears the stored one.
        birthday.emplace();
        if (const auto text = body.optionalText("birthday")) {
            const auto at = parseCustomerInstant(*text);
            if (!at)
                body.refuse("birthday", "invalid_birthday");
            *birthday = db::DateTime::fromQDateTime(*at);
        }
    }
    if (sent("referralSource"))
        referral = body.optionalText("referralSource");
    const db::DateTime now = wholeSeconds(instantOf(clock_));

    db::CustomersCompanion change;
    // These two fields go with every edit, even one whose values all match the stored row.
    change.updatedAt = now;
    change.syncedToCloud = false;
    if (name)
        change.name = *name;
    if (phone)
        change.phone = *phone;
    if (email)
        change.email = *email;
    if (tags)
        change.tags = nlohmann::json(*tags).dump();
    if (birthday)
        change.birthday = *birthday;
    if (referral)
        change.referralSource = *referral;

    db_.transaction([&] {
        // Read before the update, because the comparisons below need the old values.
        const auto stored = db_.customers().selectOne(db::Where("id = ?", {id}));
        // Leaves only the transaction's lambda; for an unknown id nothing is written.
        if (!stored)
            return;
        db_.customers().update(change, db::Where("id = ?", {id}));
        std::vector<std::string> changed;
        // Outer spaces are ignored in the comparison but not in what is stored: "Ann " over "Ann"
        // updates the row without listing the name as changed.
        if (name && QString::fromStdString(*name).trimmed() != QString::fromStdString(stored->name).trimmed())
            changed.push_back("name");
        if (phone && *phone != stored->phone)
            changed.push_back("phone");
        if (email && *email != stored->email)
            changed.push_back("email");
        // The stored text is decoded and dumped again, so a difference in JSON spacing is no
        // change. Order does count: ["a","b"] against ["b","a"] is listed.
        if (tags && nlohmann::json(*tags).dump() != nlohmann::json(decodeCustomerTags(stored->tags)).dump())
            changed.push_back("tags");
        if (birthday && profileInstantMs(*birthday) != profileInstantMs(stored->birthday))
            changed.push_back("birthday");
        if (referral && *referral != stored->referralSource)
            changed.push_back("referralSource");
        if (!changed.empty())
            writeCustomerAudit(db_, "profile_edited", actor, {{"changed", changed}}, ordered_json::object(), id, now);
    });
    return HttpResponse::json(200, ordered_json{{"success", true}});
}

HttpResponse MembershipHandler::deleteCustomer(HttpRequest& request) {
    const std::int64_t id = pathId(request);
    // Unlike an edit, which accepts a missing actor, archiving needs a staff member, and this is
    // settled before any write.
    const std::int64_t actor = requiredCustomerWriteActor(request, tokens_);
    const std::string device = request.header("X-Device-Id");
    const db::DateTime now = wholeSeconds(instantOf(clock_));
    // archiveCustomer relies on the transaction opened here, so its many writes stand or fall
    // together. A false result means it wrote nothing, so the refusal can wait until the
    // transaction has ended.
    const bool archived =
        db_.transaction([&] { return archiveCustomer(db_, id, actor, device.empty() ? "primary" : device, now); });
    if (!archived)
        refuseUnknownCustomer();
    return HttpResponse::json(200, ordered_json{{"success", true}});
}

} // namespace glimmerpad::network
