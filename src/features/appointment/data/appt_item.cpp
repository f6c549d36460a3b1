/*
 * Builds the calendar's appointment from the received one and derives times, lengths, people and
 * texts from the copied fields. Lines become timeline input in two ways: as stored, with their
 * pins and lengths, and as their services alone would have them. The stored form feeds one
 * timeline kept with the item, from which ends and current starts are read; the questions about
 * timing in turn set it against the other form. Offsets count minutes from the appointment's
 * start.
 */
#include "features/appointment/data/appt_item.h"

#include "core/booking/booking_caps.h"
#include "core/models/extra_times.h"

#include <cmath>
#include <set>
#include <stdexcept>

namespace glimmerpad::appointment {

namespace {

struct StatusRow {
    ApptStatus status;
    const char* wire;
    const char* label;
    unsigned accent;
    unsigned lightTint;
};

// The first row is what statusRow() falls back to. Putting another status first would change the
// fallback there but not in apptStatusFromWire(), which names scheduled itself.
constexpr StatusRow kStatusRows[] = {
    {ApptStatus::scheduled, "scheduled", "Scheduled", 0x8680F0, 0xEAE9F6},
    {ApptStatus::checkedIn, "checked_in", "Checked-in", 0xD5B526, 0xF9F4DE},
    {ApptStatus::completed, "completed", "Completed", 0x3E8465, 0xE2EDE8},
    {ApptStatus::cancelled, "cancelled", "Cancelled", 0x939CB7, 0xF0F1F5},
    {ApptStatus::noShow, "no_show", "No Show", 0xD1584F, 0xF8E6E5},
};

constexpr unsigned kDarkCard = 0x28251F;
constexpr double kDarkTintAlpha = 0.22;

const StatusRow& statusRow(ApptStatus status) {
    for (const auto& row : kStatusRows)
        if (row.status == status)
            return row;
    return kStatusRows[0];
}

QString hexColour(unsigned rgb) {
    // Padding to six digits keeps leading zeros, so 0x00FF10 gives "#00FF10".
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

// The accent at the given opacity over an opaque background, channel by channel.
unsigned composedOver(unsigned accent, unsigned background, double alpha) {
    unsigned out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double a = (accent >> shift) & 0xFF;
        const double b = (background >> shift) & 0xFF;
        // Each channel is rounded on its own before it is shifted back. The scheduled accent's red
        // 0x86 over 0x28 at 0.22 is 134 * 0.22 + 40 * 0.78 = 60.68, so 61 or 0x3D.
        out |= static_cast<unsigned>(std::lround(a * alpha + b * (1.0 - alpha))) << shift;
    }
    return out;
}

// A service line's block; extra times the catalogue can no longer read count as none, so one bad
// service never takes the whole calendar down.
models::ApptBlock lineBlock(std::int64_t baseMin, const std::optional<QString>& extraTimesJson) {
    const std::optional<std::string> text =
        extraTimesJson ? std::optional<std::string>(extraTimesJson->toStdString()) : std::nullopt;
    // Only std::invalid_argument is turned into a block without extra times; other exceptions go
    // on to the caller. The base minutes are kept in both cases.
    try {
        return models::computeApptBlock(baseMin, text);
    } catch (const std::invalid_argument&) {
        return models::apptBlockFromSegments(baseMin, {});
    }
}

// A length of 0 or less is taken as 45; 1 and up pass unchanged.
std::int64_t atLeastOneOr45(std::int64_t minutes) {
    return minutes < 1 ? 45 : minutes;
}

// The line as automatic timing would place it: its service's own length, no pin.
booking::TimelineLine naturalLine(const ApptServiceDto& s) {
    // With an override, durationMin is passed over for the service's base length; without one it
    // is used as it stands. An override of 50 on a base of 30 thus gives 30 here, while
    // timelineLine() works from durationMin.
    const std::int64_t base = atLeastOneOr45(s.durationOverrideMin ? s.serviceBaseMin : s.durationMin);
    const models::ApptBlock block = lineBlock(base, s.extraTimesJson);
    booking::TimelineLine line;
    line.lineId = s.id;
    line.serviceId = s.serviceId;
    line.staffId = s.staffId;
    line.totalMin = block.totalBlockMin();
    line.strictMin = block.strictBlockMin();
    line.sortOrder = s.sortOrder;
    line.guestIndex = s.guestIndex;
    return line;
}

// An override equal to the service's base length changes nothing, so it counts as no override.
bool keepsItsServiceLength(const ApptServiceDto& s) {
    return !s.durationOverrideMin || *s.durationOverrideMin == s.serviceBaseMin;
}

} // namespace

ApptStatus apptStatusFromWire(const QString& text) {
    // The match is exact and case-sensitive, so "Completed" falls through to scheduled.
    for (const auto& row : kStatusRows)
        if (text == QLatin1String(row.wire))
            return row.status;
    return ApptStatus::scheduled;
}

const char* apptStatusWire(ApptStatus status) {
    return statusRow(status).wire;
}

QString apptStatusLabel(ApptStatus status) {
    return QString::fromLatin1(statusRow(status).label);
}

ApptStatusColours apptStatusColours(ApptStatus status) {
    const StatusRow& row = statusRow(status);
    return {hexColour(row.accent), hexColour(row.lightTint), hexColour(composedOver(row.accent, kDarkCard, kDarkTintAlpha))};
}

QString resolveApptColorTint(bool isDark, ApptStatus status) {
    const ApptStatusColours colours = apptStatusColours(status);
    return isDark ? colours.darkTint : colours.lightTint;
}

ApptItemPtr ApptItem::fromDto(const AppointmentDto& dto) {
    // The constructor is private and out of reach of std::make_shared, so the item is created with
    // new. It is writable here only until the return turns the handle into one of a const item.
    std::shared_ptr<ApptItem> item(new ApptItem());
    ApptItem& i = *item;
    i.appointmentId = dto.id;
    i.date = dto.scheduledAt.date();
    const QTime at = dto.scheduledAt.time();
    // Two padded digits each, so 9:05 is stored as "09:05", the form startMinuteOfDay() splits
    // again. Seconds are dropped.
    i.startTime = QStringLiteral("%1:%2").arg(at.hour(), 2, 10, QLatin1Char('0')).arg(at.minute(), 2, 10, QLatin1Char('0'));
    i.customerName = dto.customerName;
    i.customerId = dto.customerId;
    i.customerPhone = dto.customerPhone;
    i.customerIsGuest = dto.customerIsGuest;
    i.serviceName = dto.serviceName();
    i.staffId = dto.staffId();
    i.durationMin = dto.durationMin();
    i.status = apptStatusFromWire(dto.status);
    i.services = dto.services;
    // The remainder of a negative number can be negative in C++, so 16 is added and the remainder
    // taken again: -3 stays -3, then becomes 13.
    i.colorSlot = static_cast<int>(((i.staffId % 16) + 16) % 16);
    i.notes = dto.notes;
    i.cancelReason = dto.cancelReason;
    i.overrideMinutes = dto.overrideMinutes;
    i.seriesId = dto.seriesId;
    i.customerTags = dto.customerTags;
    i.customerHasAlert = dto.customerHasAlert;
    i.resourceIds = dto.resourceIds;
    i.endAt = dto.endAt;
    i.guests = dto.guests;
    i.nextGuestIndex = dto.nextGuestIndex;
    i.cloudBookingId = dto.cloudBookingId;
    i.depositAmountCents = dto.depositAmountCents;
    i.depositStatus = dto.depositStatus;
    i.depositRefundCents = dto.depositRefundCents;
    i.needsDepositDecision = dto.needsDepositDecision;
    i.canRefundDeposit = dto.canRefundDeposit;
    i.depositKeptAfterRefundCents = dto.depositKeptAfterRefundCents;
    i.pendingRescheduleRequestId = dto.pendingRescheduleRequestId;
    i.pendingRescheduleStart = dto.pendingRescheduleStart;
    i.pendingRescheduleEnd = dto.pendingRescheduleEnd;
    return item;
}

booking::TimelineLine ApptItem::timelineLine(const ApptServiceDto& s,
                                             const std::map<std::int64_t, std::int64_t>& staffByLine) const {
    const models::ApptBlock block = lineBlock(atLeastOneOr45(s.durationMin), s.extraTimesJson);
    booking::TimelineLine line;
    line.lineId = s.id;
    line.serviceId = s.serviceId;
    // A line id missing from the map keeps its own staff, so an empty map gives the line as
    // stored.
    const auto replaced = staffByLine.find(s.id);
    line.staffId = replaced != staffByLine.end() ? replaced->second : s.staffId;
    line.totalMin = block.totalBlockMin();
    line.strictMin = block.strictBlockMin();
    line.sortOrder = s.sortOrder;
    line.startOffsetMin = s.startOffsetMin;
    line.guestIndex = s.guestIndex;
    return line;
}

booking::ServiceTimeline ApptItem::buildTimeline(const std::map<std::int64_t, std::int64_t>& staffByLine) const {
    std::vector<booking::TimelineLine> lines;
    lines.reserve(services.size());
    for (const auto& s : services)
        lines.push_back(timelineLine(s, staffByLine));
    std::optional<std::int64_t> stored;
    if (endAt) {
        // The stored end becomes a length in minutes from the start: 10:00 to 11:30 is 5,400,000
        // ms, so 90. The start is rebuilt from startTime and so lies on a full minute; the
        // division drops a part minute of the end. Without endAt no stored length is passed on.
        const int minute = startMinuteOfDay();
        const QDateTime start(date, QTime(minute / 60, minute % 60));
        stored = start.msecsTo(*endAt) / 60000;
    }
    return booking::ServiceTimeline::computeCommitted(lines, stored, overrideMinutes);
}

const booking::ServiceTimeline& ApptItem::timeline() const {
    // The cache is filled from a const method, hence mutable, and nothing clears it. It relies on
    // items being handed out as const: a line changed after the first call would not show in it.
    // The returned reference lives only as long as the item.
    if (!timeline_)
        timeline_ = buildTimeline();
    return *timeline_;
}

// Each part falls back to 0 by itself, so "10:xx" gives 600. The range of the numbers is not
// checked.
int ApptItem::startMinuteOfDay() const {
    const QStringList parts = startTime.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return 0;
    bool ok = false;
    const int hours = parts[0].toInt(&ok);
    const int h = ok ? hours : 0;
    const int minutes = parts[1].toInt(&ok);
    const int m = ok ? minutes : 0;
    return h * 60 + m;
}

// With lines, overrideMinutes is not read here because buildTimeline() has already passed it to
// the timeline's calculation.
std::int64_t ApptItem::blockMinutes() const {
    if (!services.empty())
        return timeline().totalMin;
    if (overrideMinutes)
        return *overrideMinutes;
    return durationMin > 0 ? durationMin : 45;
}

QDateTime ApptItem::lineMoment(std::int64_t offsetMin) const {
    const std::int64_t minute = startMinuteOfDay() + offsetMin;
    std::int64_t days = minute / 1440;
    std::int64_t rest = minute % 1440;
    // Division truncates toward zero, so a moment before midnight has to borrow a day. Start 00:10
    // with offset -30 is minute -20: rest becomes 1420 and days -1, which is 23:40 the day before.
    // Start 23:30 with offset 45 is minute 1455, which is 00:15 the next day.
    if (rest < 0) {
        rest += 1440;
        --days;
    }
    return QDateTime(date.addDays(days), QTime(static_cast<int>(rest / 60), static_cast<int>(rest % 60)));
}

std::vector<std::int64_t> ApptItem::people() const {
    // Starting from 0 counts the booker even when no line is theirs. The set merges guests found
    // in both lists and gives the ascending order.
    std::set<std::int64_t> ids{0};
    for (const auto& g : guests)
        ids.insert(g.guestIndex);
    for (const auto& s : services)
        ids.insert(s.guestIndex);
    return {ids.begin(), ids.end()};
}

bool ApptItem::isGroup() const {
    return people().size() > 1;
}

// Looks at the lines only, unlike isGroup(): a booker with lines and a guest without lines are a
// group but not a party.
bool ApptItem::isParty() const {
    std::set<std::int64_t> ids;
    for (const auto& s : services)
        ids.insert(s.guestIndex);
    return ids.size() > 1;
}

bool ApptItem::isMultiStaff() const {
    std::set<std::int64_t> ids;
    for (const auto& s : services)
        ids.insert(s.staffId);
    return ids.size() > 1;
}

bool ApptItem::isExplicitTiming() const {
    if (services.empty())
        return false;
    for (const auto& s : services)
        if (!s.startOffsetMin)
            return false;
    return true;
}

// The result is an offset from the appointment's start, not a time of day.
std::int64_t ApptItem::guestEndMinute(std::int64_t guestIndex) const {
    std::int64_t end = 0;
    for (const auto& seg : timeline().segments)
        if (seg.line.guestIndex == guestIndex && seg.endMin > end)
            end = seg.endMin;
    return end;
}

// Places the guest's lines by themselves, from their natural lengths; other guests' lines take no
// part. Offsets are matched to lines by position, and a line left without one is absent from the
// map, which guestIsInTurn() takes as not in turn.
std::map<std::int64_t, std::int64_t> ApptItem::automaticStartsOf(std::int64_t guestIndex) const {
    std::vector<booking::TimelineLine> lines;
    for (const auto& s : services)
        if (s.guestIndex == guestIndex)
            lines.push_back(naturalLine(s));
    const std::vector<std::int64_t> offsets = booking::inTurnOffsets(lines);
    std::map<std::int64_t, std::int64_t> out;
    for (std::size_t i = 0; i < lines.size() && i < offsets.size(); ++i)
        out[lines[i].lineId] = offsets[i];
    return out;
}

std::map<std::int64_t, std::int64_t> ApptItem::currentStarts() const {
    std::map<std::int64_t, std::int64_t> out;
    for (const auto& seg : timeline().segments)
        out[seg.line.lineId] = seg.startMin;
    return out;
}

bool ApptItem::guestIsInTurn(std::int64_t guestIndex) const {
    const auto automatic = automaticStartsOf(guestIndex);
    const auto current = currentStarts();
    for (const auto& s : services) {
        if (s.guestIndex != guestIndex)
            continue;
        const auto a = automatic.find(s.id);
        const auto c = current.find(s.id);
        // The length is checked besides the start because a longer last line moves no start: an
        // override of 50 on a base of 30 would otherwise pass. A guest without lines never gets
        // here and counts as in turn.
        if (a == automatic.end() || c == current.end() || a->second != c->second || !keepsItsServiceLength(s))
            return false;
    }
    return true;
}

std::optional<std::vector<ApptLineTiming>> ApptItem::timingWithGuestInTurn(std::int64_t guestIndex) const {
    // The wanted starts: every line where it is now, then this guest's lines overwritten with
    // their automatic starts.
    std::map<std::int64_t, std::int64_t> target = currentStarts();
    for (const auto& [lineId, start] : automaticStartsOf(guestIndex))
        target[lineId] = start;

    // For comparison, all lines of the appointment are timed together without pins, whereas
    // automaticStartsOf() sees one guest's lines only.
    std::vector<booking::TimelineLine> natural;
    natural.reserve(services.size());
    for (const auto& s : services)
        natural.push_back(naturalLine(s));
    std::map<std::int64_t, std::int64_t> naturalStarts;
    for (const auto& seg : booking::ServiceTimeline::compute(natural).segments)
        naturalStarts[seg.line.lineId] = seg.startMin;

    bool automaticAsAWhole = true;
    for (const auto& s : services) {
        const auto t = target.find(s.id);
        const auto n = naturalStarts.find(s.id);
        // Automatic timing will do only if it leaves every line at its wanted start and no other
        // guest's line would lose a length of its own. The chosen guest's overrides are not asked
        // about, since the records below drop them too. Without lines nothing speaks against it,
        // and the answer is none.
        if (t == target.end() || n == naturalStarts.end() || t->second != n->second ||
            (s.guestIndex != guestIndex && !keepsItsServiceLength(s))) {
            automaticAsAWhole = false;
            break;
        }
    }
    if (automaticAsAWhole)
        return std::nullopt;

    std::vector<ApptLineTiming> out;
    out.reserve(services.size());
    for (const auto& s : services) {
        ApptLineTiming record;
        record.lineId = s.id;
        const auto t = target.find(s.id);
        // Every line gets a start, the other guests' lines included, which pins those where they
        // are now.
        record.timing.startOffsetMin = t == target.end() ? 0 : t->second;
        // The guest's lines give up their override because their automatic starts were worked out
        // from the service's own lengths; other lines keep theirs.
        record.timing.durationOverrideMin = s.guestIndex == guestIndex ? std::nullopt : s.durationOverrideMin;
        out.push_back(record);
    }
    return out;
}

std::optional<std::string> ApptItem::lineAddRefusal(std::int64_t guestIndex) const {
    std::int64_t count = 0;
    for (const auto& s : services)
        if (s.guestIndex == guestIndex)
            ++count;
    // The rule is asked about the count after the addition, so a guest with two lines is checked
    // for three. isGroup() still describes the appointment before it.
    return booking::guestLinesRefusal(count + 1, isGroup());
}

std::optional<std::string> ApptItem::lineRemovalRefusal(std::int64_t lineId) const {
    const ApptServiceDto* line = nullptr;
    for (const auto& s : services)
        if (s.id == lineId)
            line = &s;
    if (!line)
        return std::nullopt;
    // Comes before the guest check, so a guest's line that is the only one left reports the
    // order's code.
    if (services.size() <= 1)
        return std::string("last_service_of_order");
    // The booker may lose every line as long as another guest still has one, so index 0 skips this
    // check.
    if (line->guestIndex != 0) {
        std::int64_t own = 0;
        for (const auto& s : services)
            if (s.guestIndex == line->guestIndex)
                ++own;
        if (own <= 1)
            return std::string("last_service_of_guest");
    }
    return std::nullopt;
}

bool ApptItem::hasAlertOf(const std::vector<std::int64_t>& guestIndexes) const {
    for (const auto index : guestIndexes) {
        if (index == 0) {
            if (customerHasAlert)
                return true;
            continue;
        }
        for (const auto& g : guests)
            if (g.guestIndex == index) {
                if (g.hasAlert)
                    return true;
                // Only the first entry with the index counts, as in apptGuestNameAt().
                break;
            }
    }
    return false;
}

QStringList ApptItem::tagsOf(const std::vector<std::int64_t>& guestIndexes) const {
    QStringList out;
    std::set<std::int64_t> seen;
    for (const auto index : guestIndexes) {
        // A repeated index would list its tags twice, which hasAlertOf() need not mind. People
        // come in order of first mention: {1, 0, 1} gives guest 1's tags, then the booker's. A tag
        // that two people share still appears twice.
        if (!seen.insert(index).second)
            continue;
        if (index == 0) {
            out << customerTags;
            continue;
        }
        for (const auto& g : guests)
            if (g.guestIndex == index) {
                out << g.customerTags;
                break;
            }
    }
    return out;
}

namespace {

// Expects an hour from 0 to 23: 0 gives 12, 12 stays 12 and 13 gives 1.
int twelveHour(int hour) {
    if (hour == 0)
        return 12;
    return hour > 12 ? hour - 12 : hour;
}

QString meridiem(int hour) {
    return hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
}

} // namespace

QString formatApptTime(std::int64_t minuteOfDay, bool use24h) {
    // Minutes past the end of the day wrap: 1505 is 25 h 5 min, so the text is "01:05" or "1:05
    // AM", with no sign of the later day.
    const int hour = static_cast<int>((((minuteOfDay / 60) % 24) + 24) % 24);
    const int minute = static_cast<int>(((minuteOfDay % 60) + 60) % 60);
    const QString mm = QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0'));
    if (use24h)
        return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(mm);
    return QStringLiteral("%1:%2 %3").arg(twelveHour(hour)).arg(mm, meridiem(hour));
}

QString formatApptTimeOfDay(const QTime& time, bool use24h) {
    return formatApptTime(time.hour() * 60 + time.minute(), use24h);
}

QString formatApptHour(int hour, bool use24h) {
    // Hours off either end wrap, so 24 reads "12 AM" and -1 reads "11 PM".
    const int h = ((hour % 24) + 24) % 24;
    if (use24h)
        return QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 %2").arg(twelveHour(h)).arg(meridiem(h));
}

bool isWithinStoreHours(const booking::StoreHours& storeHours, const QDate& date, const QString& time) {
    const QStringList parts = time.split(QLatin1Char(':'));
    // value() tolerates a missing part and toInt() gives 0 for text that is no number, so "9" is
    // asked as minute 540.
    const int hours = parts.value(0).toInt();
    const int minutes = parts.value(1).toInt();
    return storeHours.isOpenAt(date, hours * 60 + minutes);
}

} // namespace glimmerpad::appointment
