#include "core/online_booking/merchant_appointment_handlers.h"

#include "core/appointments/appointment_text.h"
#include "core/booking/booking_caps.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointments_table.h"
#include "core/network/server/route_deps.h"
#include "core/notifications/notification_service.h"

#include <set>

namespace glimmerpad::online_booking {

namespace {

network::RouteDeps bookDeps(db::AppDatabase& db, const std::string& deviceId, const network::Clock& clock) {
    network::RouteDeps deps;
    deps.database = &db;
    deps.clock = clock;
    deps.deviceId = deviceId;
    return deps;
}

} // namespace

MerchantAppointmentHandlers::MerchantAppointmentHandlers(db::AppDatabase& db, std::string deviceId, network::Clock clock)
    : db_(db), deviceId_(std::move(deviceId)), book_(bookDeps(db, deviceId_, clock)), checks_(db, clock),
      inbox_(db, clock), clock_(std::move(clock)) {}

db::DateTime MerchantAppointmentHandlers::now() const {
    return db::DateTime::fromMsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch()).count());
}

bool merchantLinesMatch(const nlohmann::json& lines, const std::vector<network::EffectiveLine>& effective) {
    if (!lines.is_array() || lines.size() != effective.size())
        return false;
    std::map<std::int64_t, const network::EffectiveLine*> byId;
    for (const auto& line : effective)
        byId[line.lineId] = &line;
    std::set<std::int64_t> seen;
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
        if (!intIs(entry, "staffId", line->second->staffId, false) ||
            !intIs(entry, "startOffsetMin", line->second->startOffsetMin, true) ||
            !intIs(entry, "durationOverrideMin", line->second->durationMin, true))
            return false;
    }
    return true;
}

const std::map<std::string, MerchantAppointmentHandlers::Handler>& MerchantAppointmentHandlers::handlers() {
    if (handlers_.empty()) {
        const auto byOrigin = [this](Handler merchant) -> Handler {
            return [this, merchant](const MerchantRequest& r) { return r.fromCustomer() ? customer(r) : merchant(r); };
        };
        handlers_["create"] = byOrigin([this](const MerchantRequest& r) { return create(r); });
        handlers_["cancel"] = byOrigin([this](const MerchantRequest& r) { return moveStatus(r, "cancelled"); });
        handlers_["no_show"] = byOrigin([this](const MerchantRequest& r) { return moveStatus(r, "no_show"); });
        handlers_["restore"] = byOrigin([this](const MerchantRequest& r) { return restore(r); });
        handlers_["reschedule"] = byOrigin([this](const MerchantRequest& r) { return reschedule(r); });
    }
    return handlers_;
}

std::optional<db::Appointment> MerchantAppointmentHandlers::checkPreconditions(const MerchantRequest& request) {
    if (!request.appointmentId)
        return std::nullopt;
    const auto row = db_.appointments().selectOne(db::Where("id = ?", {*request.appointmentId}));
    if (!row)
        return std::nullopt;
    const nlohmann::json& p = request.preconditions;
    const nlohmann::json version = p.value("version", nlohmann::json());
    if (!version.is_null() && (!version.is_number_integer() || version.get<std::int64_t>() != row->version))
        return std::nullopt;
    const auto scheduled = p.find("scheduledAt");
    const auto at = scheduled != p.end() && scheduled->is_string()
                        ? network::parseApptDateTime(scheduled->get<std::string>())
                        : std::nullopt;
    if (!at || at->toSecsSinceEpoch() != row->scheduledAt.storedSeconds())
        return std::nullopt;
    const auto status = p.find("status");
    if (status == p.end() || !status->is_string() || status->get<std::string>() != row->status)
        return std::nullopt;
    if (version.is_null()) {
        const auto effective =
            network::StaffOccupancy(db_).effectiveLinesOf(row->id, row->endAt, row->overrideMinutes, row->scheduledAt);
        if (!merchantLinesMatch(p.value("lines", nlohmann::json()), effective))
            return std::nullopt;
    }
    return row;
}

network::MerchantCheck MerchantAppointmentHandlers::checkFor(const MerchantRequest& request) {
    const std::set<network::MerchantAck> acks = request.acknowledged();
    return [this, acks](const network::MerchantCheckArgs& args) { return checks_.verify(args, acks); };
}

MerchantRequestResult MerchantAppointmentHandlers::done(const MerchantRequest& request, std::int64_t appointmentId,
                                                        const std::optional<std::string>& code, const std::string& title,
                                                        const std::string& type) {
    if (code)
        return MerchantRequestResult::rejected(*code);
    notifications::NotificationService(db_, [this] { return now(); })
        .createForAppointment(appointmentId, request.requestId, title, type, std::nullopt, request.requestId);
    return MerchantRequestResult::applied(appointmentId);
}

MerchantRequestResult MerchantAppointmentHandlers::create(const MerchantRequest& request) {
    const nlohmann::json& params = request.params;
    // The customer: exactly one of an existing live customer and a new one.
    const nlohmann::json customer = params.value("customer", nlohmann::json());
    const auto present = [&](const char* key) { return customer.is_object() && customer.contains(key) && !customer[key].is_null(); };
    if (!customer.is_object() || present("customerId") == present("newCustomer"))
        return MerchantRequestResult::rejected("customer_invalid");
    std::function<std::optional<std::int64_t>()> resolve;
    if (present("customerId")) {
        const nlohmann::json& id = customer["customerId"];
        if (!id.is_number_integer() || id.get<std::int64_t>() <= 0)
            return MerchantRequestResult::rejected("customer_invalid");
        const std::int64_t customerId = id.get<std::int64_t>();
        resolve = [this, customerId]() -> std::optional<std::int64_t> {
            if (book_.isLiveCustomer(customerId))
                return customerId;
            return std::nullopt;
        };
    } else {
        const nlohmann::json& fresh = customer["newCustomer"];
        const auto name = fresh.is_object() ? fresh.find("name") : nlohmann::json::const_iterator();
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
        resolve = [this, newName, options]() -> std::optional<std::int64_t> {
            return db::createCustomerRow(db_, newName, options);
        };
    }
    const auto start = readRfc3339(params.value("scheduledAt", nlohmann::json()));
    std::vector<network::MerchantLine> lines;
    bool linesOk = params.contains("services") && params["services"].is_array() && !params["services"].empty();
    if (linesOk)
        for (const auto& entry : params["services"]) {
            const auto service = entry.is_object() ? entry.find("serviceId") : nlohmann::json::const_iterator();
            if (!entry.is_object() || service == entry.end() || !service->is_number_integer() ||
                service->get<std::int64_t>() <= 0) {
                linesOk = false;
                break;
            }
            network::MerchantLine line;
            line.serviceId = service->get<std::int64_t>();
            const auto staff = entry.find("staffId");
            if (staff != entry.end() && !staff->is_null()) {
                if (!staff->is_number_integer() || staff->get<std::int64_t>() <= 0) {
                    linesOk = false;
                    break;
                }
                line.staffId = staff->get<std::int64_t>();
            }
            lines.push_back(line);
        }
    if (linesOk && booking::servicesPerGuestRefusal(std::vector<std::int64_t>(lines.size(), 0)))
        linesOk = false;
    const auto notes = params.find("notes");
    const bool notesOk = notes == params.end() || notes->is_null() || notes->is_string();
    if (!start || !linesOk || !notesOk)
        return MerchantRequestResult::rejected("internal_error");
    network::MerchantCreateRequest create;
    create.acks = request.acknowledged();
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
    return done(request, made.appointmentId.value_or(0), contractCode(made.refusal), "Merchant created an appointment",
                "merchant_appointment_created");
}

MerchantRequestResult MerchantAppointmentHandlers::moveStatus(const MerchantRequest& request, const std::string& target) {
    const auto row = checkPreconditions(request);
    if (!row)
        return MerchantRequestResult::rejected("stale");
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
    if (row->seriesId)
        return MerchantRequestResult::rejected("series_not_supported");
    const auto start = readRfc3339(request.params.value("scheduledAt", nlohmann::json()));
    if (!start)
        return MerchantRequestResult::rejected("internal_error");
    return done(request, row->id,
                contractCode(book_.rescheduleForMerchant(row->id, start->toLocalTime(), checkFor(request), deviceId_)));
}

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
    if (inbox_.contains(request.requestId))
        return MerchantRequestResult::deferred();
    if (request.kind != "cancel" && request.kind != "reschedule")
        return MerchantRequestResult::rejected("internal_error");
    const auto row = request.appointmentId
                         ? db_.appointments().selectOne(db::Where("id = ?", {*request.appointmentId}))
                         : std::nullopt;
    const nlohmann::json customerId = request.preconditions.value("customerId", nlohmann::json());
    if (!row || !customerId.is_number_integer() || customerId.get<std::int64_t>() != row->customerId)
        return MerchantRequestResult::rejected("stale");
    return request.kind == "cancel" ? customerCancel(request, *row) : customerReschedule(request, *row);
}

MerchantRequestResult MerchantAppointmentHandlers::customerCancel(const MerchantRequest& request,
                                                                  const db::Appointment& row) {
    if (row.status != "scheduled")
        return MerchantRequestResult::rejected("invalid_status");
    std::optional<std::string> reason;
    if (const auto it = request.params.find("reason"); it != request.params.end() && it->is_string())
        reason = it->get<std::string>();
    return customerDone(request, row.id, book_.moveStatusForMerchant(row.id, "cancelled", deviceId_, reason),
                        row.scheduledAt, "Customer cancelled an appointment", "customer_appointment_cancelled");
}

MerchantRequestResult MerchantAppointmentHandlers::customerReschedule(const MerchantRequest& request,
                                                                      const db::Appointment& row) {
    const auto seen = readRfc3339(request.preconditions.value("scheduledAt", nlohmann::json()));
    const auto status = request.preconditions.find("status");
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
    if (requested.msSinceEpoch() <= now().msSinceEpoch())
        return MerchantRequestResult::rejected("past_start");
    if (db::readStoreSettings(db_).bookingAutoConfirm)
        return customerDone(request, row.id, applyCustomerMove(row, requested), requested,
                            "Customer rescheduled an appointment", "customer_appointment_rescheduled");
    inbox_.queue(request, row.customerId, row.scheduledAt, requested);
    return MerchantRequestResult::deferred();
}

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
    if (force)
        check = [](const network::MerchantCheckArgs&) -> std::optional<std::string> { return std::nullopt; };
    else
        check = [this](const network::MerchantCheckArgs& args) { return checks_.verifyCustomerMove(args); };
    return contractCode(
        book_.rescheduleForMerchant(appointment.id, requestedStart.toLocalTime(), check, deviceId_, force));
}

} // namespace glimmerpad::online_booking
