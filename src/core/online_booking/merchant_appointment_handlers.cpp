/*
 * Carries out relayed appointment requests against the local booking data. A handler table keyed
 * by request kind splits each request by origin: merchant requests go to their own handler,
 * customer requests to one shared entry point. Handlers for existing appointments first compare
 * the request's preconditions with the stored row, then check status and parameters, and only then
 * call the booking object, passing rule checks as callbacks. A refusal becomes a rejected answer;
 * a success creates a notification and an applied answer. A customer reschedule may instead be
 * queued in the inbox and answered as deferred.
 */
#include "core/online_booking/merchant_appointment_handlers.h"

#include "core/appointments/appointment_text.h"
#include "core/booking/booking_caps.h"
#include "core/booking/explicit_timing.h"
#include "core/database/app_database.h"
#include "core/database/ops/extra_times.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/network/server/route_deps.h"
#include "core/notifications/notification_service.h"

#include <algorithm>
#include <set>

namespace glimmerpad::online_booking {

namespace {

// Fills just the database, clock and device id; the other dependencies keep their defaults.
network::RouteDeps bookDeps(db::AppDatabase& db, const std::string& deviceId, const network::Clock& clock) {
    network::RouteDeps deps;
    deps.database = &db;
    deps.clock = clock;
    deps.deviceId = deviceId;
    return deps;
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here.
// deviceId_ must be declared before book_, which reads it, and clock_ after the members that copy
// `clock`, since its initialiser moves the parameter away.
MerchantAppointmentHandlers::MerchantAppointmentHandlers(db::AppDatabase& db, std::string deviceId, network::Clock clock)
    : db_(db), deviceId_(std::move(deviceId)), book_(bookDeps(db, deviceId_, clock)), checks_(db, clock),
      inbox_(db, clock), clock_(std::move(clock)) {}

db::DateTime MerchantAppointmentHandlers::now() const {
    return db::DateTime::fromMsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch()).count());
}

// Tells whether the lines the sender saw are the ones the appointment has now, in any order. Equal
// counts plus distinct known ids make the match one to one, so no line on either side goes
// unpaired.
bool merchantLinesMatch(const nlohmann::json& lines, const std::vector<network::EffectiveLine>& effective) {
    if (!lines.is_array() || lines.size() != effective.size())
        return false;
    // Holds pointers into `effective`, which outlives the map.
    std::map<std::int64_t, const network::EffectiveLine*> byId;
    for (const auto& line : effective)
        byId[line.lineId] = &line;
    std::set<std::int64_t> seen;
    // A missing or null member counts as a match only where nullMatches is set: for the start
    // offset and the length, but not for the staff member.
    const auto intIs = [](const nlohmann::json& entry, const char* key, std::int64_t value, bool nullMatches) {
        const auto it = entry.find(key);
        if (it == entry.end() || it->is_null())
            return nullMatches;
        return it->is_number_integer() && it->get<std::int64_t>() == value;
    };
    for (const auto& entry : lines) {
        if (!entry.is_object())
            return false;
        const auto id = entry.find("lineId");
        if (id == entry.end() || !id->is_number_integer())
            return false;
        const auto line = byId.find(id->get<std::int64_t>());
        if (line == byId.end() || !seen.insert(line->first).second)
            return false;
        // durationOverrideMin is compared with the length the line really lasts, not with a stored
        // override.
        if (!intIs(entry, "staffId", line->second->staffId, false) ||
            !intIs(entry, "startOffsetMin", line->second->startOffsetMin, true) ||
            !intIs(entry, "durationOverrideMin", line->second->durationMin, true))
            return false;
    }
    return true;
}

// Built on the first call and kept. The stored functions capture `this`, so the object must not be
// copied or moved once the table exists.
const std::map<std::string, MerchantAppointmentHandlers::Handler>& MerchantAppointmentHandlers::handlers() {
    if (handlers_.empty()) {
        const auto byOrigin = [this](Handler merchant) -> Handler {
            // `merchant` is captured by value because the returned function outlives the call that
            // made it. A customer request goes to customer() whatever its kind, and that method
            // turns away kinds it does not serve.
            return [this, merchant](const MerchantRequest& r) { return r.fromCustomer() ? customer(r) : merchant(r); };
        };
        handlers_["create"] = byOrigin([this](const MerchantRequest& r) { return create(r); });
        handlers_["cancel"] = byOrigin([this](const MerchantRequest& r) { return moveStatus(r, "cancelled"); });
        handlers_["no_show"] = byOrigin([this](const MerchantRequest& r) { return moveStatus(r, "no_show"); });
        handlers_["restore"] = byOrigin([this](const MerchantRequest& r) { return restore(r); });
        handlers_["reschedule"] = byOrigin([this](const MerchantRequest& r) { return reschedule(r); });
        handlers_["edit_line"] = byOrigin([this](const MerchantRequest& r) { return editLine(r); });
    }
    return handlers_;
}

// Returns the stored row only if it still is what the sender saw; otherwise nullopt, which the
// callers answer as "stale". They go on with this row, so their later checks and the comparison
// use the same reading.
std::optional<db::Appointment> MerchantAppointmentHandlers::checkPreconditions(const MerchantRequest& request) {
    if (!request.appointmentId)
        return std::nullopt;
    const auto row = db_.appointments().selectOne(db::Where("id = ?", {*request.appointmentId}));
    if (!row)
        return std::nullopt;
    const nlohmann::json& p = request.preconditions;
    // A missing version and a null one are treated alike: the version test is skipped and the
    // lines are compared further down instead.
    const nlohmann::json version = p.value("version", nlohmann::json());
    if (!version.is_null() && (!version.is_number_integer() || version.get<std::int64_t>() != row->version))
        return std::nullopt;
    const auto scheduled = p.find("scheduledAt");
    const auto at = scheduled != p.end() && scheduled->is_string()
                        ? network::parseApptDateTime(scheduled->get<std::string>())
                        : std::nullopt;
    // Both sides are compared in whole seconds, so a fraction such as 10:00:00.400 in the request
    // still matches a row stored as 10:00:00. An absent or unreadable time fails.
    if (!at || at->toSecsSinceEpoch() != row->scheduledAt.storedSeconds())
        return std::nullopt;
    const auto status = p.find("status");
    if (status == p.end() || !status->is_string() || status->get<std::string>() != row->status)
        return std::nullopt;
    // Without a version nothing else would reveal a changed line, so staff, offsets and lengths
    // stand in for it. If "lines" is missing too, the null is not an array and the request counts
    // as stale.
    if (version.is_null()) {
        const auto effective =
            network::StaffOccupancy(db_).effectiveLinesOf(row->id, row->endAt, row->overrideMinutes, row->scheduledAt);
        if (!merchantLinesMatch(p.value("lines", nlohmann::json()), effective))
            return std::nullopt;
    }
    return row;
}

// The acknowledgements are copied into the callback, so it does not depend on the request staying
// alive, though it does need this object.
network::MerchantCheck MerchantAppointmentHandlers::checkFor(const MerchantRequest& request) {
    const std::set<network::MerchantAck> acks = request.acknowledged();
    return [this, acks](const network::MerchantCheckArgs& args) { return checks_.verify(args, acks); };
}

// Turns the outcome of a booking call into the answer. The call is made while the arguments are
// evaluated, so the change is already accepted or refused here, and a refusal leaves no
// notification.
MerchantRequestResult MerchantAppointmentHandlers::done(const MerchantRequest& request, std::int64_t appointmentId,
                                                        const std::optional<std::string>& code, const std::string& title,
                                                        const std::string& type) {
    if (code)
        return MerchantRequestResult::rejected(*code);
    notifications::NotificationService(db_, [this] { return now(); })
        .createForAppointment(appointmentId, request.requestId, title, type, std::nullopt, request.requestId);
    return MerchantRequestResult::applied(appointmentId);
}

// Validates the request completely before the booking call. The customer is not looked up or
// created here but wrapped in `resolve`, so a refusal for bad services or a bad time leaves no new
// customer row behind.
MerchantRequestResult MerchantAppointmentHandlers::create(const MerchantRequest& request) {
    const nlohmann::json& params = request.params;
    // The customer: exactly one of an existing live customer and a new one.
    const nlohmann::json customer = params.value("customer", nlohmann::json());
    // A null member counts as absent, so a null customerId beside a filled newCustomer is accepted
    // as a new customer.
    const auto present = [&](const char* key) { return customer.is_object() && customer.contains(key) && !customer[key].is_null(); };
    // Equal answers mean both or neither were given, and either case is refused.
    if (!customer.is_object() || present("customerId") == present("newCustomer"))
        return MerchantRequestResult::rejected("customer_invalid");
    std::function<std::optional<std::int64_t>()> resolve;
    if (present("customerId")) {
        const nlohmann::json& id = customer["customerId"];
        if (!id.is_number_integer() || id.get<std::int64_t>() <= 0)
            return MerchantRequestResult::rejected("customer_invalid");
        const std::int64_t customerId = id.get<std::int64_t>();
        resolve = [this, customerId]() -> std::optional<std::int64_t> {
            // Tested when the booking code calls the resolver, not while the request is being
            // read.
            if (book_.isLiveCustomer(customerId))
                return customerId;
            return std::nullopt;
        };
    } else {
        const nlohmann::json& fresh = customer["newCustomer"];
        // When `fresh` is not an object, the iterator is only a placeholder; the is_object test
        // below comes first and keeps it from being compared or read.
        const auto name = fresh.is_object() ? fresh.find("name") : nlohmann::json::const_iterator();
        // Trimming serves only to detect a blank name; the name itself is passed on as it was
        // sent.
        if (!fresh.is_object() || name == fresh.end() || !name->is_string() ||
            QString::fromStdString(name->get<std::string>()).trimmed().isEmpty())
            return MerchantRequestResult::rejected("customer_invalid");
        const auto phone = fresh.find("phone");
        if (phone != fresh.end() && !phone->is_null() && !phone->is_string())
            return MerchantRequestResult::rejected("customer_invalid");
        db::CustomerRowOptions options;
        options.deviceId = deviceId_;
        if (phone != fresh.end() && phone->is_string())
            options.phone = phone->get<std::string>();
        const std::string newName = name->get<std::string>();
        // Name and options are captured by value, because they are local to this branch and gone
        // by the time the resolver runs.
        resolve = [this, newName, options]() -> std::optional<std::int64_t> {
            return db::createCustomerRow(db_, newName, options);
        };
    }
    const auto start = readRfc3339(params.value("scheduledAt", nlohmann::json()));
    std::vector<network::MerchantLine> lines;
    bool linesOk = params.contains("services") && params["services"].is_array() && !params["services"].empty();
    if (linesOk)
        for (const auto& entry : params["services"]) {
            // The same placeholder pattern as for the name: the object test must stay ahead of the
            // iterator comparison.
            const auto service = entry.is_object() ? entry.find("serviceId") : nlohmann::json::const_iterator();
            if (!entry.is_object() || service == entry.end() || !service->is_number_integer() ||
                service->get<std::int64_t>() <= 0) {
                linesOk = false;
                break;
            }
            network::MerchantLine line;
            line.serviceId = service->get<std::int64_t>();
            const auto staff = entry.find("staffId");
            // A missing or null staff member is allowed and leaves the line's default in place; a
            // given one must be a positive integer.
            if (staff != entry.end() && !staff->is_null()) {
                if (!staff->is_number_integer() || staff->get<std::int64_t>() <= 0) {
                    linesOk = false;
                    break;
                }
                line.staffId = staff->get<std::int64_t>();
            }
            lines.push_back(line);
        }
    // One zero per line puts all the lines under the same guest, so the cap applies to their total
    // number.
    if (linesOk && booking::servicesPerGuestRefusal(std::vector<std::int64_t>(lines.size(), 0)))
        linesOk = false;
    const auto notes = params.find("notes");
    const bool notesOk = notes == params.end() || notes->is_null() || notes->is_string();
    // These faults share one code and are answered after the customer checks, so a request with
    // both a bad customer and bad services gets "customer_invalid".
    if (!start || !linesOk || !notesOk)
        return MerchantRequestResult::rejected("internal_error");
    network::MerchantCreateRequest create;
    create.acks = request.acknowledged();
    // The callbacks let the booking code put its questions to checks_, the same object that the
    // final check uses.
    create.canProvide = [this](std::int64_t staff, std::int64_t service) { return checks_.canProvide(staff, service); };
    create.hasScheduleAt = [this](std::int64_t staff, const QDateTime& at) { return checks_.hasScheduleAt(staff, at); };
    create.offShiftAt = [this](std::int64_t staff, const QDateTime& at) { return checks_.offShiftAt(staff, at); };
    create.check = checkFor(request);
    create.resolveCustomer = resolve;
    create.deviceId = deviceId_;
    create.lines = lines;
    if (notes != params.end() && notes->is_string())
        create.notes = notes->get<std::string>();
    create.start = start->toLocalTime();
    const network::MerchantCreateResult made = book_.createForMerchant(create);
    // The 0 is only a filler for a refused creation, as done() returns on the code before it uses
    // the id.
    return done(request, made.appointmentId.value_or(0), contractCode(made.refusal), "Merchant created an appointment",
                "merchant_appointment_created");
}

// Serves both "cancelled" and "no_show". Only a cancellation needs a reason, and a blank one is
// refused.
MerchantRequestResult MerchantAppointmentHandlers::moveStatus(const MerchantRequest& request, const std::string& target) {
    const auto row = checkPreconditions(request);
    if (!row)
        return MerchantRequestResult::rejected("stale");
    // The preconditions have already matched the status, so this code means both sides agree on a
    // status that cannot be moved, whereas "stale" means they disagree.
    if (row->status != "scheduled")
        return MerchantRequestResult::rejected("invalid_status");
    std::optional<std::string> reason;
    if (target == "cancelled") {
        const auto it = request.params.find("reason");
        if (it == request.params.end() || !it->is_string() ||
            QString::fromStdString(it->get<std::string>()).trimmed().isEmpty())
            return MerchantRequestResult::rejected("internal_error");
        reason = it->get<std::string>();
    }
    // Absent and null both mean that no amount was given, while an explicit 0 is passed on as 0.
    // Any other type, such as 12.5 or "12", is refused before the status is touched.
    std::optional<std::int64_t> refund;
    const auto cents = request.params.find("depositRefundCents");
    if (cents != request.params.end() && cents->is_number_integer())
        refund = cents->get<std::int64_t>();
    else if (cents != request.params.end() && !cents->is_null())
        return MerchantRequestResult::rejected("internal_error");
    return done(request, row->id, book_.moveStatusForMerchant(row->id, target, deviceId_, reason, refund));
}

MerchantRequestResult MerchantAppointmentHandlers::restore(const MerchantRequest& request) {
    const auto row = checkPreconditions(request);
    if (!row)
        return MerchantRequestResult::rejected("stale");
    // The opposite of the other handlers' rule: only an appointment that was cancelled or marked
    // as a no-show can come back.
    if (row->status != "cancelled" && row->status != "no_show")
        return MerchantRequestResult::rejected("invalid_status");
    return done(request, row->id, book_.reviveStrict(row->id, deviceId_));
}

MerchantRequestResult MerchantAppointmentHandlers::reschedule(const MerchantRequest& request) {
    const auto row = checkPreconditions(request);
    if (!row)
        return MerchantRequestResult::rejected("stale");
    if (row->status != "scheduled")
        return MerchantRequestResult::rejected("invalid_status");
    // An appointment that belongs to a series is refused before its new time is even read.
    if (row->seriesId)
        return MerchantRequestResult::rejected("series_not_supported");
    const auto start = readRfc3339(request.params.value("scheduledAt", nlohmann::json()));
    if (!start)
        return MerchantRequestResult::rejected("internal_error");
    return done(request, row->id,
                contractCode(book_.rescheduleForMerchant(row->id, start->toLocalTime(), checkFor(request), deviceId_)));
}

// Reduces a line edit to what differs from the line as it is now. A code means refused, no code
// and no edit means nothing to change, and otherwise the edit holds the line id and the changed
// members. keepLengthMin is set only when the start changes, so an edit always comes with it.
NormalizedLineEdit MerchantAppointmentHandlers::normalizeEdit(const db::Appointment& row, const nlohmann::json& params) {
    const auto refused = [](const char* code) { return NormalizedLineEdit{std::string(code), std::nullopt, std::nullopt}; };
    if (!params.is_object())
        return refused("internal_error");
    const auto member = [&](const char* key) { return params.find(key); };
    const auto lineIdIt = member("lineId");
    const auto staffIt = member("staffId");
    const auto startIt = member("startOffsetMin");
    const auto lengthIt = member("durationOverrideMin");
    const bool hasStaff = staffIt != params.end();
    const bool hasStart = startIt != params.end();
    const bool hasLength = lengthIt != params.end();
    // At least one change must be named. Null is accepted only for the length, where it asks for
    // the service's own length.
    if (lineIdIt == params.end() || !lineIdIt->is_number_integer() || (!hasStaff && !hasStart && !hasLength) ||
        (hasStaff && (!staffIt->is_number_integer() || staffIt->get<std::int64_t>() <= 0)) ||
        (hasStart && !startIt->is_number_integer()) ||
        (hasLength && !lengthIt->is_null() && !lengthIt->is_number_integer()))
        return refused("internal_error");
    const std::int64_t lineId = lineIdIt->get<std::int64_t>();

    // The id must belong to this appointment and the line must still be live, or the request is
    // stale.
    const auto lines = db_.appointmentServices().select(
        db::Where("appointment_id = ? AND id = ? AND " + network::liveAppointmentLinesSql(), {row.id, lineId}));
    if (lines.empty())
        return refused("stale");
    const db::AppointmentService& line = lines.front();
    network::StaffOccupancy occupancy(db_);
    const auto effectiveLines = occupancy.effectiveLinesOf(row.id, row.endAt, row.overrideMinutes, row.scheduledAt);
    // The effective line gives the start and length the line has in practice; the stored row is
    // needed beside it for its override.
    const auto effective = std::find_if(effectiveLines.begin(), effectiveLines.end(),
                                        [&](const network::EffectiveLine& e) { return e.lineId == lineId; });
    if (effective == effectiveLines.end())
        return refused("stale");

    // The service's whole extra time and its own base length.
    std::int64_t extra = 0;
    // Used with an extra time of 0 when the service row is not found.
    std::int64_t defaultBase = 45;
    const auto service = db_.select("SELECT duration_minutes, estimated_minutes, extra_times_json FROM services WHERE id = ?",
                                    {line.serviceId});
    if (!service.empty()) {
        const auto* json = std::get_if<std::string>(&service[0][2]);
        // Called with a base of 0 because only the extras are wanted: 10 blocked, 15 processing
        // and 5 extra servicing minutes give 30.
        const db::ApptBlock block = db::computeApptBlock(0, json ? std::optional<std::string>(*json) : std::nullopt);
        extra = block.blockedMin + block.processingMin + block.extraServicingMin;
        // A column that holds no integer, such as NULL, is read as 0.
        const auto minutes = [](const db::SqlValue& v) {
            const auto* i = std::get_if<std::int64_t>(&v);
            return i ? *i : std::int64_t{0};
        };
        defaultBase = db::resolveBaseDur(minutes(service[0][0]), minutes(service[0][1]));
    }

    NormalizedLineEdit out;
    // The line id is always present, so a size of 1 at the end means that no change was found.
    nlohmann::json edit{{"lineId", lineId}};
    const bool staffChanged = hasStaff && staffIt->get<std::int64_t>() != line.staffId;
    if (staffChanged)
        edit["staffId"] = staffIt->get<std::int64_t>();
    // Compared with the offset in effect, so a request repeating the current start does not count
    // as a change.
    const bool startChanged = hasStart && startIt->get<std::int64_t>() != effective->startOffsetMin;
    if (startChanged)
        edit["startOffsetMin"] = startIt->get<std::int64_t>();

    if (hasLength && lengthIt->is_null()) {
        // Back to the service's own length: compare with what the line lasts now, with its new
        // staff member when the edit gives it one.
        std::int64_t current = effective->durationMin;
        if (staffChanged) {
            // The length may differ under the new staff member, so the timeline is worked out with
            // the line already reassigned.
            const auto shapes = occupancy.reassignTimelines(row.id, row.endAt, row.overrideMinutes, row.scheduledAt,
                                                            {{lineId, staffIt->get<std::int64_t>()}});
            const booking::LineSegment* only = nullptr;
            int count = 0;
            for (const auto& segment : shapes.reshaped.segments)
                if (segment.line.lineId == lineId) {
                    only = &segment;
                    ++count;
                }
            // Only a single segment gives a clear length; with none or several, the present
            // effective length stays the yardstick.
            if (count == 1)
                current = only->endMin - only->startMin;
        }
        // A stored override has to be cleared even if the length would not change. Without one,
        // extra 30 plus base 45 gives 75: a line lasting 75 needs nothing, one lasting 60 gets the
        // null.
        if (line.durationOverrideMin || extra + defaultBase != current)
            edit["durationOverrideMin"] = nullptr;
    } else if (hasLength || startChanged) {
        // A moved start brings the length along: if the request names none, the line's present
        // length is taken, so that moving it does not alter how long it lasts.
        const std::int64_t requested = hasLength ? lengthIt->get<std::int64_t>() : effective->durationMin;
        const bool same = requested == effective->durationMin;
        // Requested lengths include the service's extra time but an override stores only the base:
        // 75 requested with 30 extra gives 45.
        const std::int64_t base = requested - extra;
        if (same && !startChanged) {
            // Nothing to write for the length.
        } else if (same && (base < booking::kMinLineOverrideMinutes || base > booking::kMaxLineOverrideMinutes)) {
            // The length cannot be written as an override: the line must keep it as it is.
            out.keepLengthMin = requested;
        } else {
            // The extra time alone would fill the request: 30 requested with 30 extra leaves a
            // base of 0.
            if (base < 1)
                return refused("internal_error");
            // With a moved start, an unchanged 75 minutes, 30 extra and a current base of 45, the
            // base is 45 again and only the start is written. Had the current base been 40, an
            // override of 45 would be added to hold the length.
            const std::int64_t currentBase = line.durationOverrideMin.value_or(defaultBase);
            if (!same || base != currentBase)
                edit["durationOverrideMin"] = base;
        }
    }
    if (edit.size() > 1)
        out.edit = std::move(edit);
    return out;
}

MerchantRequestResult MerchantAppointmentHandlers::editLine(const MerchantRequest& request) {
    const auto row = checkPreconditions(request);
    if (!row)
        return MerchantRequestResult::rejected("stale");
    if (row->status != "scheduled")
        return MerchantRequestResult::rejected("invalid_status");
    if (row->seriesId)
        return MerchantRequestResult::rejected("series_not_supported");
    const NormalizedLineEdit normalized = normalizeEdit(*row, request.params);
    if (normalized.code)
        return MerchantRequestResult::rejected(*normalized.code);
    // The line already is as requested, so the answer is applied without a booking call or a
    // notification.
    if (!normalized.edit)
        return MerchantRequestResult::applied(row->id);
    nlohmann::json edit = *normalized.edit;
    edit["moveStartToFirstService"] = true;
    // The start just checked against the preconditions, written in UTC with milliseconds, goes
    // along with the edit.
    edit["expectedStart"] =
        QDateTime::fromMSecsSinceEpoch(row->scheduledAt.msSinceEpoch(), Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
    network::MerchantCheck check = checkFor(request);
    if (normalized.keepLengthMin) {
        const std::int64_t lineId = edit["lineId"].get<std::int64_t>();
        const std::int64_t keep = *normalized.keepLengthMin;
        // Wraps the usual check with a test that the line keeps its length, for a length that
        // cannot be written as an override. The old check is moved into the capture before the new
        // one is assigned to the same variable.
        check = [merchant = std::move(check), lineId, keep](const network::MerchantCheckArgs& args) -> std::optional<std::string> {
            const booking::LineSegment* only = nullptr;
            int count = 0;
            if (args.next)
                for (const auto& segment : args.next->segments)
                    if (segment.line.lineId == lineId) {
                        only = &segment;
                        ++count;
                    }
            // The count is tested first because `only` is null when no segment was found, which is
            // also the case without args.next. With keep at 3, a segment from 20 to 23 passes and
            // one from 20 to 25 is refused.
            if (count != 1 || only->endMin - only->startMin != keep)
                return std::string("internal_error");
            return merchant(args);
        };
    }
    return done(request, row->id, contractCode(book_.editLineForMerchant(row->id, edit, check, deviceId_)));
}

// The customer counterpart of done(); `at` is the time given to the notification, the existing
// start for a cancellation and the new start for a move.
MerchantRequestResult MerchantAppointmentHandlers::customerDone(const MerchantRequest& request, std::int64_t appointmentId,
                                                                const std::optional<std::string>& code,
                                                                const db::DateTime& at, const std::string& title,
                                                                const std::string& type) {
    if (code)
        return MerchantRequestResult::rejected(*code);
    notifications::NotificationService(db_, [this] { return now(); })
        .createForCustomerRequest(appointmentId, at, request.requestId, title, type);
    return MerchantRequestResult::applied(appointmentId);
}

MerchantRequestResult MerchantAppointmentHandlers::customer(const MerchantRequest& request) {
    // Comes before the other tests so that a redelivered request still in the inbox is deferred
    // again, rather than queued twice or judged against a row that has changed since.
    if (inbox_.contains(request.requestId))
        return MerchantRequestResult::deferred();
    if (request.kind != "cancel" && request.kind != "reschedule")
        return MerchantRequestResult::rejected("internal_error");
    const auto row = request.appointmentId
                         ? db_.appointments().selectOne(db::Where("id = ?", {*request.appointmentId}))
                         : std::nullopt;
    const nlohmann::json customerId = request.preconditions.value("customerId", nlohmann::json());
    // The appointment must belong to the customer named in the preconditions. A cancellation
    // compares nothing else with them; a reschedule also compares start and status.
    if (!row || !customerId.is_number_integer() || customerId.get<std::int64_t>() != row->customerId)
        return MerchantRequestResult::rejected("stale");
    return request.kind == "cancel" ? customerCancel(request, *row) : customerReschedule(request, *row);
}

MerchantRequestResult MerchantAppointmentHandlers::customerCancel(const MerchantRequest& request,
                                                                  const db::Appointment& row) {
    if (row.status != "scheduled")
        return MerchantRequestResult::rejected("invalid_status");
    std::optional<std::string> reason;
    // Unlike in a merchant cancellation, the reason is optional, and one that is not text is
    // ignored.
    if (const auto it = request.params.find("reason"); it != request.params.end() && it->is_string())
        reason = it->get<std::string>();
    return customerDone(request, row.id, book_.moveStatusForMerchant(row.id, "cancelled", deviceId_, reason),
                        row.scheduledAt, "Customer cancelled an appointment", "customer_appointment_cancelled");
}

MerchantRequestResult MerchantAppointmentHandlers::customerReschedule(const MerchantRequest& request,
                                                                      const db::Appointment& row) {
    const auto seen = readRfc3339(request.preconditions.value("scheduledAt", nlohmann::json()));
    const auto status = request.preconditions.find("status");
    // The start the customer saw is compared in whole seconds. An outdated start or status is
    // answered as "stale" before the status itself is judged.
    if (!seen || status == request.preconditions.end() || !status->is_string() ||
        status->get<std::string>() != row.status || seen->toSecsSinceEpoch() != row.scheduledAt.storedSeconds())
        return MerchantRequestResult::rejected("stale");
    if (row.status != "scheduled")
        return MerchantRequestResult::rejected("invalid_status");
    if (row.seriesId)
        return MerchantRequestResult::rejected("series_not_supported");
    const auto wanted = readRfc3339(request.params.value("scheduledAt", nlohmann::json()));
    if (!wanted)
        return MerchantRequestResult::rejected("internal_error");
    const db::DateTime requested = db::DateTime::fromQDateTime(*wanted);
    // A requested start equal to the current time is refused as well; it has to lie at least a
    // millisecond ahead.
    if (requested.msSinceEpoch() <= now().msSinceEpoch())
        return MerchantRequestResult::rejected("past_start");
    // With auto-confirm the move is tried at once and may still be refused. Otherwise the request
    // waits in the inbox with both the old and the wanted start, and the appointment is not
    // changed here.
    if (db::readStoreSettings(db_).bookingAutoConfirm)
        return customerDone(request, row.id, applyCustomerMove(row, requested), requested,
                            "Customer rescheduled an appointment", "customer_appointment_rescheduled");
    inbox_.queue(request, row.customerId, row.scheduledAt, requested);
    return MerchantRequestResult::deferred();
}

// Uses the same verifyCustomerMove rules as an unforced applyCustomerMove, so the two should be
// changed together. nullopt means no refusal.
std::optional<std::string> MerchantAppointmentHandlers::customerMoveRefusal(const db::Appointment& appointment,
                                                                            const db::DateTime& requestedStart) {
    const network::MerchantCheck check = [this](const network::MerchantCheckArgs& args) {
        return checks_.verifyCustomerMove(args);
    };
    return contractCode(book_.checkRescheduleForMerchant(appointment.id, requestedStart.toLocalTime(), check));
}

std::optional<std::string> MerchantAppointmentHandlers::applyCustomerMove(const db::Appointment& appointment,
                                                                          const db::DateTime& requestedStart, bool force) {
    network::MerchantCheck check;
    // Forcing replaces the customer rules with a check that accepts everything, and the flag is
    // passed to the booking call too. A refusal from that call itself is still returned.
    if (force)
        check = [](const network::MerchantCheckArgs&) -> std::optional<std::string> { return std::nullopt; };
    else
        check = [this](const network::MerchantCheckArgs& args) { return checks_.verifyCustomerMove(args); };
    return contractCode(
        book_.rescheduleForMerchant(appointment.id, requestedStart.toLocalTime(), check, deviceId_, force));
}

} // namespace glimmerpad::online_booking
