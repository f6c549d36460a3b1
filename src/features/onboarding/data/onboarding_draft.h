#pragma once

// What the new-store wizard has collected so far, the default weekly hours, the one-line address the
// store information step joins from its parts (and parses back), and the copy of the draft kept on
// the device for 24 hours so that a restarted program resumes the wizard. The owner's PIN lives in
// memory only: it is never written to the device.

#include "core/booking/store_hours.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace glimmerpad::device {
class DevicePreferences;
}

namespace glimmerpad::onboarding {

using WeeklyHours = std::map<int, booking::DayHours>;

// The text without surrounding blanks (spaces, tabs, line breaks).
std::string trimmedText(const std::string& text);

// Monday to Saturday 09:00 to 18:00; Sunday closed (no entry). A new map on every call.
WeeklyHours defaultStoreHours();
// Any day whose opening and closing minutes differ; false for an empty map.
bool hasAtLeastOneOpenDay(const WeeklyHours& hours);

struct OnboardingDraft {
    std::string storeName;
    std::string storePhone;
    std::string storeAddress;   // joined from the parts below
    std::string storeStreet;
    std::string storeSuite;
    std::string storeCity;
    std::optional<std::string> storeState;   // a two-letter US state code
    std::string storeZip;
    std::string storeEmail;
    WeeklyHours hours = defaultStoreHours();
    std::string ownerName;
    std::string ownerPin;   // memory only
    std::string ownerPhone;
    std::string ownerEmail;
    bool autoAssignStaff = false;
    bool autoStartService = false;
    std::string operatingMode = "appointmentOnly";   // "walkInQueue", "directSeatPrep" or "appointmentOnly"

    bool operator==(const OnboardingDraft&) const = default;
    // Nothing typed yet: every text blank after trimming (the hours and choices do not count).
    bool isBlank() const;
};

// A postal address in its parts, as the store information step edits it.
struct ParsedAddress {
    std::string street;
    std::string suite;
    std::string city;
    std::optional<std::string> state;
    std::string zip;

    bool operator==(const ParsedAddress&) const = default;
    // "12 Oak Ave, Unit 5, Springfield, IL 62704": street and suite, then city and "state zip", each
    // trimmed (the state as it is), empty parts left out; all empty gives "".
    std::string joined() const;
    // The parts of such a text: the last comma piece is "state zip" (the state only when it is one of
    // the 51 codes exactly), the one before it the city, the first of the rest the street and the
    // others the suite. A single piece is the street.
    static ParsedAddress fromJoined(const std::string& text);
};

// The draft on the device, under "onboarding_draft_v1", as one JSON object with its save time. A
// copy saved more than 24 hours ago (exactly 24 hours still counts, and so does a save time in the
// future), or one that cannot be read, is removed when it is read and nothing is restored.
class OnboardingDraftStore {
public:
    static constexpr const char* kKey = "onboarding_draft_v1";
    static constexpr std::int64_t kKeptMs = 24LL * 60 * 60 * 1000;
    using NowMs = std::function<std::int64_t()>;

    // `now`: wall-clock milliseconds since the epoch (the system clock when empty).
    explicit OnboardingDraftStore(device::DevicePreferences& preferences, NowMs now = {});

    std::optional<OnboardingDraft> load();
    void save(const OnboardingDraft& draft);
    void clear();

    // The stored record's text, members in their stored order; the PIN is never among them.
    static std::string recordText(const OnboardingDraft& draft, std::int64_t savedAtMs);

private:
    device::DevicePreferences& preferences_;
    NowMs now_;
};

} // namespace glimmerpad::onboarding
