/*
 * Holds the state that the flows of one open sheet share, and wraps the ports so that a flow can
 * toast, report or log without testing whether the port is set. The busy flag can go on and off,
 * while the open flag is cleared once by close() and stays cleared. confirmOutsideHours reads the
 * hours through sheetStoreHours, asks only when the start falls outside them, and looks at the
 * guarded sheet pointer again after its waits, because the sheet can close in between.
 */
#include "features/appointment/presentation/appt_sheet_core.h"

#include "core/utils/english_date_format.h"
#include "shared/l10n/app_localizations.h"

#include <exception>

namespace glimmerpad::appointment {

ApptSheetCore::ApptSheetCore(ApptItemPtr item, ApptSheetPorts ports, ApptSheetCallbacks callbacks, bool use24h,
                             bool isDark, QObject* parent)
    : QObject(parent), item_(std::move(item)), ports_(std::move(ports)), callbacks_(std::move(callbacks)),
      use24h_(use24h), isDark_(isDark) {}

// A plain flag, not a counter: after two calls with true, a single false clears it.
void ApptSheetCore::setBusy(bool busy) {
    if (busy_ == busy)
        return;
    busy_ = busy;
    emit busyChanged();
}

void ApptSheetCore::close() {
    if (!open_)
        return;
    // Cleared before the signal, so a directly connected slot already sees isOpen() as false and a
    // nested close() returns at once.
    open_ = false;
    emit closed();
}

void ApptSheetCore::toast(SheetToast kind, const QString& text, std::optional<int> durationMs) const {
    if (ports_.toast)
        ports_.toast(kind, text, durationMs);
}

void ApptSheetCore::reportError(const std::string& reason, const std::exception_ptr& failure) const {
    if (!ports_.report)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "appointment detail: " + reason + " failed (" + obs::failureText(failure) + ")";
    draft.context["reason"] = reason;
    draft.context["appointmentId"] = item_->appointmentId;
    draft.error = failure;
    // A throwing report port is swallowed, so that reporting one failure cannot raise another in
    // the flow that is handling it.
    try {
        ports_.report(std::move(draft));
    } catch (...) {
    }
}

void ApptSheetCore::logAppt(const std::string& action, const QString& sentence, nlohmann::ordered_json extra) const {
    if (!ports_.recordAction)
        return;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["appointmentId"] = item_->appointmentId;
    // The extra keys go in after appointmentId, so an extra key of that name replaces it. An array
    // or plain value must not be passed: key() throws for those, and this loop is outside the try.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data[it.key()] = it.value();
    try {
        ports_.recordAction(action, sentence, std::move(data));
    } catch (...) {
    }
}

// Unknown ids are skipped, so the result can be shorter than the input: ids 3, 9, 1 with only 1
// and 3 known give the names of 3 and 1.
std::vector<QString> ApptSheetCore::roomNames(const std::vector<std::int64_t>& resourceIds) const {
    std::map<std::int64_t, QString> names;
    if (ports_.knownResources)
        for (const auto& r : ports_.knownResources())
            names.emplace(r.id, r.name);
    std::vector<QString> out;
    for (std::int64_t id : resourceIds)
        if (auto it = names.find(id); it != names.end())
            out.push_back(it->second);
    return out;
}

QString ApptSheetCore::staffNameOf(std::int64_t staffId, const ApptServiceDto& line) const {
    if (ports_.activeStaff)
        for (const auto& s : ports_.activeStaff())
            if (s.id == staffId)
                return s.name;
    return line.staffName;
}

// The pointer leads into the item's own services, so it must not be kept longer than the item.
const ApptServiceDto* ApptSheetCore::lineById(std::int64_t lineId) const {
    for (const auto& line : item_->services)
        if (line.id == lineId)
            return &line;
    return nullptr;
}

QString apptSlotLabel(const QDateTime& moment, bool use24h) {
    // The time goes in as minutes since midnight, without seconds: 14:30 becomes 14 * 60 + 30 =
    // 870.
    return utils::formatEnglishMonthDay(moment) + QStringLiteral(", ") +
           formatApptTime(moment.time().hour() * 60 + moment.time().minute(), use24h);
}

bool rescheduleOutsideStoreHours(const booking::StoreHours& hours, const QDateTime& moment) {
    const QString time = moment.time().toString(QStringLiteral("HH:mm"));
    return !isWithinStoreHours(hours, moment.date(), time);
}

QString staffOnLeaveText(const QString& staffName, const QString& serviceName, const utils::TimeOffWindow& leave,
                         const QDateTime& start, const QDateTime& end, bool use24h) {
    auto timeLabel = [use24h](const QDateTime& t) { return formatApptTime(t.time().hour() * 60 + t.time().minute(), use24h); };
    const QString span = leaveSpanLabel(leave, start.date(), [](const QDateTime& t) { return utils::formatEnglishMonthDay(t); },
                                        timeLabel);
    // The arg() overload with several strings fills all places in one pass, so a name that
    // contains "%2" is not taken for a placeholder.
    return tr3(QStringLiteral("%1 is on leave %2 and can't take %3 (%4 – %5). Pick another time or technician."),
               QStringLiteral("%1 在 %2 請假，不能做「%3」（%4 – %5）。請換時間或換技師。"),
               QStringLiteral("%1 在 %2 请假，不能做「%3」（%4 – %5）。请换时间或换技师。"))
        .arg(staffName, span, serviceName, timeLabel(start), timeLabel(end));
}

void toastStaffOnLeave(const ApptSheetCore& sheet, const QString& staffName, const QString& serviceName,
                       const utils::TimeOffWindow& leave, const QDateTime& start, const QDateTime& end) {
    sheet.toast(SheetToast::error, staffOnLeaveText(staffName, serviceName, leave, start, end, sheet.use24h()));
}

QCoro::Task<booking::StoreHours> sheetStoreHours(SheetRef sheet) {
    if (!sheet || !sheet->ports().storeHours)
        co_return booking::StoreHours();
    // The copy stays in the coroutine's frame, so the callable outlives the wait even if the sheet
    // and its ports are destroyed meanwhile.
    auto read = sheet->ports().storeHours;
    std::optional<booking::StoreHours> hours;
    try {
        hours = co_await read();
    } catch (...) {
        hours.reset();
    }
    co_return hours.value_or(booking::StoreHours());
}

// Only the start is judged; a service that starts inside the hours and runs past closing is not
// asked about.
QCoro::Task<bool> confirmOutsideHours(SheetRef sheet, QDateTime start) {
    const booking::StoreHours hours = co_await sheetStoreHours(sheet);
    if (!sheetOpen(sheet))
        co_return false;
    if (!rescheduleOutsideStoreHours(hours, start))
        co_return true;
    // With no way to ask, a start outside the hours counts as refused.
    if (!sheet->ports().ask)
        co_return false;
    auto ask = sheet->ports().ask;
    const bool yes = co_await ask(tr3("Outside Store Hours", "非營業時段", "非营业时段"),
                                  tr3("This service starts outside store hours. Save the new time anyway?",
                                      "這項服務的開始時間超出營業時間，仍要儲存新時間嗎？",
                                      "这项服务的开始时间超出营业时间，仍要保存新时间吗？"),
                                  tr3("Go Back", "返回修改", "返回修改"), tr3("Save Anyway", "仍然儲存", "仍然保存"));
    // The sheet may have closed while the question was showing; a "yes" then no longer counts.
    co_return yes && sheetOpen(sheet);
}

} // namespace glimmerpad::appointment
