#pragma once

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::obs {

// What a tap landed on, as the capture tells it apart. The order is fixed: it is the order in
// which the kinds are listed in the log's documentation.
enum class TapKind { button, iconButton, listItem, card, toggle, select, chip };

// The name a kind carries in a breadcrumb's "widget" member ("button", "iconButton", ...).
const char* tapKindName(TapKind kind);
// The kind of a name as `tapKindName` gives it; none for any other text.
std::optional<TapKind> tapKindFromName(const std::string& name);

// The English sentence of a named user action on a screen, with an optional value:
// ("tap_void", "ticket_detail") reads Tapped "Void" on Ticket detail.
std::string describeUserAction(const std::string& action, const std::string& screen,
                               const std::optional<std::string>& value = std::nullopt);
// The English name of a screen key; an unknown key with its "_" read as spaces.
std::string screenDisplayName(const std::string& screen);
// The sentence of a captured tap, switch or selection: Tapped "Save" on Checkout dialog,
// Turned off "Tax Exempt" in Checkout, Selected "Cash" on Checkout.
std::string tapSentence(TapKind kind, const std::string& label, const std::string& screen, bool longPress,
                        std::optional<bool> on);

// How every screen phrases amounts, dates and customers in its operation sentences.
std::string moneyCents(std::int64_t cents);      // 125 -> $1.25, -5 -> -$0.05
std::string moneyDollars(double dollars);        // 0.125 -> $0.13 (halves away from zero)
std::string obsDateTime(const QDateTime& value); // the value's own calendar fields: 2026-03-05 09:07
std::string obsDate(const QDateTime& value);     // 2026-03-05
std::string customerRef(const std::string& name, std::int64_t id); // customer Ann, or customer #7

} // namespace glimmerpad::obs
