/*
 * Turns the cloud's JSON into requests the store can act on, and the appointment book's refusals
 * into the cloud's codes. Parsing starts from the id: without a usable one there is nothing to
 * answer under, so the item yields nothing, while after that the first failing check ends the
 * parse with an invalid request carrying the id. One strict reader handles the timestamps of both
 * the request and its preconditions. Of params only the outer shape is checked here, so code that
 * reads a member must test its type first, as fromCustomer and acknowledged do.
 */
#include "core/online_booking/merchant_request.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <array>

namespace glimmerpad::online_booking {

namespace {

// Kinds whose preconditions must be complete for parse to accept them. "create" is left out as it
// has no earlier state to compare; an unknown kind is not refused here either, but later, when the
// applier finds no handler for it.
const std::set<std::string> kMerchantEditKinds{"cancel", "no_show", "restore", "reschedule", "edit_line"};

// A value written as 30.0 is a float to the JSON library and fails here, while signed and unsigned
// integers both pass.
bool merchantIntOrNull(const nlohmann::json& v) { return v.is_null() || v.is_number_integer(); }

// The first problem of an edit's preconditions, or none.
std::optional<std::string> editPreconditionsProblem(const nlohmann::json& p) {
    const auto version = p.find("version");
    // The key has to be there even when its value is null, so a forgotten version is told apart
    // from one sent as null.
    if (version == p.end() || !merchantIntOrNull(*version))
        return "preconditions.version is not an integer or null";
    const auto status = p.find("status");
    if (status == p.end() || !status->is_string())
        return "preconditions.status missing";
    const auto scheduled = p.find("scheduledAt");
    if (scheduled == p.end() || !readRfc3339(*scheduled))
        return "preconditions.scheduledAt missing or unparseable";
    const auto lines = p.find("lines");
    if (lines == p.end() || !lines->is_array())
        return "preconditions.lines is not a list";
    // An empty list passes, since there is no line to find incomplete.
    for (const auto& line : *lines) {
        bool complete = line.is_object();
        if (complete) {
            const auto id = line.find("lineId");
            complete = id != line.end() && id->is_number_integer();
        }
        // Each key must be present, though its value may be null; the break keeps find from
        // running on a line already known to be bad.
        for (const char* key : {"startOffsetMin", "staffId", "durationOverrideMin"}) {
            if (!complete)
                break;
            const auto member = line.find(key);
            complete = member != line.end() && merchantIntOrNull(*member);
        }
        if (!complete)
            return "preconditions.lines has an incomplete line";
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> readRfc3339(const nlohmann::json& value, bool utcOnly) {
    if (!value.is_string())
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(?:Z|([+-])(\d{2}):(\d{2}))$)"));
    const QString text = QString::fromStdString(value.get<std::string>());
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // "-00:00" is refused here although its offset is zero.
    if (utcOnly && !(text.endsWith(QLatin1Char('Z')) || text.endsWith(QLatin1String("+00:00"))))
        return std::nullopt;
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    // The pattern only counts digits, so impossible dates such as February 30 are caught here. A
    // leap second written as 60 is refused too.
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    int offsetSecs = 0;
    // The sign group is empty when the text ends in Z, which leaves the offset at zero.
    if (m.capturedLength(8) > 0) {
        const int oh = m.captured(9).toInt(), om = m.captured(10).toInt();
        if (oh > 23 || om > 59)
            return std::nullopt;
        offsetSecs = (oh * 60 + om) * 60 * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    // Digits past the milliseconds are dropped.
    int ms = 0;
    // Padding before the cut gives short fractions their right weight: ".5" becomes "500" and 500
    // ms, ".123456" becomes "123" and 123 ms.
    if (m.capturedLength(7) > 1)
        ms = (m.captured(7).mid(1) + QStringLiteral("00")).left(3).toInt();
    // The written fields are first taken as if they were UTC, then the offset is taken away: 10:00
    // at +02:00 is 10:00 minus 7200 seconds, 08:00 UTC.
    const QDateTime wall(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
    return wall.addSecs(-offsetSecs);
}

// An origin that is absent or not text counts as the store's staff.
bool MerchantRequest::fromCustomer() const {
    const auto origin = params.find("origin");
    return origin != params.end() && origin->is_string() && origin->get<std::string>() == "customer";
}

std::set<MerchantAck> MerchantRequest::acknowledged() const {
    std::set<MerchantAck> out;
    const auto list = params.find("acknowledge");
    if (list == params.end() || !list->is_array())
        return out;
    for (const auto& item : *list) {
        if (!item.is_string())
            continue;
        const std::string text = item.get<std::string>();
        if (text == "outside_store_hours")
            out.insert(MerchantAck::outsideStoreHours);
        else if (text == "fully_booked")
            out.insert(MerchantAck::fullyBooked);
        else if (text == "resource_conflict")
            out.insert(MerchantAck::resourceConflict);
    }
    return out;
}

MerchantRequestParse MerchantRequest::parse(const nlohmann::json& item) {
    if (!item.is_object())
        return std::monostate{};
    const auto id = item.find("requestId");
    if (id == item.end() || !id->is_string() || id->get<std::string>().empty())
        return std::monostate{};
    // Filled in as the checks proceed, so a refusal at any later step already holds the id and,
    // when it was text, the kind.
    InvalidMerchantRequest invalid;
    invalid.requestId = id->get<std::string>();
    const auto kindIt = item.find("kind");
    if (kindIt != item.end() && kindIt->is_string())
        invalid.kind = kindIt->get<std::string>();
    const auto refuse = [&](std::string reason) {
        invalid.reason = std::move(reason);
        return MerchantRequestParse(invalid);
    };
    if (!invalid.kind || invalid.kind->empty())
        return refuse("kind is missing");
    const std::string& kind = *invalid.kind;
    const auto appt = item.find("appointmentId");
    // A missing appointmentId and a null one are treated alike.
    const bool apptNull = appt == item.end() || appt->is_null();
    if (!apptNull && !appt->is_number_integer())
        return refuse("appointmentId is not an integer");
    if (kind == "create" && !apptNull)
        return refuse("create must not carry an appointmentId");
    std::optional<std::int64_t> appointmentId;
    if (!apptNull)
        appointmentId = appt->get<std::int64_t>();
    if (kind != "create" && (!appointmentId || *appointmentId <= 0))
        return refuse("appointmentId missing or not positive");
    const auto member = [&](const char* key) -> const nlohmann::json& {
        // Static because the lambda returns a reference that must outlive the call. Being null, it
        // fails the string and object tests below just as a wrong type would.
        static const nlohmann::json none;
        const auto it = item.find(key);
        return it == item.end() ? none : *it;
    };
    if (!readRfc3339(member("createdAt"), true))
        return refuse("createdAt missing or unparseable");
    const auto expires = readRfc3339(member("expiresAt"), true);
    if (!expires)
        return refuse("expiresAt missing or unparseable");
    if (!member("params").is_object())
        return refuse("params is not an object");
    if (!member("preconditions").is_object())
        return refuse("preconditions is not an object");
    if (kMerchantEditKinds.count(kind))
        if (auto problem = editPreconditionsProblem(member("preconditions")))
            return refuse(std::move(*problem));
    MerchantRequest request;
    request.requestId = invalid.requestId;
    request.kind = kind;
    request.appointmentId = appointmentId;
    request.params = member("params");
    request.preconditions = member("preconditions");
    request.expiresAt = *expires;
    return request;
}

std::optional<std::string> contractCode(const std::optional<std::string>& code) {
    if (!code)
        return std::nullopt;
    // The book's finer code has no counterpart in the contract and is folded into the nearest one.
    if (*code == "staff_overlap_in_order")
        return std::string("staff_conflict");
    // A code the book newly returns has to be added here, or the cloud receives it as
    // "internal_error".
    static const std::set<std::string> kept{
        "staff_conflict",   "resource_conflict",    "customer_invalid",         "invalid_status",
        "staff_on_leave",   "staff_off_shift",      "fully_booked",             "outside_store_hours",
        "service_not_provided", "service_time_unavailable", "past_start", "reschedule_request_pending"};
    return kept.count(*code) ? *code : std::string("internal_error");
}

} // namespace glimmerpad::online_booking
