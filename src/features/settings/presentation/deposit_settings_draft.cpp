/*
 * Holds a deposit rule while it is edited: the switches, the typed texts, the peak windows and an
 * error code per field, next to the last saved settings. load() fills the fields, the setters
 * change them, and toSettings() parses the texts back into settings, on which validate() and
 * isDirty() both rest. validate() and applyServerError() fill the same error map, and markSaved()
 * makes the current values the new base for isDirty().
 */
#include "features/settings/presentation/deposit_settings_draft.h"

#include "core/utils/money_input.h"
#include "features/booking/presentation/service_deposit_draft.h"

#include <algorithm>
#include <array>

namespace glimmerpad::settings {

using booking::DepositPeakWindow;

namespace {

// A refusal is shown at its field only when the field is listed here and its code is listed below;
// see applyServerError().
const std::array<const char*, 6> kFieldKeys = {"bookingDepositMode",          "bookingDepositValue",
                                               "bookingDepositMinTotalCents", "bookingDepositPeakWindows",
                                               "bookingDepositServicesScope", "bookingDepositStaffScope"};
// "deposit_peak_empty" is set by validate() itself and is not among these.
const std::array<const char*, 5> kFieldCodes = {"deposit_mode_required", "deposit_value_out_of_range",
                                                "deposit_min_total_invalid", "deposit_peak_window_invalid",
                                                "deposit_scope_selected_empty"};

// The std::string on the left makes this compare the characters and not the pointers.
template <std::size_t N> bool oneOf(const std::array<const char*, N>& names, const std::string& name) {
    return std::find_if(names.begin(), names.end(), [&](const char* n) { return name == n; }) != names.end();
}

// The sign is written separately because the whole-dollar part loses it for small amounts: -50
// gives "-0.50", and 1205 gives "12.05".
QString centsAsDollars(std::int64_t cents) {
    const char* sign = cents < 0 ? "-" : "";
    const std::int64_t v = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3").arg(QLatin1String(sign)).arg(v / 100).arg(v % 100, 2, 10, QLatin1Char('0'));
}

std::optional<QString> qmode(const std::optional<std::string>& mode) {
    return mode ? std::optional<QString>(QString::fromStdString(*mode)) : std::nullopt;
}

const char* issueName(const std::optional<PeakWindowIssue>& issue) {
    if (!issue)
        return "";
    switch (*issue) {
    case PeakWindowIssue::endNotAfterStart: return "endNotAfterStart";
    case PeakWindowIssue::notOnStep: return "notOnStep";
    case PeakWindowIssue::duplicate: return "duplicate";
    }
    return "";
}

} // namespace

// The result has one entry per window at the same index, which windowRows() relies on. The first
// test that fails decides, so a window has at most one issue. An end must lie after its start on
// the same day, with 1440 as the midnight that closes it: 540 to 1020 passes, 545 to 1020 is off
// the 15-minute step. Windows that merely overlap pass.
std::vector<std::optional<PeakWindowIssue>> peakWindowIssues(const std::vector<DepositPeakWindow>& windows) {
    std::vector<std::optional<PeakWindowIssue>> out;
    out.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const DepositPeakWindow& w = windows[i];
        if (w.endMinute <= w.startMinute)
            out.emplace_back(PeakWindowIssue::endNotAfterStart);
        else if (w.startMinute % 15 != 0 || w.endMinute % 15 != 0)
            out.emplace_back(PeakWindowIssue::notOnStep);
        else if (std::find(windows.begin(), windows.begin() + static_cast<std::ptrdiff_t>(i), w) !=
                 windows.begin() + static_cast<std::ptrdiff_t>(i))
            out.emplace_back(PeakWindowIssue::duplicate);
        else
            out.emplace_back(std::nullopt);
    }
    return out;
}

// The first window offered is 9:00 to 17:00. After that the last window's times are offered on the
// next weekday that does not have them yet, and none once all seven do.
std::optional<DepositPeakWindow> nextPeakWindow(const std::vector<DepositPeakWindow>& windows) {
    if (windows.empty())
        return DepositPeakWindow{1, 540, 1020};
    const DepositPeakWindow& last = windows.back();
    for (int i = 1; i <= 7; ++i) {
        // Weekdays run from 1 to 7, so the sum is done from 0 and shifted back: after 7 comes (6 +
        // 1) % 7 + 1 = 1.
        const DepositPeakWindow candidate{((last.weekday - 1 + i) % 7 + 7) % 7 + 1, last.startMinute, last.endMinute};
        if (std::find(windows.begin(), windows.end(), candidate) == windows.end())
            return candidate;
    }
    return std::nullopt;
}

// 1440 is hour 24, which wraps to 0:00; 1275 gives 21:15.
TimeOfDay minuteToTimeOfDay(int minute) {
    const int hour = ((minute / 60) % 24 + 24) % 24;
    return TimeOfDay{hour, (minute % 60 + 60) % 60};
}

// Midnight picked as an end means the end of the day. Kept as 0 it could never lie after a start.
int endMinuteOfPick(int hour, int minute) {
    const int m = hour * 60 + minute;
    return m == 0 ? 1440 : m;
}

DepositSettingsDraft::DepositSettingsDraft(QObject* parent) : QObject(parent) {}

void DepositSettingsDraft::load(const booking::BookingDepositSettings& s) {
    saved_ = s;
    // The parked texts belong to the settings being replaced, so they must not come back on a
    // later mode change.
    typedByMode_.clear();
    revealed_ = false;
    enabled_ = s.bookingDepositEnabled;
    mode_ = s.bookingDepositMode;
    newCustomersOnly_ = s.bookingDepositNewCustomersOnly;
    servicesScope_ = s.bookingDepositServicesScope;
    staffScope_ = s.bookingDepositStaffScope;
    windows_ = s.peakWindows;
    // The two switches have no setting of their own; they are on when a minimum or a window is
    // stored.
    minTotalOn_ = s.bookingDepositMinTotalCents.has_value();
    peakOn_ = !s.peakWindows.empty();
    // The text depends on the mode, which is why mode_ is set earlier: 2000 in fixed mode becomes
    // "20.00", while 20 in percent mode stays "20".
    if (!s.bookingDepositValue)
        valueText_.clear();
    else if (mode_ && *mode_ == "fixed")
        valueText_ = centsAsDollars(*s.bookingDepositValue);
    else
        valueText_ = QString::number(*s.bookingDepositValue);
    minTotalText_ = s.bookingDepositMinTotalCents ? centsAsDollars(*s.bookingDepositMinTotalCents) : QString();
    errors_.clear();
    emit changed();
}

void DepositSettingsDraft::setEnabled(bool on) {
    edit([&] { enabled_ = on; });
}

// Each mode keeps its own typed text. Going from percent with "20" to fixed parks "20" and starts
// empty; going back restores it and parks the fixed amount.
void DepositSettingsDraft::setMode(std::optional<std::string> mode) {
    if (mode == mode_)
        return;
    edit([&] {
        // Must run before mode_ changes, since the old mode is the key. Text typed with no mode
        // chosen is not kept.
        if (mode_)
            typedByMode_[*mode_] = valueText_;
        mode_ = std::move(mode);
        valueText_.clear();
        if (mode_) {
            if (const auto it = typedByMode_.find(*mode_); it != typedByMode_.end()) {
                valueText_ = it->second;
                typedByMode_.erase(it);
            }
        }
    });
}

// An empty text stands for no mode chosen.
void DepositSettingsDraft::setModeText(const QString& mode) {
    setMode(mode.isEmpty() ? std::nullopt : std::optional<std::string>(mode.toStdString()));
}

// The same text again emits nothing, so a field that writes back what it was given causes no loop.
// Only this field's error goes; the others stay.
void DepositSettingsDraft::setValueText(const QString& text) {
    if (text == valueText_)
        return;
    valueText_ = text;
    errors_.erase("bookingDepositValue");
    emit changed();
}

void DepositSettingsDraft::setNewCustomersOnly(bool on) {
    edit([&] { newCustomersOnly_ = on; });
}

void DepositSettingsDraft::setMinTotalOn(bool on) {
    edit([&] { minTotalOn_ = on; });
}

void DepositSettingsDraft::setMinTotalText(const QString& text) {
    if (text == minTotalText_)
        return;
    minTotalText_ = text;
    errors_.erase("bookingDepositMinTotalCents");
    emit changed();
}

void DepositSettingsDraft::setPeakOn(bool on) {
    edit([&] { peakOn_ = on; });
}

void DepositSettingsDraft::setWindows(std::vector<DepositPeakWindow> windows) {
    edit([&] { windows_ = std::move(windows); });
}

void DepositSettingsDraft::setServicesScope(const QString& scope) {
    edit([&] { servicesScope_ = scope.toStdString(); });
}

void DepositSettingsDraft::setStaffScope(const QString& scope) {
    edit([&] { staffScope_ = scope.toStdString(); });
}

QVariantMap DepositSettingsDraft::errorMap() const {
    QVariantMap out;
    for (const auto& [key, code] : errors_)
        out.insert(QString::fromStdString(key), QString::fromStdString(code));
    return out;
}

// The issues are worked out on each call, so a row shows its issue without a validate() first.
QVariantList DepositSettingsDraft::windowRows() const {
    const auto issues = peakWindowIssues(windows_);
    QVariantList out;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        const DepositPeakWindow& w = windows_[i];
        out.append(QVariantMap{{QStringLiteral("weekday"), w.weekday},
                               {QStringLiteral("startMinute"), w.startMinute},
                               {QStringLiteral("endMinute"), w.endMinute},
                               {QStringLiteral("issue"), QString::fromLatin1(issueName(issues[i]))}});
    }
    return out;
}

// Does nothing when nextPeakWindow() has no free weekday left.
void DepositSettingsDraft::addWindow() {
    if (const auto next = nextPeakWindow(windows_)) {
        auto list = windows_;
        list.push_back(*next);
        setWindows(std::move(list));
    }
}

// An index outside the list is ignored, here and in the row setters below. Each of them changes a
// copy and hands it to setWindows(), so there is one way in for window changes.
void DepositSettingsDraft::removeWindow(int index) {
    if (index < 0 || index >= static_cast<int>(windows_.size()))
        return;
    auto list = windows_;
    list.erase(list.begin() + index);
    setWindows(std::move(list));
}

void DepositSettingsDraft::setWindowWeekday(int index, int weekday) {
    if (index < 0 || index >= static_cast<int>(windows_.size()))
        return;
    auto list = windows_;
    list[static_cast<std::size_t>(index)].weekday = weekday;
    setWindows(std::move(list));
}

// A start at 0:00 stays 0, unlike an end, which setWindowEnd() turns into 1440.
void DepositSettingsDraft::setWindowStart(int index, int hour, int minute) {
    if (index < 0 || index >= static_cast<int>(windows_.size()))
        return;
    auto list = windows_;
    list[static_cast<std::size_t>(index)].startMinute = hour * 60 + minute;
    setWindows(std::move(list));
}

void DepositSettingsDraft::setWindowEnd(int index, int hour, int minute) {
    if (index < 0 || index >= static_cast<int>(windows_.size()))
        return;
    auto list = windows_;
    list[static_cast<std::size_t>(index)].endMinute = endMinuteOfPick(hour, minute);
    setWindows(std::move(list));
}

std::optional<std::int64_t> DepositSettingsDraft::value() const {
    return booking::parseDepositValue(qmode(mode_), valueText_);
}

// None can mean switched off, blank or unreadable, so validate() checks the switch as well to tell
// them apart.
std::optional<std::int64_t> DepositSettingsDraft::minTotalCents() const {
    if (!minTotalOn_ || minTotalText_.trimmed().isEmpty())
        return std::nullopt;
    return utils::parseDollarsToCents(minTotalText_);
}

booking::BookingDepositSettings DepositSettingsDraft::toSettings() const {
    booking::BookingDepositSettings s;
    s.bookingDepositEnabled = enabled_;
    s.bookingDepositMode = mode_;
    s.bookingDepositValue = value();
    s.bookingDepositNewCustomersOnly = newCustomersOnly_;
    s.bookingDepositMinTotalCents = minTotalCents();
    // With the switch off, the edited windows stay in the draft but are left out, and the raw text
    // from the saved settings is carried over.
    if (peakOn_)
        s.peakWindows = windows_;
    else
        s.rawPeakWindows = saved_.rawPeakWindows;
    s.bookingDepositServicesScope = servicesScope_;
    s.bookingDepositStaffScope = staffScope_;
    s.bookingDepositsPresent = false;
    return s;
}

// The draft's own checks come first because they see the typed text, which is lost once
// toSettings() has turned it into a value or none. The shared check of the whole rule follows.
bool DepositSettingsDraft::validate(std::optional<std::int64_t> servicesMarked, std::optional<std::int64_t> staffMarked) {
    errors_.clear();
    // A blank value is no error at this point; only text that gives no value is.
    if (!valueText_.trimmed().isEmpty() && !value())
        errors_["bookingDepositValue"] = "deposit_value_out_of_range";
    if (minTotalOn_ && !minTotalCents())
        errors_["bookingDepositMinTotalCents"] = "deposit_min_total_invalid";
    if (peakOn_) {
        const auto issues = peakWindowIssues(windows_);
        if (windows_.empty())
            errors_["bookingDepositPeakWindows"] = "deposit_peak_empty";
        else if (std::any_of(issues.begin(), issues.end(), [](const auto& i) { return i.has_value(); }))
            errors_["bookingDepositPeakWindows"] = "deposit_peak_window_invalid";
    }
    const booking::BookingDepositSettings s = toSettings();
    const models::Json patch = s.toJson();
    booking::DepositConfigInput in;
    in.enabled = s.bookingDepositEnabled;
    in.minTotalCents = s.bookingDepositMinTotalCents;
    in.mode = s.bookingDepositMode;
    // The shared check takes the windows as the text found in the JSON form, and gets none when
    // that entry is missing or not a string.
    if (const auto it = patch.find("bookingDepositPeakWindows"); it != patch.end() && it->is_string())
        in.peakWindows = it->get<std::string>();
    // An unknown count goes in as 1, so a list that is not loaded is not taken for an empty
    // selection. A known 0 is passed on.
    in.selectedServiceCount = servicesMarked.value_or(1);
    in.selectedStaffCount = staffMarked.value_or(1);
    in.servicesScope = s.bookingDepositServicesScope;
    in.staffScope = s.bookingDepositStaffScope;
    in.value = s.bookingDepositValue;
    // emplace leaves an existing entry alone, so a code set above for the same field is kept.
    if (const auto refusal = booking::validateDepositConfig(in))
        errors_.emplace(refusal->field, refusal->error);
    revealIfOff();
    emit changed();
    return errors_.empty();
}

// The JSON forms are compared, so typed text that parses to the saved value is no change.
bool DepositSettingsDraft::isDirty() const {
    if (toSettings().toJson().dump() != saved_.toJson().dump())
        return true;
    // A switch turned on with nothing entered may leave the JSON the same: a minimum that is on
    // but blank still parses to none. The switches are therefore compared too.
    return minTotalOn_ != saved_.bookingDepositMinTotalCents.has_value() || peakOn_ != !saved_.peakWindows.empty();
}

// Replaces the errors shown so far. A field or code that is not listed goes under "_section", so
// the refusal is still reported.
void DepositSettingsDraft::applyServerError(const booking::DepositConfigError& error) {
    errors_.clear();
    if (oneOf(kFieldKeys, error.field) && oneOf(kFieldCodes, error.error))
        errors_[error.field] = error.error;
    else
        errors_["_section"] = error.error;
    revealIfOff();
    emit changed();
}

// toSettings() still reads the old saved_, and its result is complete before the assignment
// replaces it.
void DepositSettingsDraft::markSaved() {
    saved_ = toSettings();
    typedByMode_.clear();
    revealed_ = false;
}

// Must run after the errors are filled and before changed(). It only raises the flag; load() and
// markSaved() lower it.
void DepositSettingsDraft::revealIfOff() {
    if (!enabled_ && !errors_.empty())
        revealed_ = true;
}

} // namespace glimmerpad::settings
