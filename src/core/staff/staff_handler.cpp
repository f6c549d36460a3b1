/*
 * Serves the staff routes: listing, creating, editing, ordering and deactivating staff, PIN
 * sign-in with optional elevation, session renewal and the owner's PIN reset. Sign-in turns a PIN
 * into an action token, and the management routes other than listing ask for that token's
 * manageStaff permission, with exceptions for a store still being set up. Writes run inside a
 * database transaction together with their uniqueness checks and audit rows, so input parsing and
 * permission checks come before it opens. PINs are stored and compared as hashes, and only active
 * staff compete for one. Sign-in and the PIN reset share one attempt limiter, keyed by the
 * request.
 */
#include "core/staff/staff_handler.h"

#include "core/booking/deposit_config_rules.h"
#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/staff_service_categories_table.h"
#include "core/database/tables/time_clocks_table.h"
#include "core/network/http/async_route.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/route_deps.h"
#include "core/staff/staff_reassignment.h"
#include "core/network/server/pin_attempt_limiter.h"

#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// 43200 seconds is 12 hours for a sign-in token; an elevation token lasts 5 minutes.
constexpr auto kSignInLifetime = 43200s;
constexpr auto kElevationLifetime = 300s;

// The staff routes answer a refused deposit setting with its code and field; everything else as every
// handler does.
template <class F>
HttpResponse staffGuarded(HttpRequest& request, F&& body) {
    // The inner try sits inside guarded, so the deposit exception becomes a 400 with its field
    // before guarded's own error mapping can see it.
    return guarded(request, [&]() -> HttpResponse {
        try {
            return body();
        } catch (const booking::DepositConfigException& e) {
            return HttpResponse::json(400, ordered_json{{"error", e.error().error}, {"field", e.error().field}});
        }
    });
}

// Used for the 401 answers that carry no error code in the body.
HttpResponse emptyReply(int status) {
    HttpResponse r;
    r.status = status;
    return r;
}

HttpResponse ok() { return HttpResponse::json(200, ordered_json{{"ok", true}}); }

// "percent" rates are fractions from 0 to 1; other commission types are not range-checked.
void checkCommissionRate(const std::string& type, std::optional<double> rate) {
    // Both ends are allowed and a missing rate passes. With "percent", 0.4 is accepted while 40 is
    // refused, which catches a rate sent as a whole number.
    if (type == "percent" && rate && (*rate < 0 || *rate > 1))
        throw HttpError(400, "commission_rate_out_of_range");
}

// Keeps the order and any repeated ids of the request; a key that is not an array is refused by
// requiredArray.
std::vector<std::int64_t> integerList(const JsonBody& body, const std::string& key) {
    const JsonList list = body.requiredArray(key);
    std::vector<std::int64_t> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(list.id(i));
    return out;
}

// Compares against the character range itself, so the result does not depend on the locale: "0042"
// passes, "123" and "12a4" do not.
bool isFourDigits(const std::string& pin) {
    return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// The database and the action token store are dereferenced here, so both must be set in deps. The
// clock may be left out and then falls back to the system clock; the owner cloud check may be
// empty, which ownerPinReset tests for.
StaffHandler::StaffHandler(const RouteDeps& deps, PinAttemptLimiter& pinAttempts, OwnerCloudCheck ownerCloudCheck)
    : db_(*deps.database), syncNow_(deps.syncNow), tokens_(*deps.actionTokens), ownerCloudCheck_(std::move(ownerCloudCheck)),
      pinAttempts_(pinAttempts), clock_(deps.clock ? deps.clock : systemClock()) {}

void StaffHandler::mount(Router& r) {
    // Binds a member function to this handler and puts it behind staffGuarded. The returned
    // handler keeps the this pointer, so the StaffHandler must outlive the router's routes.
    auto plain = [this](HttpResponse (StaffHandler::*fn)(HttpRequest&)) {
        return Handler([this, fn](HttpRequest& q) { return staffGuarded(q, [&] { return (this->*fn)(q); }); });
    };
    // For routes that change staff data. The guarded handler is the inner one, so synced receives
    // a finished reply rather than an exception that staffGuarded handles. Capturing by reference
    // is fine because this lambda is only called while mount runs.
    auto withSync = [&](HttpResponse (StaffHandler::*fn)(HttpRequest&)) { return synced(plain(fn), syncNow_); };

    r.get("/api/staff", plain(&StaffHandler::list));
    r.post("/api/staff", withSync(&StaffHandler::create));
    r.post("/api/staff/auth", plain(&StaffHandler::auth));
    r.post("/api/staff/session/renew", plain(&StaffHandler::renewSession));
    // This route is asynchronous because it waits for the cloud. The coroutine holds q by
    // reference, so the request must live until the task has finished.
    postAsync(r, "/api/staff/owner-pin-reset",
              synced([this](HttpRequest& q) { return guardedAsync(q, [this, &q] { return ownerPinReset(q); }); }, syncNow_));
    r.put("/api/staff/order", withSync(&StaffHandler::updateOrder));
    r.patch("/api/staff/<id>", withSync(&StaffHandler::update));
    r.del("/api/staff/<id>", withSync(&StaffHandler::deactivate));
}

// ---- helpers ----

bool StaffHandler::pinInUse(const std::string& pinHash, std::optional<std::int64_t> excludeStaffId) {
    // Inactive staff do not hold on to their PIN. That is why update checks again when somebody is
    // reactivated.
    db::Where where("pin = ? AND is_active = 1", {pinHash});
    // Leaves out the member being edited, who may send their own current PIN again without a
    // conflict.
    if (excludeStaffId)
        where = where && db::Where("id != ?", {*excludeStaffId});
    return db_.staff().selectOne(where, "LIMIT 1").has_value();
}

// Deletes all the member's links, then inserts the given ones; an empty list just clears them.
// Callers run it inside their transaction, so the member is not left without categories if an
// insert fails.
void StaffHandler::replaceCategories(std::int64_t staffId, const std::vector<std::int64_t>& categoryIds,
                                     const std::string& deviceId) {
    db_.staffServiceCategories().deleteWhere(db::Where("staff_id = ?", {staffId}));
    for (std::int64_t categoryId : categoryIds) {
        auto row = db::StaffServiceCategoriesCompanion::insert(staffId, categoryId);
        row.deviceId = deviceId;
        db_.staffServiceCategories().insert(row);
    }
}

// No role and an unknown role id both count as not an owner.
bool StaffHandler::isOwnerRole(std::optional<std::int64_t> roleId) {
    if (!roleId)
        return false;
    const auto role = db_.roles().selectOne(db::Where("id = ?", {*roleId}));
    return role && role->isOwner;
}

// Looks at the role only, whether or not the member is active; an unknown id gives false.
bool StaffHandler::isOwnerStaff(std::int64_t staffId) {
    const auto row = db_.staff().selectOne(db::Where("id = ?", {staffId}));
    return row && isOwnerRole(row->roleId);
}

// ---- list ----

HttpResponse StaffHandler::list(HttpRequest& q) {
    // Only the exact text "true" brings in inactive staff; any other value, or none, lists active
    // staff.
    const bool includeInactive = queryValue(q, "includeInactive") == std::optional<std::string>("true");
    const auto rows = includeInactive ? db_.staff().selectAll("ORDER BY display_order, id")
                                      : db_.staff().select(db::Where("is_active = 1"), "ORDER BY display_order, id");
    ordered_json out = ordered_json::array();
    if (rows.empty())
        return HttpResponse::json(200, out);
    // Ids and role ids are gathered first so that categories and roles are each fetched by one
    // call for the whole list, not once per row.
    std::vector<std::int64_t> ids;
    std::vector<std::optional<std::int64_t>> roleIds;
    for (const auto& row : rows) {
        ids.push_back(row.id);
        roleIds.push_back(row.roleId);
    }
    const auto categories = categoriesByStaff(db_, ids);
    const RoleMap roles = roleMap(db_, roleIds);
    // A shared empty list for members without categories, so the choice below has a vector to
    // refer to on both sides.
    static const std::vector<std::int64_t> none;
    for (const auto& row : rows) {
        const auto it = categories.find(row.id);
        out.push_back(staffToJson(row, roleOf(roles, row.roleId), it == categories.end() ? none : it->second));
    }
    return HttpResponse::json(200, out);
}

// ---- create ----

HttpResponse StaffHandler::create(HttpRequest& q) {
    // Stays empty only for the very first staff member. The owner check and the audit entry below
    // both depend on that.
    std::optional<std::int64_t> actor;
    try {
        actor = requirePermission(q, Permission::manageStaff, tokens_);
    } catch (const PermissionDeniedException&) {
        // A new store creates its very first staff member before anyone can sign in.
        if (db_.staff().countWhere(db::Where::all()) > 0)
            throw;
    }
    const JsonBody body = JsonBody::parseObject(q.body);
    booking::checkDepositFlagTypes(body.json());
    // A missing type is checked as "percent", the same default the row gets below, so the check
    // and the stored row agree.
    checkCommissionRate(body.optionalText("commissionType").value_or("percent"), body.optionalNumber("defaultCommissionRate"));
    const std::string deviceId = requestDeviceId(q);
    const std::string name = body.requiredText("name");
    const std::string pin = body.requiredText("pin");
    const std::optional<std::int64_t> roleId = body.optionalId("roleId");
    const std::optional<bool> providesServices = body.optionalBool("providesServices");
    // Stays unset when the key is not sent, which is different from an empty list.
    std::optional<std::vector<std::int64_t>> categoryIds;
    if (body.has("serviceCategoryIds"))
        categoryIds = integerList(body, "serviceCategoryIds");
    // Only an owner makes another owner.
    if (actor && isOwnerRole(roleId) && !isOwnerStaff(*actor))
        throw HttpError(403, "owner_required");
    const std::string pinHash = hashPin(pin);

    // The PIN check, the order number and the insert share one transaction, so no other write can
    // take the same PIN or position between the check and the insert.
    return db_.transaction([&] {
        if (pinInUse(pinHash))
            throw HttpError(409, "pin_in_use");
        const auto maxOrder = db_.selectValue("SELECT MAX(display_order) AS max_order FROM staff");
        // New staff go to the end: with a highest order of 7 the new one gets 8. On an empty table
        // MAX yields NULL, which is not an integer, so the first member gets 0.
        const std::int64_t displayOrder =
            maxOrder && std::holds_alternative<std::int64_t>(*maxOrder) ? std::get<std::int64_t>(*maxOrder) + 1 : 0;

        auto row = db::StaffCompanion::insert(name, pinHash);
        row.phone = body.optionalText("phone");
        row.email = body.optionalText("email");
        row.roleId = roleId;
        row.defaultCommissionRate = body.optionalNumber("defaultCommissionRate").value_or(0.4);
        row.hourlyRate = body.optionalMoney("hourlyRate").value_or(Money()).dollars();
        row.commissionType = body.optionalText("commissionType").value_or("percent");
        row.commissionFlat = optionalDollarsOf(body.optionalMoney("commissionFlat"));
        row.bookingDepositRequired = body.optionalBool("bookingDepositRequired").value_or(false);
        row.providesServices = providesServices.value_or(true);
        row.isActive = true;
        row.createdAt = db::DateTime::now();
        row.displayOrder = displayOrder;
        const db::StaffData created = db_.staff().insertReturning(row);
        // Categories sent for somebody who provides no services are not stored.
        if (providesServices.value_or(true) && categoryIds)
            replaceCategories(created.id, *categoryIds, deviceId);

        const RoleMap roles = roleMap(db_, {created.roleId});
        const ordered_json json = staffToJson(created, roleOf(roles, created.roleId), categoriesOf(db_, created.id));
        // The first member has no actor, so they are recorded as their own creator, with a reason
        // that marks the entry as the onboarding case.
        writeStaffAudit(db_, "staff", created.id, "staff_created", actor ? *actor : created.id, ordered_json::object(), json,
                        deviceId, actor ? std::nullopt : std::optional<std::string>("onboarding_bootstrap"));
        return HttpResponse::json(201, json);
    });
}

// ---- update ----

HttpResponse StaffHandler::update(HttpRequest& q) {
    const std::int64_t id = pathId(q);
    // Empty when the edit comes from the onboarding wizard; the owner checks below are then
    // skipped and the audit names the edited member.
    std::optional<std::int64_t> actor;
    try {
        actor = requirePermission(q, Permission::manageStaff, tokens_);
    } catch (const PermissionDeniedException&) {
        // The onboarding wizard edits staff before anyone can sign in.
        if (db::AppSettingsStore(db_).get(db::TextSetting{"onboarding_complete"}) == std::optional<std::string>("true"))
            throw;
    }
    const JsonBody body = JsonBody::parseObject(q.body);
    booking::checkDepositFlagTypes(body.json());
    // May be empty for an unknown id. These values are the "before" side of the audit and the
    // basis for the checks that follow.
    const std::optional<db::StaffData> existing = db_.staff().selectOne(db::Where("id = ?", {id}));
    const std::vector<std::int64_t> oldCategories = categoriesOf(db_, id);

    // The rate is judged by the type that will apply after this change: the one sent, else the
    // stored one, else "percent". A member stored as "percent" who is sent a rate of 40 is
    // refused, unless the same request also moves them to another type.
    const std::string type = body.has("commissionType") ? body.requiredText("commissionType")
                             : existing                 ? existing->commissionType
                                                        : std::string("percent");
    checkCommissionRate(type, body.has("defaultCommissionRate") ? std::optional(body.requiredNumber("defaultCommissionRate"))
                                                                : std::nullopt);

    // Separates a key that was left out, whose column stays untouched, from one that was sent in
    // any form, which goes to its typed reader.
    auto present = [&](const char* key) { return body.state(key) != JsonBody::State::absent; };
    db::StaffCompanion change;
    if (present("name"))
        change.name = body.requiredText("name");
    // Read as optional, so the role can be set to none; the change then has a value and that value
    // is empty. The owner check below therefore asks hasValue first.
    if (present("roleId"))
        change.roleId = body.optionalId("roleId");
    // Kept apart from the change as well, because the owner rule and both uniqueness checks need
    // the new hash.
    std::optional<std::string> pinHash;
    if (present("pin")) {
        pinHash = hashPin(body.requiredText("pin"));
        change.pin = *pinHash;
    }
    if (present("defaultCommissionRate"))
        change.defaultCommissionRate = body.requiredNumber("defaultCommissionRate");
    if (present("hourlyRate"))
        change.hourlyRate = body.money("hourlyRate").dollars();
    if (present("commissionType"))
        change.commissionType = body.requiredText("commissionType");
    if (present("commissionFlat"))
        change.commissionFlat = optionalDollarsOf(body.optionalMoney("commissionFlat"));
    if (present("phone"))
        change.phone = body.requiredText("phone");
    if (present("email"))
        change.email = body.requiredText("email");
    if (present("isActive"))
        change.isActive = body.requiredBool("isActive");
    if (present("bookingDepositRequired"))
        change.bookingDepositRequired = body.requiredBool("bookingDepositRequired");
    if (present("providesServices"))
        change.providesServices = body.requiredBool("providesServices");
    std::optional<std::vector<std::int64_t>> newCategories;
    if (present("serviceCategoryIds"))
        newCategories = integerList(body, "serviceCategoryIds");

    // An owner's PIN and the owner role are an owner's business; a manager's token is not enough.
    if (actor && !isOwnerStaff(*actor)) {
        // Applies to the role the member holds now, so taking the owner role away in the same
        // request does not get round the rule.
        if (pinHash && existing && isOwnerRole(existing->roleId))
            throw HttpError(403, "owner_required");
        // Sending back the role the member already has is allowed, so a form that submits all its
        // fields can still be saved by a manager.
        if (change.roleId.hasValue() && isOwnerRole(change.roleId.value()) &&
            !(existing && existing->roleId == change.roleId.value()))
            throw HttpError(403, "owner_required");
    }
    const std::string deviceId = requestDeviceId(q);

    return db_.transaction([&] {
        // Checked inside the transaction so that the answer still holds when the row is written.
        if (pinHash && pinInUse(*pinHash, id))
            throw HttpError(409, "pin_in_use");
        // Coming back: the PIN must still be free among the active staff.
        if (existing && !existing->isActive && change.isActive.hasValue() && change.isActive.value() &&
            pinInUse(pinHash.value_or(existing->pin), id))
            throw HttpError(409, "pin_in_use");
        // For an unknown id this matches no row, and the reply below is still ok, with no
        // categories or audit entry written.
        db_.staff().update(change, db::Where("id = ?", {id}));
        if (!existing)
            return ok();

        // Builds the new state from the old row and the change without reading it again; the
        // deposit check, the category rules and the audit all work from it.
        const db::StaffData changed = existing->copyWithCompanion(change);
        // Runs only when an active member who required a deposit stops doing so, either by leaving
        // or by losing the flag. It follows the update so that the deposit scope is judged on the
        // new rows.
        if (existing->isActive && existing->bookingDepositRequired &&
            (!changed.isActive || !changed.bookingDepositRequired))
            booking::ensureScopeKeepsSelection(db_, false, true);

        // Three outcomes: a member who no longer provides services loses all categories, even if a
        // list came with the request; otherwise a list that was sent replaces the old one;
        // otherwise the old ones stay. For example, [3, 5] sent with providesServices false ends
        // as an empty list.
        std::vector<std::int64_t> categories = oldCategories;
        if (!changed.providesServices) {
            if (!oldCategories.empty())
                replaceCategories(id, {}, deviceId);
            categories.clear();
        } else if (newCategories) {
            replaceCategories(id, *newCategories, deviceId);
            categories = *newCategories;
        }

        // Loads the old and the new role together, since the two audit snapshots may need
        // different ones.
        const RoleMap roles = roleMap(db_, {existing->roleId, changed.roleId});
        writeStaffAudit(db_, "staff", id, "staff_updated", actor ? *actor : id,
                        staffToJson(*existing, roleOf(roles, existing->roleId), oldCategories),
                        staffToJson(changed, roleOf(roles, changed.roleId), categories), deviceId);
        return ok();
    });
}

// ---- display order ----

HttpResponse StaffHandler::updateOrder(HttpRequest& q) {
    // Unlike create and update, ordering has no exception for onboarding.
    requirePermission(q, Permission::manageStaff, tokens_);
    const JsonList list = JsonList::parseArray(q.body, kInvalidBody, "expected_array");
    return db_.transaction([&] {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const JsonBody element = list.object(i);
            const auto id = element.optionalId("id");
            const auto order = element.optionalInt("displayOrder");
            // Incomplete entries are passed over and the others still apply: of {"id": 4,
            // "displayOrder": 0} and {"id": 9}, only staff member 4 moves. If an id comes twice,
            // its last entry wins.
            if (!id || !order)
                continue;
            db::StaffCompanion change;
            change.displayOrder = *order;
            db_.staff().update(change, db::Where("id = ?", {*id}));
        }
        return ok();
    });
}

// ---- deactivation ----

HttpResponse StaffHandler::deactivate(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::manageStaff, tokens_);
    const std::int64_t id = pathId(q);
    const std::optional<db::StaffData> existing = db_.staff().selectOne(db::Where("id = ?", {id}));
    // With an unknown id the lookup gets an empty role id and role stays null, so the owner check
    // below lets the request through to a plain ok.
    const RoleMap roles = roleMap(db_, {existing ? existing->roleId : std::nullopt});
    const RoleInfo* role = existing ? roleOf(roles, existing->roleId) : nullptr;
    // Refused before the transaction starts, so an owner's row, shifts and appointments are
    // untouched.
    if (role && role->isOwner)
        throw HttpError(409, "cannot_deactivate_owner");
    const std::string deviceId = requestDeviceId(q);
    const db::DateTime now = toDbTime(toLocalDateTime(clock_()));

    return db_.transaction([&] {
        db::StaffCompanion change;
        change.isActive = false;
        db_.staff().update(change, db::Where("id = ?", {id}));
        // Uses the row as it was before the change: a member already inactive, or one without a
        // required deposit, cannot affect the deposit scope by leaving.
        if (existing && existing->isActive && existing->bookingDepositRequired)
            booking::ensureScopeKeepsSelection(db_, false, true);

        // Ends the shift still running, if there is one. The IS NULL condition protects finished
        // shifts from getting a new end time.
        db::TimeClocksCompanion closing;
        closing.clockedOutAt = now;
        db_.timeClocks().update(closing, db::Where("staff_id = ? AND clocked_out_at IS NULL", {id}));

        if (existing) {
            // Deactivation leaves the category links alone, so both snapshots can share them and
            // differ only in isActive.
            const ordered_json before = staffToJson(*existing, role, categoriesOf(db_, id));
            ordered_json after = before;
            after["isActive"] = false;
            writeStaffAudit(db_, "staff", id, "staff_deactivated", actor, before, after, deviceId);
        }
        // Comes after the member is marked inactive, within the same transaction, so its reads
        // already see that. What it returns goes to the caller as appointments still needing
        // attention.
        ordered_json unresolved = reassignFutureAppointments(db_, id, toLocalDateTime(clock_()));
        return HttpResponse::json(200, ordered_json{{"ok", true}, {"unresolvedAppointments", std::move(unresolved)}});
    });
}

// ---- sign-in, elevation, renewal ----

HttpResponse StaffHandler::auth(HttpRequest& q) {
    const JsonBody body = JsonBody::parseObject(q.body);
    // An elevation can name one permission, a list, or both; naming neither makes this a plain
    // sign-in.
    const std::optional<std::string> requiredPermission = body.optionalText("requiredPermission");

    // The list of an elevation is checked before the PIN: a malformed request tells nothing about it.
    std::vector<std::string> required;
    const bool listGiven = body.state("requiredPermissions") == JsonBody::State::present;
    if (requiredPermission)
        required.push_back(*requiredPermission);
    if (listGiven) {
        const auto& list = body.json().at("requiredPermissions");
        // The list must hold between one and kPermissionCount entries, all strings. The is_array
        // test comes first because the later ones assume an array.
        bool valid = list.is_array() && !list.empty() && list.size() <= kPermissionCount &&
                     std::all_of(list.begin(), list.end(), [](const auto& e) { return e.is_string(); });
        // When both forms are sent they must agree: the single permission has to be in the list.
        if (valid && requiredPermission)
            valid = std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.template get<std::string>() == *requiredPermission; });
        if (!valid)
            body.refuse("requiredPermissions", "invalid_required_permissions");
        // Collects each name once. With "a" given alone and the list "a", "b", "a", required ends
        // as "a", "b".
        for (const auto& e : list) {
            const std::string name = e.template get<std::string>();
            if (std::find(required.begin(), required.end(), name) == required.end())
                required.push_back(name);
        }
    }
    const std::string pin = body.requiredText("pin");
    const std::optional<std::int64_t> reauthStaffId = body.optionalId("reauthStaffId");

    // The wait is checked before the PIN is looked up, so a caller who must wait learns nothing
    // about whether the PIN was right.
    const std::string attemptKey = pinAttemptKey(q);
    if (const auto wait = pinAttempts_.retryAfter(attemptKey))
        return tooManyAttempts(*wait);

    // Two rows are enough to tell a unique match from an ambiguous one. If two active members
    // share a hash, nobody is signed in and the attempt counts as a failure.
    const auto matches = db_.staff().select(db::Where("pin = ? AND is_active = 1", {hashPin(pin)}), "LIMIT 2");
    if (matches.size() != 1) {
        pinAttempts_.recordFailure(attemptKey);
        return HttpResponse::error(401, "invalid_pin");
    }
    const db::StaffData& staff = matches.front();
    // A valid PIN belonging to somebody else does not confirm the expected member, so it counts as
    // a failed attempt.
    if (reauthStaffId && *reauthStaffId != staff.id) {
        pinAttempts_.recordFailure(attemptKey);
        return emptyReply(401);
    }
    // Recorded before permissions are looked at: a correct PIN without enough rights is refused
    // below but is not a wrong guess.
    pinAttempts_.recordSuccess(attemptKey);

    const std::vector<std::int64_t> categories = categoriesOf(db_, staff.id);
    const RoleMap roles = roleMap(db_, {staff.roleId});
    const RoleInfo* role = roleOf(roles, staff.roleId);
    const PermissionSet granted = permissionsOf(role);

    ActionToken token;
    PermissionSet carried;
    if (!required.empty()) {
        // A list is all or nothing: one name that is unknown or not granted refuses the whole
        // request. A single requiredPermission skips this step, so if it is not granted the token
        // below simply carries no permission; actionTokenPermissions in the reply shows what was
        // given.
        if (listGiven) {
            std::vector<std::string> missing;
            for (const auto& name : required) {
                const auto p = permissionFromWire(name);
                if (!p || !granted.contains(*p))
                    missing.push_back(name);
            }
            if (!missing.empty()) {
                HttpResponse refused =
                    HttpResponse::json(403, ordered_json{{"error", "missing_permissions"}, {"missing", missing}});
                // The header takes the first missing name that is a known permission; unknown
                // names appear only in the body.
                for (const auto& name : missing)
                    if (const auto p = permissionFromWire(name)) {
                        refused.headers.set("x-required-permission", permissionWire(*p));
                        break;
                    }
                return refused;
            }
        }
        // An elevation token carries only what was asked for and is also granted, not everything
        // the role allows.
        for (Permission p : granted)
            if (std::find(required.begin(), required.end(), permissionWire(p)) != required.end())
                carried.insert(p);
        token = tokens_.mint(carried, false, staff.id, kElevationLifetime);
    } else {
        carried = granted;
        token = tokens_.mint(carried, true, staff.id, kSignInLifetime);
        // Done after minting so that the new token can be named as the one to keep. An elevation
        // revokes nothing, so the session that asked for it goes on.
        tokens_.revokeOthersForStaff(staff.id, token.token);
    }

    ordered_json out = staffToJson(staff, role, categories);
    out["actionToken"] = token.token;
    out["actionTokenExpiresAt"] = isoLocalText(token.expiry);
    ordered_json names = ordered_json::array();
    for (Permission p : carried)
        names.push_back(permissionWire(p));
    out["actionTokenPermissions"] = names;
    return HttpResponse::json(200, out);
}

HttpResponse StaffHandler::renewSession(HttpRequest& q) {
    const std::string token = q.header("X-Action-Token");
    if (token.empty())
        return emptyReply(401);
    // The token itself identifies the member; no PIN is asked for here.
    const auto record = tokens_.lookup(token);
    if (!record)
        return emptyReply(401);
    const auto staff = db_.staff().selectOne(db::Where("id = ? AND is_active = 1", {record->staffId}));
    if (!staff) {
        // A member who has been deactivated or removed loses all their tokens, not just this one.
        tokens_.revokeAllForStaff(record->staffId);
        return emptyReply(401);
    }
    const RoleMap roles = roleMap(db_, {staff->roleId});
    const RoleInfo* role = roleOf(roles, staff->roleId);
    // Permissions are taken from the member's present role, not copied from the old token, so a
    // role change takes effect at the next renewal.
    const auto renewed = tokens_.renew(token, permissionsOf(role));
    if (!renewed)
        return emptyReply(401);
    ordered_json out = staffToJson(*staff, role, categoriesOf(db_, staff->id));
    out["actionToken"] = renewed->token;
    out["actionTokenExpiresAt"] = isoLocalText(renewed->expiry);
    return HttpResponse::json(200, out);
}

// ---- owner PIN reset ----

QCoro::Task<HttpResponse> StaffHandler::ownerPinReset(HttpRequest& q) {
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::int64_t staffId = body.requiredId("staffId");
    const std::string pin = body.requiredText("pin");
    std::string cloudToken = body.requiredText("token");
    // A malformed PIN is turned away before the limiter and the cloud are involved, so it costs no
    // attempt.
    if (!isFourDigits(pin))
        co_return HttpResponse::error(400, "invalid_pin_format");

    const std::string attemptKey = pinAttemptKey(q);
    if (const auto wait = pinAttempts_.retryAfter(attemptKey))
        co_return tooManyAttempts(*wait);
    if (!ownerCloudCheck_)
        co_return HttpResponse::error(503, "cloud_unreachable");

    // No transaction is open while the cloud answers.
    const OwnerCloudResult verdict = co_await ownerCloudCheck_(std::move(cloudToken));
    // Only answers that judge the token count against the caller. An unreachable cloud says
    // nothing about it and is not recorded as a failure.
    switch (verdict) {
    case OwnerCloudResult::unreachable:
        co_return HttpResponse::error(503, "cloud_unreachable");
    case OwnerCloudResult::invalidToken:
        pinAttempts_.recordFailure(attemptKey);
        co_return HttpResponse::error(401, "invalid_token");
    case OwnerCloudResult::notOwner:
        pinAttempts_.recordFailure(attemptKey);
        co_return HttpResponse::error(403, "not_store_owner");
    case OwnerCloudResult::owner:
        break;
    }

    // Read after the wait, because the member could have been changed or deactivated while the
    // cloud was answering.
    const auto staff = db_.staff().selectOne(db::Where("id = ? AND is_active = 1", {staffId}));
    if (!staff)
        co_return HttpResponse::error(404, "staff_not_found");
    const RoleMap roles = roleMap(db_, {staff->roleId});
    const RoleInfo* role = roleOf(roles, staff->roleId);
    // The cloud vouches for the store's owner, so only a staff member with an owner role may have
    // their PIN reset this way.
    if (!role || !role->isOwner)
        co_return HttpResponse::error(403, "not_owner_staff");
    const std::string pinHash = hashPin(pin);
    const std::string deviceId = requestDeviceId(q);

    // Returns false without writing when another active member holds the PIN. The failure is then
    // recorded after the transaction has ended.
    const bool written = db_.transaction([&] {
        if (pinInUse(pinHash, staffId))
            return false;
        db::StaffCompanion change;
        change.pin = pinHash;
        db_.staff().update(change, db::Where("id = ?", {staffId}));
        // The entry records how the reset was proven and leaves out the PIN and its hash.
        writeStaffAudit(db_, "staff", staffId, "owner_pin_reset", staffId, ordered_json::object(),
                        ordered_json{{"method", "cloud_email_otp"}}, deviceId);
        return true;
    });
    if (!written) {
        // The answer tells the PIN is someone's: it counts like a wrong guess.
        pinAttempts_.recordFailure(attemptKey);
        co_return HttpResponse::error(409, "pin_in_use");
    }
    pinAttempts_.recordSuccess(attemptKey);
    // Follows the committed change, so sessions opened with the old PIN end and the owner has to
    // sign in with the new one.
    tokens_.revokeAllForStaff(staffId);
    co_return ok();
}

} // namespace glimmerpad::network
