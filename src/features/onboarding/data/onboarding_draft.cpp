/*
 * Converts the wizard's draft to and from JSON text on the device, and a postal address to and
 * from one line. Saving goes through recordText, which stamps the time and writes the members;
 * loading parses that text, checks its age and hands it to decode. The small readers below throw
 * on a member of the wrong kind, and load catches that, removes the record and restores nothing,
 * so a draft comes back whole or not at all. The PIN is neither written nor read, so a restored
 * draft has an empty one.
 */
#include "features/onboarding/data/onboarding_draft.h"

#include "core/device/device_preferences.h"
#include "core/utils/us_states.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace glimmerpad::onboarding {

Q_LOGGING_CATEGORY(lcOnboardingDraft, "glimmerpad.onboarding.draft")

namespace {

// Puts the separator only between parts that have text, so a missing part leaves no stray comma or
// blank: {"", "62704"} with " " gives "62704".
std::string joinNonEmpty(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const auto& part : parts) {
        if (part.empty())
            continue;
        if (!out.empty())
            out += separator;
        out += part;
    }
    return out;
}

// Gives at least one piece, even for an empty text, so fromJoined can take front() without a
// check. Neighbouring separators give empty pieces: "a,,b" becomes "a", "" and "b".
std::vector<std::string> splitOn(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string::size_type start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return out;
        start = at + 1;
    }
}

// A member that must be a text or null (null and missing read as empty).
std::string textMember(const nlohmann::json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    // A wrong kind throws instead of reading as empty, which makes load drop the whole draft.
    if (!it->is_string())
        throw std::runtime_error(std::string(key) + " is not a text");
    return it->get<std::string>();
}

// Missing and null read as false, the draft's own default; a text such as "true" or a number
// throws.
bool flagMember(const nlohmann::json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw std::runtime_error(std::string(key) + " is not a boolean");
    return it->get<bool>();
}

// Stricter than the text and flag readers: missing and null throw too, because a day's window
// needs both its ends. A fraction such as 540.5 is refused as well.
int wholeMember(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        throw std::runtime_error(std::string(key) + " is not a whole number");
    const auto value = it->get<std::int64_t>();
    // Checked on the 64-bit value, before the cast to int could change it.
    if (value < INT32_MIN || value > INT32_MAX)
        throw std::runtime_error(std::string(key) + " is out of range");
    return static_cast<int>(value);
}

// Reads a key of the hours object, which JSON holds as text. Nine characters at most keep the
// number within an int, and the character test refuses the leading blanks and plus sign that stoi
// would accept.
int weekdayOf(const std::string& name) {
    if (name.empty() || name.size() > 9 || !std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '-';
        }))
        throw std::runtime_error("weekday " + name + " is not a number");
    std::size_t used = 0;
    const int day = std::stoi(name, &used);
    // Catches a minus sign in the middle: "1-2" passes the character test, but stoi stops after
    // one character of three.
    if (used != name.size())
        throw std::runtime_error("weekday " + name + " is not a number");
    return day;
}

OnboardingDraft decode(const nlohmann::json& record) {
    OnboardingDraft d;
    d.storeName = textMember(record, "storeName");
    d.storePhone = textMember(record, "storePhone");
    d.storeAddress = textMember(record, "storeAddress");
    d.storeStreet = textMember(record, "storeStreet");
    d.storeSuite = textMember(record, "storeSuite");
    d.storeCity = textMember(record, "storeCity");
    // Without a state the optional stays unset instead of holding an empty text; isBlank tells the
    // two apart.
    if (const auto it = record.find("storeState"); it != record.end() && !it->is_null())
        d.storeState = textMember(record, "storeState");
    d.storeZip = textMember(record, "storeZip");
    d.storeEmail = textMember(record, "storeEmail");
    const auto hours = record.find("hours");
    if (hours == record.end() || !hours->is_object())
        throw std::runtime_error("hours missing");
    // A new draft starts with the default week. Without this, a day the owner had closed, and
    // which the record therefore lacks, would come back open.
    d.hours.clear();
    for (const auto& [day, window] : hours->items()) {
        if (!window.is_object())
            throw std::runtime_error("hours of " + day + " are not an object");
        d.hours[weekdayOf(day)] = booking::DayHours{wholeMember(window, "open"), wholeMember(window, "close")};
    }
    d.ownerName = textMember(record, "ownerName");
    d.ownerPhone = textMember(record, "ownerPhone");
    d.ownerEmail = textMember(record, "ownerEmail");
    d.autoAssignStaff = flagMember(record, "autoAssignStaff");
    d.autoStartService = flagMember(record, "autoStartService");
    // A record without a mode keeps the default set in the struct.
    if (const auto mode = record.find("operatingMode"); mode != record.end() && !mode->is_null())
        d.operatingMode = textMember(record, "operatingMode");
    return d;
}

} // namespace

// Once a first non-blank character is found a last one exists too, so the length is at least 1.
std::string trimmedText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The values are minutes after midnight: 9 * 60 = 540 and 18 * 60 = 1080.
WeeklyHours defaultStoreHours() {
    WeeklyHours hours;
    for (int day = 1; day <= 6; ++day)
        hours[day] = booking::DayHours{540, 1080};
    return hours;
}

// An entry with equal ends, such as 540 to 540, counts as closed just like a missing entry.
bool hasAtLeastOneOpenDay(const WeeklyHours& hours) {
    return std::any_of(hours.begin(), hours.end(), [](const auto& entry) { return entry.second.open != entry.second.close; });
}

// The PIN is not looked at, and a state counts as soon as it is set.
bool OnboardingDraft::isBlank() const {
    for (const std::string* text : {&storeName, &storePhone, &storeAddress, &storeStreet, &storeSuite, &storeCity,
                                    &storeZip, &storeEmail, &ownerName, &ownerPhone, &ownerEmail})
        if (!trimmedText(*text).empty())
            return false;
    return !storeState;
}

// Joins in two levels, so an empty part takes its separator with it: without a suite the result is
// "12 Oak Ave, Springfield, IL 62704".
std::string ParsedAddress::joined() const {
    const std::string first = joinNonEmpty({trimmedText(street), trimmedText(suite)}, ", ");
    const std::string stateAndZip = joinNonEmpty({state.value_or(std::string()), trimmedText(zip)}, " ");
    const std::string second = joinNonEmpty({trimmedText(city), stateAndZip}, ", ");
    return joinNonEmpty({first, second}, ", ");
}

ParsedAddress ParsedAddress::fromJoined(const std::string& text) {
    ParsedAddress out;
    const std::string whole = trimmedText(text);
    if (whole.empty())
        return out;
    std::vector<std::string> pieces;
    // Blank pieces are dropped here, so a doubled or trailing comma does not shift the city and
    // state, which are counted from the end.
    for (const std::string& piece : splitOn(whole, ','))
        if (const std::string t = trimmedText(piece); !t.empty())
            pieces.push_back(t);
    if (pieces.size() < 2) {
        out.street = pieces.empty() ? std::string() : pieces.front();
        return out;
    }
    // At least two pieces are left here, so the index of the city is valid. With exactly two, as
    // in "Springfield, IL 62704", street and suite stay empty.
    const std::string stateAndZip = pieces.back();
    out.city = pieces[pieces.size() - 2];
    const std::vector<std::string> rest(pieces.begin(), pieces.end() - 2);
    if (!rest.empty()) {
        out.street = rest.front();
        out.suite = joinNonEmpty(std::vector<std::string>(rest.begin() + 1, rest.end()), ", ");
    }
    const std::vector<std::string> tokens = splitOn(stateAndZip, ' ');
    if (utils::isUsStateCode(QString::fromStdString(tokens.front())))
        out.state = tokens.front();
    std::string zip;
    // Later tokens are joined again with single blanks: "IL 62704 1234" gives the zip "62704
    // 1234".
    for (std::size_t i = 1; i < tokens.size(); ++i)
        zip += (i > 1 ? " " : "") + tokens[i];
    out.zip = zip;
    return out;
}

// An empty clock is replaced here, so load and save can call now_ without a check. The preferences
// are held by reference and must outlive this store.
OnboardingDraftStore::OnboardingDraftStore(device::DevicePreferences& preferences, NowMs now)
    : preferences_(preferences), now_(now ? std::move(now) : NowMs([] { return QDateTime::currentMSecsSinceEpoch(); })) {}

std::string OnboardingDraftStore::recordText(const OnboardingDraft& d, std::int64_t savedAtMs) {
    nlohmann::ordered_json hours = nlohmann::ordered_json::object();
    for (const auto& [day, window] : d.hours)
        hours[std::to_string(day)] = {{"open", window.open}, {"close", window.close}};
    nlohmann::ordered_json record;
    record["savedAt"] = savedAtMs;
    record["storeName"] = d.storeName;
    record["storePhone"] = d.storePhone;
    record["storeAddress"] = d.storeAddress;
    record["storeStreet"] = d.storeStreet;
    record["storeSuite"] = d.storeSuite;
    record["storeCity"] = d.storeCity;
    record["storeState"] = d.storeState ? nlohmann::ordered_json(*d.storeState) : nlohmann::ordered_json(nullptr);
    record["storeZip"] = d.storeZip;
    record["storeEmail"] = d.storeEmail;
    record["hours"] = hours;
    record["ownerName"] = d.ownerName;
    record["ownerPhone"] = d.ownerPhone;
    record["ownerEmail"] = d.ownerEmail;
    record["autoAssignStaff"] = d.autoAssignStaff;
    record["autoStartService"] = d.autoStartService;
    record["operatingMode"] = d.operatingMode;
    // Bytes that are not valid UTF-8 are replaced; with the default handler dump would throw and
    // the draft would not be saved.
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<OnboardingDraft> OnboardingDraftStore::load() {
    const std::optional<std::string> text = preferences_.get(kKey);
    if (!text)
        return std::nullopt;
    try {
        // Parsing without exceptions gives a discarded value for bad text; the throw below sends
        // it to the same cleanup as every other unreadable record.
        const nlohmann::json record = nlohmann::json::parse(*text, nullptr, false);
        if (record.is_discarded() || !record.is_object())
            throw std::runtime_error("not a JSON object");
        const auto savedAt = record.find("savedAt");
        if (savedAt == record.end() || !savedAt->is_number_integer())
            throw std::runtime_error("savedAt missing");
        // With a limit of 86,400,000 ms, a difference of exactly that much is kept and one more
        // millisecond drops the draft.
        if (now_() - savedAt->get<std::int64_t>() > kKeptMs) {
            preferences_.remove(kKey);
            return std::nullopt;
        }
        return decode(record);
    } catch (const std::exception& e) {
        // Removing the record keeps the same bad text from failing again at the next load.
        qCDebug(lcOnboardingDraft) << "[OnboardingDraftStore] unreadable draft dropped:" << e.what();
        preferences_.remove(kKey);
        return std::nullopt;
    }
}

// Each save stamps the current time, so the 24 hours start again with it.
void OnboardingDraftStore::save(const OnboardingDraft& draft) {
    preferences_.set(kKey, recordText(draft, now_()));
}

void OnboardingDraftStore::clear() {
    preferences_.remove(kKey);
}

} // namespace glimmerpad::onboarding
