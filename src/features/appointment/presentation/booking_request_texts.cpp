/*
 * Turns request, reschedule and deposit data into the short strings that the booking screens show.
 * The functions keep no state between calls and take the language as an argument where words are
 * translated, so a caller refreshes its texts by calling again. Missing names are replaced by an
 * id, a guest number or a generic guest label, depending on the function. Times are converted to
 * local time before formatting. Statuses arrive as plain strings and are matched exactly, so the
 * spelling in these comparisons has to agree with the data.
 */
#include "features/appointment/presentation/booking_request_texts.h"

#include "core/network/http/api_error.h"
#include "core/utils/english_date_format.h"

#include <QLocale>

#include <algorithm>
#include <map>

namespace glimmerpad::appointment {

namespace {

QString idText(std::int64_t id) { return QStringLiteral("#") + QString::number(id); }

// An empty name counts as missing, the same as no name at all: service id 7 without a name reads
// "#7".
QString serviceNameOf(const BookingRequestServiceDto& line) {
    return line.serviceName && !line.serviceName->isEmpty() ? *line.serviceName : idText(line.serviceId);
}

// The locale is fixed, so month names and AM/PM do not follow the system locale or the staff's
// language.
QString englishMonthDayTime(const QDateTime& t) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(t, QStringLiteral("MMM d, h:mm AP"));
}

} // namespace

QString onlineGuestText(AppLanguage language) {
    return tr3(language, QStringLiteral("Online Guest"), QStringLiteral("線上訪客"), QStringLiteral("线上访客"));
}

// The literal "Online Guest" is compared exactly so that a stored placeholder is shown translated.
// Trimming serves just the blank test: a name with outer spaces is returned with them.
QString requestCustomerName(const std::optional<QString>& name, AppLanguage language) {
    if (!name || name->trimmed().isEmpty() || *name == QStringLiteral("Online Guest"))
        return onlineGuestText(language);
    return *name;
}

RequestStatusInfo requestStatusInfo(const BookingRequestDto& request, AppLanguage language) {
    const QString& s = request.status;
    // This test must stay ahead of the plain "rejected" one below, which would otherwise catch
    // automatic declines too and lose their separate label. The tone is the same for both.
    if (s == QStringLiteral("rejected") && request.autoDeclined)
        return {tr3(language, QStringLiteral("Declined automatically"), QStringLiteral("已自動婉拒"),
                    QStringLiteral("已自动婉拒")),
                QStringLiteral("declined")};
    if (s == QStringLiteral("accepted"))
        return {tr3(language, QStringLiteral("Accepted"), QStringLiteral("已接受"), QStringLiteral("已接受")),
                QStringLiteral("accepted")};
    if (s == QStringLiteral("rejected"))
        return {tr3(language, QStringLiteral("Declined"), QStringLiteral("已拒絕"), QStringLiteral("已拒绝")),
                QStringLiteral("declined")};
    if (s == QStringLiteral("cancelled"))
        return {tr3(language, QStringLiteral("Cancelled"), QStringLiteral("已取消"), QStringLiteral("已取消")),
                QStringLiteral("closed")};
    if (s == QStringLiteral("expired"))
        return {tr3(language, QStringLiteral("Expired"), QStringLiteral("已過期"), QStringLiteral("已过期")),
                QStringLiteral("closed")};
    if (s == QStringLiteral("superseded"))
        return {tr3(language, QStringLiteral("Closed (appointment changed)"), QStringLiteral("已關閉（預約已變更）"),
                    QStringLiteral("已关闭（预约已变更）")),
                QStringLiteral("closed")};
    // The fallback for a status that matched nothing above, "pending" included. A new status
    // therefore reads as pending until it gets its own branch.
    return {tr3(language, QStringLiteral("Pending"), QStringLiteral("待處理"), QStringLiteral("待处理")),
            QStringLiteral("pending")};
}

// The end carries no date, so a request that runs past midnight reads like "Mar 5, 11:00 PM –
// 12:30 AM".
QString requestTimeText(const BookingRequestDto& request) {
    return englishMonthDayTime(request.requestedStart.toLocalTime()) + QStringLiteral(" – ") +
           utils::formatEnglishTime(request.requestedEnd.toLocalTime());
}

QString requestServicesLine(const std::vector<BookingRequestServiceDto>& lines) {
    if (lines.empty())
        return {};
    QStringList staff;
    QStringList services;
    // Staff names are listed once, in order of first appearance, while services are kept even when
    // repeated. Lines (Cut, A), (Color, A), (Cut, B) give "A, B · Cut + Color + Cut".
    for (const auto& line : lines) {
        if (line.staffName && !line.staffName->isEmpty() && !staff.contains(*line.staffName))
            staff << *line.staffName;
        services << serviceNameOf(line);
    }
    // The id fallback applies when no line names its staff; one unnamed line among named ones is
    // simply left out. front() relies on the early return for empty input above.
    const QString staffPart = staff.isEmpty() ? idText(lines.front().staffId) : staff.join(QStringLiteral(", "));
    return staffPart + QStringLiteral(" · ") + services.join(QStringLiteral(" + "));
}

QString closedServicesLine(const std::vector<BookingRequestServiceDto>& lines) {
    QStringList services;
    for (const auto& line : lines)
        services << serviceNameOf(line);
    return services.join(QStringLiteral(" + "));
}

// Unlike requestServicesLine, the staff fallback is decided per line, so an unnamed technician
// shows up as an id even when other lines have names.
QString serviceRowText(const BookingRequestServiceDto& line) {
    const QString staff = line.staffName && !line.staffName->isEmpty() ? *line.staffName : idText(line.staffId);
    return serviceNameOf(line) + QStringLiteral(" · ") + staff;
}

// Each pair holds the service first and the staff name second, the reverse of the order in the
// text. There are no ids here to fall back on, so an unnamed technician is skipped, and the
// separator goes too when nobody is named.
QString rescheduleServicesLine(const std::vector<std::pair<QString, QString>>& services) {
    QStringList staff;
    QStringList names;
    for (const auto& [service, staffName] : services) {
        if (!staffName.isEmpty() && !staff.contains(staffName))
            staff << staffName;
        names << service;
    }
    const QString servicePart = names.join(QStringLiteral(" + "));
    return staff.isEmpty() ? servicePart : staff.join(QStringLiteral(", ")) + QStringLiteral(" · ") + servicePart;
}

std::vector<std::pair<std::int64_t, std::vector<BookingRequestServiceDto>>>
linesByGuest(const std::vector<BookingRequestServiceDto>& lines) {
    // The map supplies the ascending guest order, and push_back keeps the order of lines within a
    // guest. Lines a, b, c with guest indexes 1, 0, 1 come out as 0: b, then 1: a, c. A guest
    // without lines has no entry, so callers must not treat a position in the result as a guest
    // index.
    std::map<std::int64_t, std::vector<BookingRequestServiceDto>> groups;
    for (const auto& line : lines)
        groups[line.guestIndex].push_back(line);
    return {groups.begin(), groups.end()};
}

// The booker is guest 0 and takes the name from the request itself; the guests list is searched
// for other indexes, and the first match wins. A name is returned trimmed.
QString requestGuestName(const BookingRequestDto& request, std::int64_t guestIndex, AppLanguage language) {
    std::optional<QString> name;
    if (guestIndex == 0) {
        name = request.customerName;
    } else {
        for (const auto& guest : request.guests)
            if (guest.guestIndex == guestIndex) {
                name = guest.name;
                break;
            }
    }
    if (name && !name->trimmed().isEmpty())
        return name->trimmed();
    // Indexes start at 0 but people are counted from 1, so an unnamed guest with index 2 reads
    // "Guest 3" and an unnamed booker "Guest 1".
    const QString number = QString::number(guestIndex + 1);
    return tr3(language, QStringLiteral("Guest "), QStringLiteral("客人 "), QStringLiteral("客人 ")) + number;
}

QString partyPillText(std::int64_t size, AppLanguage language) {
    return QString::number(size) +
           tr3(language, QStringLiteral(" guests"), QStringLiteral(" 位客人"), QStringLiteral(" 位客人"));
}

bool readsAsReschedule(const BookingRequestDto& request) { return request.isReschedule || request.legacyReschedule; }

QString rescheduleDiffText(const BookingRequestDto& request, AppLanguage language) {
    // isReschedule is tested directly rather than through readsAsReschedule, so a request marked
    // just as legacyReschedule gives no comparison line.
    if (!request.isReschedule || !request.originalStart || request.status != QStringLiteral("pending"))
        return {};
    // The original end is optional. Without it the old time is a single date and time, while the
    // new time is still a range.
    const QString original =
        request.originalEnd ? utils::formatEnglishRange(request.originalStart->toLocalTime(), request.originalEnd->toLocalTime())
                            : utils::formatEnglishDateTime(request.originalStart->toLocalTime());
    const QString fresh =
        utils::formatEnglishRange(request.requestedStart.toLocalTime(), request.requestedEnd.toLocalTime());
    return tr3(language, QStringLiteral("Original: "), QStringLiteral("原時間："), QStringLiteral("原时间：")) + original +
           tr3(language, QStringLiteral(" → New: "), QStringLiteral(" → 新時間："), QStringLiteral(" → 新时间：")) + fresh;
}

// The conditions are independent, so several warnings can appear together, and the order of these
// blocks is the order on screen.
QStringList rescheduleWarnings(const BookingRequestDto& request, AppLanguage language) {
    QStringList out;
    if (!readsAsReschedule(request))
        return out;
    // The party size changes just the wording, "group" or "appointment"; the flag alone decides
    // whether the warning appears.
    if (request.partyEdited)
        out << (request.partySize() >= 2
                    ? tr3(language,
                          QStringLiteral("The store changed this group after it was booked. Accepting replaces those "
                                         "changes with the customer's request."),
                          QStringLiteral("店家在預約後修改過這個團體。接受後，這些修改會被客人的申請取代。"),
                          QStringLiteral("店家在预约后修改过这个团体。接受后，这些修改会被客人的申请取代。"))
                    : tr3(language,
                          QStringLiteral("The store changed this appointment after it was booked. Accepting replaces "
                                         "those changes with the customer's request."),
                          QStringLiteral("店家在預約後修改過這筆預約。接受後，這些修改會被客人的申請取代。"),
                          QStringLiteral("店家在预约后修改过这笔预约。接受后，这些修改会被客人的申请取代。")));
    if (request.storeChoicesKept)
        out << tr3(language,
                   QStringLiteral("You changed the technician or room on this appointment; accepting keeps your "
                                  "choice and only moves the time."),
                   QStringLiteral("你已更改此預約的技師或房間；接受後會保留你的選擇，只更改時間。"),
                   QStringLiteral("你已更改此预约的技师或房间；接受后会保留你的选择，只更改时间。"));
    if (request.staffChanges)
        out << tr3(language,
                   QStringLiteral("The customer picked a specific technician; accepting puts that technician on the "
                                  "service."),
                   QStringLiteral("客人指定了技師；接受後會改由該技師負責此服務。"),
                   QStringLiteral("客人指定了技师；接受后会改由该技师负责此服务。"));
    if (request.legacyReschedule)
        out << tr3(language,
                   QStringLiteral("Older reschedule request: the original appointment was cancelled. Keep original "
                                  "will try to restore it."),
                   QStringLiteral("較早的改期申請：原預約已被取消。按「保留原時間」會嘗試恢復原預約。"),
                   QStringLiteral("较早的改期申请：原预约已被取消。按「保留原时间」会尝试恢复原预约。"));
    return out;
}

// Both original times are plain values here, so there is no shorter form as in rescheduleDiffText,
// and the status plays no part.
QString customerRescheduleTimeLine(const CustomerRescheduleDto& r, AppLanguage language) {
    return tr3(language, QStringLiteral("Original: "), QStringLiteral("原時間："), QStringLiteral("原时间：")) +
           utils::formatEnglishRange(r.originalStart.toLocalTime(), r.originalEnd.toLocalTime()) +
           tr3(language, QStringLiteral(" → New: "), QStringLiteral(" → 新時間："), QStringLiteral(" → 新时间：")) +
           utils::formatEnglishRange(r.requestedStart.toLocalTime(), r.requestedEnd.toLocalTime());
}

QString customerRescheduleDeadline(const CustomerRescheduleDto& r, AppLanguage language) {
    const QString at = utils::formatEnglishDateTime(r.expiresAt.toLocalTime());
    // Word order differs by language: English puts its words before the time, Chinese wraps them
    // around it. That is why the English suffix is empty.
    return tr3(language, QStringLiteral("Respond by "), QStringLiteral("請於 "), QStringLiteral("请于 ")) + at +
           tr3(language, QString(), QStringLiteral(" 前回覆"), QStringLiteral(" 前回复"));
}

QString bookingRequestLoadErrorMessage(const std::exception_ptr& failure, AppLanguage language,
                                       const QString& fallback) {
    // A 403 is the one failure with its own explanation, since staff can resolve it by having a
    // role changed. Other failures show the caller's fallback, which must already be in the right
    // language.
    if (network::replyStatus(failure) == 403)
        return tr3(language,
                   QStringLiteral("You don't have permission to view booking requests. Ask a manager to turn on "
                                  "\"Manage booking requests\" for your role."),
                   QStringLiteral("你沒有查看預約請求的權限。請主管為你的角色開啟「管理預約請求」。"),
                   QStringLiteral("你没有查看预约请求的权限。请主管为你的角色开启“管理预约请求”。"));
    return fallback;
}

} // namespace glimmerpad::appointment

namespace glimmerpad::appointment {

// No status, or one outside this list, means no badge. The list has to stay in step with the
// branches of depositBadgeText.
bool depositBadgeShows(const std::optional<QString>& status) {
    static const QStringList shown = {"held",     "captured", "capture_failed", "voided",   "refunding",
                                      "refunded", "refund_failed", "retained",   "credited", "refunded_externally"};
    return status && shown.contains(*status);
}

// Expects a status that depositBadgeShows accepts. The last branch does no test of its own and
// stands for "refunded_externally", so a status added to the list without a branch here would read
// as refunded elsewhere.
QString depositBadgeText(const QString& s, std::optional<std::int64_t> amountCents, AppLanguage l) {
    QString label;
    bool withAmount = false;
    if (s == QStringLiteral("held")) {
        label = tr3(l, QStringLiteral("Deposit held"), QStringLiteral("訂金已預留"), QStringLiteral("订金已预留"));
        withAmount = true;
    } else if (s == QStringLiteral("captured")) {
        label = tr3(l, QStringLiteral("Deposit paid"), QStringLiteral("訂金已收取"), QStringLiteral("订金已收取"));
        withAmount = true;
    } else if (s == QStringLiteral("capture_failed")) {
        label = tr3(l, QStringLiteral("Deposit failed"), QStringLiteral("訂金收取失敗"), QStringLiteral("订金收取失败"));
    } else if (s == QStringLiteral("voided")) {
        label = tr3(l, QStringLiteral("Deposit released"), QStringLiteral("訂金已釋放"), QStringLiteral("订金已释放"));
    } else if (s == QStringLiteral("refunding")) {
        label = tr3(l, QStringLiteral("Refunding deposit"), QStringLiteral("訂金退款中"), QStringLiteral("订金退款中"));
        withAmount = true;
    } else if (s == QStringLiteral("refunded")) {
        label = tr3(l, QStringLiteral("Deposit refunded"), QStringLiteral("訂金已退款"), QStringLiteral("订金已退款"));
    } else if (s == QStringLiteral("refund_failed")) {
        label = tr3(l, QStringLiteral("Refund failed"), QStringLiteral("退款失敗"), QStringLiteral("退款失败"));
    } else if (s == QStringLiteral("retained")) {
        label = tr3(l, QStringLiteral("Deposit kept"), QStringLiteral("訂金已保留"), QStringLiteral("订金已保留"));
        withAmount = true;
    } else if (s == QStringLiteral("credited")) {
        label = tr3(l, QStringLiteral("Deposit credited"), QStringLiteral("訂金已轉儲值"), QStringLiteral("订金已转储值"));
    } else {
        label = tr3(l, QStringLiteral("Refunded elsewhere"), QStringLiteral("已於他處退款"), QStringLiteral("已于他处退款"));
    }
    // The amount is in cents and is left out when unknown, even for a status that shows one. A
    // held deposit of 2550 cents becomes 25.5 and reads "Deposit held $25.50", the two fixed
    // decimals keeping the last zero.
    if (withAmount && amountCents)
        label += QStringLiteral(" $") + QString::number(double(*amountCents) / 100.0, 'f', 2);
    return label;
}

} // namespace glimmerpad::appointment
