#pragma once

// The English texts of bells. They are stored as written here and read back by the notification
// centre, which rebuilds some of them in the active language; writer and reader share these
// functions, so a change of a text changes both.

#include "core/database/table_layer.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

namespace glimmerpad::notifications {

// " · " (a space, U+00B7 MIDDLE DOT, a space) joins the pieces of a body.
inline constexpr const char* kBellSeparator = " \u00b7 ";
// The guest-count suffix at the end of a body; captures the count.
inline constexpr const char* kBellGuestsSuffix = " \u00b7 (\\d+) guests$";

// "Mar 5, 2025 3:07 PM" in local time.
std::string bellTime(const QDateTime& instant);
std::string bellTime(const db::DateTime& instant);
// The booked name trimmed when not empty, else the fallback as given, else "Online Guest".
std::string bellName(const std::optional<std::string>& bookedName, const std::optional<std::string>& fallback);
// Empty below 2 guests, else " · <n> guests".
std::string bellGuestsSuffix(int guestCount);
// The instant in UTC as 2025-03-05T15:07:00.000Z (dedup keys of reschedule bells).
std::string bellIsoUtc(const db::DateTime& instant);

// The label of an unbooked card operation by its wire kind ("sale", "tip_adjust", "void",
// "refund"); none for another text.
std::optional<std::string> unbookedChargeLabel(const std::string& kindWire);

std::string unbookedChargeBellBody(const std::string& kindWire, const std::optional<std::string>& amount);
std::string unbookedBookedAfterCloseBellBody(const std::optional<std::string>& amount, const std::string& stateWord,
                                             std::int64_t ticketNumber);

struct UnbookedChargeBell {
    std::string kindWire;
    std::optional<std::string> amount;
};
// Only a body that has exactly the writer's form, nothing before or after it.
std::optional<UnbookedChargeBell> readUnbookedChargeBell(const std::string& body);

struct UnbookedBookedAfterCloseBell {
    std::optional<std::string> amount;
    std::string stateWord;
    std::int64_t ticketNumber = 0;
};
std::optional<UnbookedBookedAfterCloseBell> readUnbookedBookedAfterCloseBell(const std::string& body);

} // namespace glimmerpad::notifications
