// Line timing: where each line starts inside the booking and how long it lasts. Timing is
// automatic (no line has its own; the primary's rule lays them out) or explicit (every line has
// its own, and all are sent). Every step here keeps it one or the other, and drops explicit
// timing again once it equals what the automatic rule gives.

#include "features/booking/presentation/booking_form_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QLocale>

#include <algorithm>

namespace glimmerpad::booking {

// The result holds positions in lines_, in rising order. Callers pair other lists with it by
// place: placeActiveGuest writes starts[k] to the line at mine[k].
std::vector<int> BookingFormViewModel::activeGuestLines() const {
    std::vector<int> out;
    for (int k = 0; k < int(lines_.size()); ++k)
        if (lines_[std::size_t(k)]->guestIndex == activeGuest_)
            out.push_back(k);
    return out;
}

// Each match overwrites the one before, so the highest position wins. A guest without lines gives
// no value, which removeLineAt stores as "no line selected".
std::optional<int> BookingFormViewModel::lastLineOf(std::int64_t guestIndex) const {
    std::optional<int> last;
    for (int k = 0; k < int(lines_.size()); ++k)
        if (lines_[std::size_t(k)]->guestIndex == guestIndex)
            last = k;
    return last;
}

// Length with the line's override, if it has one. ownBlockOf leaves the override out, so comparing
// the two tells whether an override changes anything.
std::int64_t BookingFormViewModel::blockOf(const BookingLine& line) const {
    return serviceBlockMinutes(line.service, line.timing ? line.timing->durationOverrideMin : std::nullopt);
}

std::int64_t BookingFormViewModel::ownBlockOf(const BookingLine& line) const { return serviceBlockMinutes(line.service); }

// The empty check matters because all_of is true for an empty list, and callers go on to read
// lines_.front() and every line's timing without asking again.
bool BookingFormViewModel::explicitTiming() const {
    return isAppointment() && !lines_.empty() &&
           std::all_of(lines_.begin(), lines_.end(), [](const LinePtr& l) { return bool(l->timing); });
}

// Builds the whole timeline with own lengths and no start offsets, so stored timing has no
// influence on the answer. lineId is the position, which is how segmentOf finds the line again,
// and 0 stands for no staff. The timeline is rebuilt on each call.
std::int64_t BookingFormViewModel::autoStartOf(int index) const {
    std::vector<TimelineLine> in;
    in.reserve(lines_.size());
    for (int k = 0; k < int(lines_.size()); ++k) {
        const BookingLine& l = *lines_[std::size_t(k)];
        TimelineLine t;
        t.lineId = k;
        t.serviceId = l.service.id;
        t.staffId = l.staff ? l.staff->id : 0;
        t.totalMin = ownBlockOf(l);
        t.strictMin = t.totalMin;
        t.sortOrder = k;
        t.guestIndex = l.guestIndex;
        in.push_back(t);
    }
    const ServiceTimeline timeline = ServiceTimeline::compute(in);
    const LineSegment* seg = timeline.segmentOf(index);
    return seg ? seg->startMin : 0;
}

LineTiming BookingFormViewModel::effectiveTiming(int index) const {
    const BookingLine& l = *lines_[std::size_t(index)];
    return l.timing ? *l.timing : LineTiming{autoStartOf(index), std::nullopt};
}

// Under automatic timing this is 0, not the line's automatic start, so startOf then gives the
// start of the booking. lineRange asks autoStartOf instead.
std::int64_t BookingFormViewModel::offsetOf(const BookingLine& line) const {
    return explicitTiming() && line.timing ? line.timing->startOffsetMin : 0;
}

QDateTime BookingFormViewModel::startOf(const BookingLine& line) const { return scheduledAt().addSecs(offsetOf(line) * 60); }

std::vector<std::int64_t> BookingFormViewModel::startsOf(const std::vector<int>& indexes) const {
    std::vector<std::int64_t> out;
    for (int i : indexes)
        out.push_back(effectiveTiming(i).startOffsetMin);
    return out;
}

std::vector<std::int64_t> BookingFormViewModel::inTurnStarts(const std::vector<int>& indexes) const {
    std::vector<std::int64_t> out;
    for (int i : indexes)
        out.push_back(autoStartOf(i));
    return out;
}

std::vector<std::int64_t> BookingFormViewModel::togetherStarts(const std::vector<int>& indexes) const {
    // min_element on an empty list returns the end iterator, which must not be read below.
    if (indexes.empty())
        return {};
    const std::vector<std::int64_t> starts = startsOf(indexes);
    const std::int64_t base = *std::min_element(starts.begin(), starts.end());
    std::vector<TogetherLine> in;
    for (int i : indexes) {
        const BookingLine& l = *lines_[std::size_t(i)];
        in.push_back({serviceBlockMinutes(l.service, effectiveTiming(i).durationOverrideMin), l.staff ? l.staff->id : 0});
    }
    // The offsets are relative, so the earliest current start is added back and the group stays
    // where it began. With current starts 30 and 90 the base is 30, and offsets 0 and 0 would
    // become 30 and 30.
    std::vector<std::int64_t> offsets = togetherOffsets(in);
    for (auto& o : offsets)
        o += base;
    return offsets;
}

// Compares lengths rather than asking whether an override exists: an override equal to the
// service's own block does not count.
bool BookingFormViewModel::hasOwnLength(int index) const {
    const BookingLine& l = *lines_[std::size_t(index)];
    return serviceBlockMinutes(l.service, effectiveTiming(index).durationOverrideMin) != ownBlockOf(l);
}

bool BookingFormViewModel::showTogether() const {
    if (!isAppointment())
        return false;
    const std::vector<int> mine = activeGuestLines();
    // One line has nothing to be aligned with, and the choice disappears once the starts already
    // match what applyTogether would set.
    return mine.size() >= 2 && startsOf(mine) != togetherStarts(mine);
}

bool BookingFormViewModel::showInTurn() const {
    if (!explicitTiming())
        return false;
    const std::vector<int> mine = activeGuestLines();
    if (mine.empty())
        return false;
    if (startsOf(mine) != inTurnStarts(mine))
        return true;
    // Starts can match while a length is still overridden. Placing in turn also clears lengths, so
    // it still has something to do then.
    return std::any_of(mine.begin(), mine.end(), [&](int i) { return hasOwnLength(i); });
}

// Turns a mix of timed and untimed lines into fully explicit timing by queueing the untimed ones
// after the latest end. Timed lines at 0 for 60 minutes and at 30 for 45 end at 60 and 75, so an
// untimed 30-minute line starts at 75 and the next one at 105.
void BookingFormViewModel::normalizeTiming() {
    const bool any = std::any_of(lines_.begin(), lines_.end(), [](const LinePtr& l) { return bool(l->timing); });
    if (!any)
        return;
    std::int64_t end = 0;
    for (const auto& l : lines_)
        if (l->timing)
            end = std::max(end, l->timing->startOffsetMin + blockOf(*l));
    for (auto& l : lines_)
        if (!l->timing) {
            l->timing = LineTiming{end, std::nullopt};
            end += ownBlockOf(*l);
        }
}

// Shifts all lines so the earliest starts at 0: 15 and 45 become 0 and 30. The booking's date and
// time stay, so clock times move unless the caller adjusts them, as pullOrderTimeToFirstLine does.
void BookingFormViewModel::closeLeadingGap() {
    if (!explicitTiming())
        return;
    std::int64_t m = lines_.front()->timing->startOffsetMin;
    for (const auto& l : lines_)
        m = std::min(m, l->timing->startOffsetMin);
    if (m == 0)
        return;
    for (auto& l : lines_)
        l->timing->startOffsetMin -= m;
}

void BookingFormViewModel::dropTimingIfAutomatic() {
    if (!explicitTiming())
        return;
    // One line that differs keeps timing explicit for all, since clearing only the matching ones
    // would leave a mix. Lengths are compared as blocks, so an override without effect does not
    // hold the timing back.
    for (int i = 0; i < int(lines_.size()); ++i) {
        const BookingLine& l = *lines_[std::size_t(i)];
        if (l.timing->startOffsetMin != autoStartOf(i) || blockOf(l) != ownBlockOf(l))
            return;
    }
    for (auto& l : lines_)
        l->timing.reset();
}

// Moves a leading gap into the booking time while each line keeps its clock time. A 10:00 booking
// with offsets 15 and 45 becomes 10:15 with 0 and 30.
void BookingFormViewModel::pullOrderTimeToFirstLine() {
    if (!explicitTiming())
        return;
    std::int64_t m = lines_.front()->timing->startOffsetMin;
    for (const auto& l : lines_)
        m = std::min(m, l->timing->startOffsetMin);
    if (m <= 0)
        return;
    const QDateTime next = scheduledAt().addSecs(m * 60);
    // The date is taken along with the time because the shift can cross midnight: 23:50 plus 15
    // minutes is 00:05 the next day.
    date_ = next.date();
    time_ = QTime(next.time().hour(), next.time().minute());
    closeLeadingGap();
    conflict_.reset();
}

void BookingFormViewModel::placeActiveGuest(bool together) {
    const std::vector<int> mine = activeGuestLines();
    if (mine.empty())
        return;
    const std::vector<std::int64_t> starts = together ? togetherStarts(mine) : inTurnStarts(mine);
    std::vector<LineTiming> all;
    // All guests' lines receive their current timing, not just the active guest's, because
    // explicitTiming holds only when no line is without it.
    for (int i = 0; i < int(lines_.size()); ++i)
        all.push_back(effectiveTiming(i));
    for (int i = 0; i < int(lines_.size()); ++i)
        lines_[std::size_t(i)]->timing = all[std::size_t(i)];
    for (std::size_t k = 0; k < mine.size(); ++k) {
        auto& t = lines_[std::size_t(mine[k])]->timing;
        // Together keeps the length overrides, which togetherStarts has already counted in. In
        // turn drops them, as its starts come from own lengths.
        t = LineTiming{starts[k], together ? t->durationOverrideMin : std::nullopt};
    }
    dropTimingIfAutomatic();
    redraw();
    start(refreshHoursHint());
}

void BookingFormViewModel::applyTogether() { placeActiveGuest(true); }
void BookingFormViewModel::applyInTurn() { placeActiveGuest(false); }

// Tries the candidate in a temporary timeline and leaves lines_ untouched. A line without staff is
// accepted at once, as there is nobody to name in the message.
std::optional<QString> BookingFormViewModel::timingProblem(int index, const LineTiming& candidate) const {
    const BookingLine& edited = *lines_[std::size_t(index)];
    if (!edited.staff)
        return std::nullopt;
    std::vector<TimelineLine> in;
    for (int k = 0; k < int(lines_.size()); ++k) {
        const BookingLine& l = *lines_[std::size_t(k)];
        const LineTiming t = k == index ? candidate : effectiveTiming(k);
        TimelineLine line;
        line.lineId = k;
        line.serviceId = l.service.id;
        line.staffId = l.staff ? l.staff->id : 0;
        line.totalMin = serviceBlockMinutes(l.service, t.durationOverrideMin);
        line.strictMin = line.totalMin;
        line.sortOrder = k;
        line.startOffsetMin = t.startOffsetMin;
        line.guestIndex = l.guestIndex;
        in.push_back(line);
    }
    if (checkExplicitTimeline(ServiceTimeline::compute(in)) == TimingProblem::sameStaffOverlap)
        return tr3("%1 cannot do two services at the same time", "%1 不能同時做兩個服務", "%1 不能同时做两个服务")
            .arg(edited.staff->name);
    return std::nullopt;
}

QCoro::Task<> BookingFormViewModel::editLineTimingRun(int index) {
    const std::shared_ptr<bool> alive = alive_;
    if (!isAppointment() || index < 0 || index >= int(lines_.size()) || !ports_.editTiming)
        co_return;
    // The line is held by pointer because its position can change while the editor is open.
    // indexOf looks it up again for each candidate and once more for the answer.
    const LinePtr line = lines_[std::size_t(index)];
    LineTimingRequest request;
    request.serviceName = line->service.name;
    request.baseMinutes = line->service.estimatedMinutes;
    request.extraTimeMinutes = ownBlockOf(*line) - line->service.estimatedMinutes;
    request.initialTiming = effectiveTiming(index);
    request.orderStart = scheduledAt();
    request.use24h = ports_.use24h && ports_.use24h();
    request.problemFor = [this, alive, line](const LineTiming& candidate) -> std::optional<QString> {
        if (!*alive)
            return std::nullopt;
        const std::optional<int> at = indexOf(line);
        return at ? timingProblem(*at, candidate) : std::nullopt;
    };
    const std::optional<LineTiming> answer = co_await ports_.editTiming(std::move(request));
    // The alive flag is tested first, through the local copy, because the form may be gone after
    // the wait and its members must not be read then.
    if (!*alive || !answer)
        co_return;
    const std::optional<int> at = indexOf(line);
    if (!at)
        co_return;
    applyLineTiming(*at, *answer);
}

void BookingFormViewModel::applyLineTiming(int index, const LineTiming& timing) {
    if (index < 0 || index >= int(lines_.size()))
        return;
    // The other lines are fixed at their current places first, so that the edit moves this line
    // alone.
    if (!explicitTiming()) {
        std::vector<LineTiming> all;
        for (int i = 0; i < int(lines_.size()); ++i)
            all.push_back(effectiveTiming(i));
        for (int i = 0; i < int(lines_.size()); ++i)
            lines_[std::size_t(i)]->timing = all[std::size_t(i)];
    }
    lines_[std::size_t(index)]->timing = timing;
    // The pull comes before the comparison with automatic timing. A single line moved to 15 first
    // becomes offset 0 in a booking 15 minutes later, and only then can it match the automatic
    // start.
    pullOrderTimeToFirstLine();
    dropTimingIfAutomatic();
    redraw();
    start(refreshHoursHint());
}

// The index must be valid here; removeService checks it beforehand.
void BookingFormViewModel::removeLineAt(int i) {
    lines_.erase(lines_.begin() + i);
    closeLeadingGap();
    if (lines_.empty()) {
        activeLine_.reset();
    } else if (activeLine_) {
        if (*activeLine_ > int(lines_.size()) - 1)
            activeLine_ = int(lines_.size()) - 1;
        else if (i < *activeLine_)
            --*activeLine_;
    }
    // The selected line has to belong to the active guest, so the selection falls back to that
    // guest's last line, or to none.
    if (!activeLine_ || lines_[std::size_t(*activeLine_)]->guestIndex != activeGuest_)
        activeLine_ = lastLineOf(activeGuest_);
    conflict_.reset();
}

void BookingFormViewModel::removeService(int index) {
    if (index < 0 || index >= int(lines_.size()))
        return;
    removeLineAt(index);
    redraw();
    start(refreshResources());
    start(refreshHoursHint());
}

void BookingFormViewModel::setActiveLine(int index) {
    if (index < 0 || index >= int(lines_.size()) || activeLine_ == index)
        return;
    activeLine_ = index;
    redraw();
    start(refreshResources());
}

// Shows the lines as they stand: unlike autoStartOf it uses overridden lengths and passes on
// stored starts.
ServiceTimeline BookingFormViewModel::flatTimeline() const {
    std::vector<TimelineLine> in;
    in.reserve(lines_.size());
    for (int k = 0; k < int(lines_.size()); ++k) {
        const BookingLine& l = *lines_[std::size_t(k)];
        TimelineLine t;
        t.lineId = k;
        t.serviceId = l.service.id;
        t.staffId = l.staff ? l.staff->id : 0;
        t.totalMin = blockOf(l);
        t.strictMin = t.totalMin;
        t.sortOrder = k;
        if (l.timing)
            t.startOffsetMin = l.timing->startOffsetMin;
        t.guestIndex = l.guestIndex;
        in.push_back(t);
    }
    return ServiceTimeline::compute(in);
}

std::optional<std::vector<LineTiming>> BookingFormViewModel::timingPayload() const {
    if (!explicitTiming())
        return std::nullopt;
    std::vector<LineTiming> out;
    for (const auto& l : lines_)
        out.push_back(*l->timing);
    return out;
}

std::int64_t BookingFormViewModel::orderMinutes() const {
    std::vector<OrderLine> in;
    in.reserve(lines_.size());
    // The entries point into the lines' services, so they are good only while lines_ stays
    // unchanged, here for the length of the call.
    for (const auto& l : lines_)
        in.push_back({&l->service, l->staff ? l->staff->id : 0, l->guestIndex});
    return bookingOrderMinutes(in, timingPayload());
}

QString BookingFormViewModel::forGuest(std::int64_t guestIndex, const QString& text) const {
    return isParty() ? guestLabel(guestIndex) + QStringLiteral(": ") + text : text;
}

// A 10:00 booking with a line at 30 lasting 45 minutes reads as 10:30 to 11:15. The block includes
// any length override.
QString BookingFormViewModel::lineRange(int index) const {
    const BookingLine& l = *lines_[std::size_t(index)];
    const std::int64_t startMin = explicitTiming() ? l.timing->startOffsetMin : autoStartOf(index);
    const QDateTime from = scheduledAt().addSecs(startMin * 60);
    const QDateTime to = from.addSecs(blockOf(l) * 60);
    return bookingTimeText(from.time()) + QStringLiteral(" – ") + bookingTimeText(to.time());
}

} // namespace glimmerpad::booking
