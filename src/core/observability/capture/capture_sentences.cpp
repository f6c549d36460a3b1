/*
 * Turns action keys, screen keys, taps, amounts, dates and customers into the fixed English
 * wording of the log. A named action is looked up in one table and its screen in another, and the
 * value's words are placed between them; a key missing from its table is shown as its own text, so
 * nothing recorded is dropped. Taps take a different path: their label and screen arrive already
 * in words. The dollar and date-only forms are built on the cents and date-time forms, which keeps
 * the formats alike. The only shared state is the two tables, built on first use and not changed
 * afterwards.
 */
#include "core/observability/capture/capture_sentences.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace glimmerpad::obs {

namespace {

// The sentence of every action key a screen records. A "%" marks where the value's words go;
// without one they follow the sentence.
const std::unordered_map<std::string_view, std::string_view>& actionSentences() {
    // Keys and sentences are views of string literals, which live as long as the program; a view
    // of a temporary string would dangle here. Every "%" in a sentence is replaced, so a sentence
    // cannot show a percent sign of its own.
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"tap_enable_cloud_upload", "Tapped \"Enable cloud upload\""},
        {"tap_dismiss_cloud_upload_banner", "Dismissed the cloud upload banner"},
        {"tap_primary_lease_lost_banner", "Tapped the \"primary device lost\" banner"},
        {"tap_send_code", "Tapped \"Send code\" after entering an email"},
        {"tap_add_store", "Tapped \"Add this store\" (the email was already registered)"},
        {"submit_otp", "Submitted the 6-digit verification code"},
        {"tap_resend_code", "Tapped \"Resend code\""},
        {"tap_confirm_transfer", "Confirmed the store transfer"},
        {"tap_cancel_transfer", "Cancelled the store transfer"},
        {"submit_pin", "Submitted a staff PIN"},
        {"tap_logout", "Logged out"},
        {"escalate_permission", "Entered a manager PIN for permission%"},
        {"cancel_privilege_escalation", "Cancelled the manager permission prompt"},
        {"select_customer", "Selected a customer"},
        {"select_walkin", "Selected walk-in (no customer)"},
        {"toggle_service", "Toggled a service"},
        {"set_service_staff", "Assigned a staff member to a service"},
        {"tap_add_customer", "Tapped \"Add customer\""},
        {"add_to_waiting", "Tried to add the customer to the waiting list%"},
        {"tap_void", "Tapped \"Void\""},
        {"confirm_void", "Confirmed voiding a ticket"},
        {"tap_refund", "Tapped \"Refund\""},
        {"confirm_refund", "Confirmed a refund"},
        {"tap_exchange", "Tapped \"Exchange\""},
        {"confirm_exchange", "Confirmed an exchange"},
        {"select_tender", "Selected a payment method%"},
        {"enter_cash_amount", "Entered a cash amount"},
        {"add_split_tender", "Added a split payment"},
        {"select_tip", "Selected a tip%"},
        {"apply_coupon", "Tried to apply a coupon"},
        {"apply_manual_discount", "Tried to apply a manual discount"},
        {"redeem_loyalty_points", "Tapped \"Use max\" for loyalty points"},
        {"clear_loyalty_redeem", "Cleared the loyalty points redemption"},
        {"enter_gift_card_code", "Entered a gift card code"},
        {"cancel_checkout", "Cancelled checkout"},
        {"tap_pay", "Tapped \"Pay\""},
        // Operations carry their own sentence; these read only when such a key is recorded alone.
        {"payment_completed", "Completed a payment"},
        {"zero_due_completed", "Completed a ticket with nothing due"},
        {"coupon_applied", "Applied a coupon"},
        {"manual_discount_applied", "Applied a manual discount"},
        {"discount_removed", "Removed a discount"},
        {"tip_set", "Set a tip"},
        {"loyalty_redeemed", "Redeemed loyalty points"},
        {"package_redemption_applied", "Applied a package redemption"},
        {"package_redemption_removed", "Removed a package redemption"},
        {"refund_completed", "Completed a refund"},
        {"exchange_completed", "Completed an exchange"},
        {"ticket_voided", "Voided a ticket"},
        {"service_started", "Started a service"},
        {"service_completed", "Completed a service"},
        {"service_reassigned", "Reassigned a service"},
        {"product_staff_reassigned", "Reassigned a product's staff member"},
        {"customer_linked", "Linked a customer to a ticket"},
        {"customer_unlinked", "Unlinked the customer from a ticket"},
        {"tickets_merged", "Merged tickets"},
        {"ticket_split", "Split a ticket"},
        {"receipt_reprinted", "Reprinted a receipt"},
        {"tip_resplit", "Split a tip again"},
        {"session_closed", "Closed the cash session"},
        {"session_opened", "Opened a cash session"},
        {"starting_float_set", "Set the starting float"},
        {"cash_movement_recorded", "Recorded a cash movement"},
        {"cash_movement_deleted", "Deleted a cash movement"},
        {"z_report_printed", "Printed the Z report"},
        {"z_report_pdf_printed", "Printed the Z report as a PDF"},
        {"appointment_created", "Booked an appointment"},
        {"recurring_series_created", "Booked a repeating series"},
        {"walk_in_ticket_created", "Opened a walk-in ticket"},
        {"appointment_checked_in", "Checked in an appointment"},
        {"appointment_status_changed", "Changed an appointment's status"},
        {"appointment_cancelled", "Cancelled an appointment"},
        {"appointment_reopened", "Reopened an appointment"},
        {"appointment_series_cancelled", "Cancelled an appointment series"},
        {"appointment_staff_changed", "Changed an appointment's staff member"},
        {"appointment_rescheduled", "Rescheduled an appointment"},
        {"appointment_duration_changed", "Changed an appointment's length"},
        {"appointment_service_timing_changed", "Changed a service's timing"},
        {"appointment_service_timing_reset", "Reset a service's timing"},
        {"appointment_service_edited", "Edited an appointment's service"},
        {"appointment_line_added", "Added a service to an appointment"},
        {"appointment_line_removed", "Removed a service from an appointment"},
        {"appointment_line_replaced", "Replaced a service of an appointment"},
        {"appointment_resources_changed", "Changed an appointment's resources"},
        {"appointment_guest_added", "Added a guest to an appointment"},
        {"appointment_guest_removed", "Removed a guest from an appointment"},
        {"appointment_guest_linked", "Linked a guest to a customer"},
        {"appointment_guest_renamed", "Renamed a guest"},
        {"booking_request_accepted", "Accepted a booking request"},
        {"booking_request_rejected", "Declined a booking request"},
        {"customer_selected_for_checkin", "Selected a customer for check-in"},
        {"cart_item_added", "Added an item to the cart"},
        {"cart_item_removed", "Removed an item from the cart"},
        {"cart_quantity_changed", "Changed an item's quantity"},
        {"service_staff_assigned", "Assigned a staff member to a service"},
        {"service_package_applied", "Applied a package to a service"},
        {"service_package_removed", "Removed a package from a service"},
        {"waiting_list_added", "Added a customer to the waiting list"},
        {"ticket_held", "Held a ticket"},
        {"checkout_started", "Started checkout"},
        {"store_credit_adjusted", "Adjusted a customer's store credit"},
        {"gift_card_balance_adjusted", "Adjusted a gift card's balance"},
        {"gift_card_refunded", "Refunded a gift card"},
        {"gift_card_refund_record_discarded", "Discarded an unrecorded gift card refund record"},
        {"gift_card_activated", "Switched a gift card on"},
        {"gift_card_deactivated", "Switched a gift card off"},
        {"certificate_refunded", "Refunded a gift certificate"},
        {"certificate_refund_record_discarded", "Discarded an unrecorded gift certificate refund record"},
        {"package_extended", "Extended a package"},
        {"package_adjusted", "Adjusted a package"},
        {"package_refunded", "Refunded a package"},
        {"package_voided", "Voided a package"},
        {"package_reversal_record_discarded", "Discarded an unrecorded package reversal record"},
        {"service_package_created", "Created a package"},
        {"service_package_updated", "Updated a package"},
        {"service_package_activated", "Switched a package on"},
        {"service_package_deactivated", "Switched a package off"},
    };
    return table;
}

const std::unordered_map<std::string_view, std::string_view>& screenNames() {
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"cloud_sync", "Cloud sync"},
        {"dashboard", "Dashboard"},
        {"register_email", "Cloud sign-up (email)"},
        {"register_otp", "Cloud sign-up (code)"},
        {"register_confirm", "Cloud sign-up (confirm)"},
        {"pin_login", "PIN login"},
        {"privilege_dialog", "Manager permission dialog"},
        {"checkin", "Check-in"},
        {"ticket_detail", "Ticket detail"},
        {"checkout", "Checkout"},
        {"closeout", "Close-out"},
        {"appointment", "Appointments"},
        {"settings", "Settings"},
        {"customers", "Customers"},
    };
    return table;
}

// Works on its own copy, so the caller's key stays as it was for further lookups.
std::string underscoresAsSpaces(std::string text) {
    for (char& c : text)
        if (c == '_')
            c = ' ';
    return text;
}

// giftCard -> gift card, store_credit -> store credit.
std::string humaniseValue(const std::string& value) {
    std::string out;
    // Room for a few inserted spaces; more of them only cost a reallocation.
    out.reserve(value.size() + 4);
    for (char c : value) {
        // Only ASCII capitals start a new word. The bytes of a multi-byte UTF-8 character lie
        // outside A to Z and pass through unchanged.
        if (c >= 'A' && c <= 'Z') {
            out += ' ';
            out += char(c - 'A' + 'a');
        } else if (c == '_') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// The count arrives as text and is compared as text: "1" gives "1 service", while "0" and "3" give
// "0 services" and "3 services".
std::string serviceCount(const std::string& value) {
    return value == "1" ? "1 service" : value + " services";
}

// Chooses the words shown in brackets after an action. None means that no brackets are written at
// all. An action without a case of its own has its value repeated in the sentence, so a new action
// whose value must stay out of the log needs a case here.
std::optional<std::string> valueInWords(const std::string& action, const std::string& value) {
    if (action == "enter_gift_card_code")
        return std::nullopt;   // the code typed is never repeated in the log
    if (action == "select_customer")
        return "customer #" + value;
    if (action == "toggle_service")
        return "service #" + value;
    if (action == "add_to_waiting")
        return serviceCount(value);
    // For example, select_tender with "giftCard" gives "gift card".
    return humaniseValue(value);
}

std::string twoDigits(int n) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

} // namespace

// These names are also what tapKindFromName compares against, so they must stay distinct, and
// renaming one stops the old name from being recognised. The switch has no default, which lets a
// compiler warn when a new kind is left out.
const char* tapKindName(TapKind kind) {
    switch (kind) {
    case TapKind::button: return "button";
    case TapKind::iconButton: return "iconButton";
    case TapKind::listItem: return "listItem";
    case TapKind::card: return "card";
    case TapKind::toggle: return "toggle";
    case TapKind::select: return "select";
    case TapKind::chip: return "chip";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "button";
}

std::optional<TapKind> tapKindFromName(const std::string& name) {
    // The kinds are listed by hand, so a new one must be added here as well as to tapKindName, or
    // its name will not be recognised. The comparison is exact, including case.
    for (TapKind k : {TapKind::button, TapKind::iconButton, TapKind::listItem, TapKind::card, TapKind::toggle,
                      TapKind::select, TapKind::chip})
        if (name == tapKindName(k))
            return k;
    return std::nullopt;
}

std::string screenDisplayName(const std::string& screen) {
    const auto& table = screenNames();
    if (auto it = table.find(screen); it != table.end())
        return std::string(it->second);
    // A key without an entry stays lower case: "gift_cards" reads "gift cards".
    return underscoresAsSpaces(screen);
}

// Joins three pieces: the sentence, the value in brackets and the screen name. For example,
// select_customer on checkin with the value "42" gives: Selected a customer (customer #42) on
// Check-in.
std::string describeUserAction(const std::string& action, const std::string& screen,
                               const std::optional<std::string>& value) {
    const auto& table = actionSentences();
    std::string sentence;
    if (auto it = table.find(action); it != table.end())
        sentence = std::string(it->second);
    else
        sentence = "Did \"" + underscoresAsSpaces(action) + "\"";

    // Carries its own leading space, so a sentence sets "%" directly after the word before it. It
    // stays empty when there is no value or the value is withheld, and then leaves no gap behind.
    std::string suffix;
    if (value)
        if (std::optional<std::string> words = valueInWords(action, *value))
            suffix = " (" + *words + ")";

    if (sentence.find('%') != std::string::npos) {
        // The result is built in a second string while the loop reads only the sentence, so a "%"
        // inside the value is not taken for a marker. A tip of "15%" gives: Selected a tip (15%)
        // on Checkout.
        std::string filled;
        for (char c : sentence) {
            if (c == '%')
                filled += suffix;
            else
                filled += c;
        }
        sentence = std::move(filled);
    } else {
        sentence += suffix;
    }
    return sentence + " on " + screenDisplayName(screen);
}

// The screen is used as given, not looked up, so the caller passes a display name rather than a
// key. The on state matters only for toggles, and the long press only for buttons, icon buttons,
// list items and cards.
std::string tapSentence(TapKind kind, const std::string& label, const std::string& screen, bool longPress,
                        std::optional<bool> on) {
    const std::string quoted = "\"" + label + "\"";
    switch (kind) {
    case TapKind::toggle:
        // This compares the optional with false instead of testing whether it is set: a missing
        // state reads "Turned on", and only an explicit false reads "Turned off". Writing !on
        // would turn that round.
        return std::string(on == false ? "Turned off " : "Turned on ") + quoted + " in " + screen;
    case TapKind::select:
    case TapKind::chip:
        return "Selected " + quoted + " on " + screen;
    // These kinds share the sentence below the switch, where a long press changes the verb.
    case TapKind::button:
    case TapKind::iconButton:
    case TapKind::listItem:
    case TapKind::card:
        break;
    }
    return std::string(longPress ? "Long-pressed " : "Tapped ") + quoted + " on " + screen;
}

std::string moneyCents(std::int64_t cents) {
    // The magnitude as unsigned, so that the smallest integer has one too.
    const std::uint64_t magnitude = cents < 0 ? 0 - std::uint64_t(cents) : std::uint64_t(cents);
    // The longest result, for the smallest 64-bit integer, is -$92233720368547758.08 at 22
    // characters, so nothing is cut off.
    char buffer[40];
    // The sign goes before the dollar sign, and cents are padded to two digits. Thousands are not
    // grouped: 123456 gives $1234.56.
    std::snprintf(buffer, sizeof buffer, "%s$%llu.%02llu", cents < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    return buffer;
}

std::string moneyDollars(double dollars) {
    // The product is itself a double, so an amount just under a half may round down: 1.005 becomes
    // 100.49999999999999 and gives $1.00. A tiny negative such as -0.004 rounds to zero and loses
    // its sign in the cast, giving $0.00.
    const double cents = std::round(dollars * 100.0);   // std::round takes halves away from zero
    // Converting a double that does not fit a 64-bit integer is undefined, so NaN, infinities and
    // huge amounts stop here. The bound lies a little below the integer limit of about 9.223e18.
    // NaN compares false with zero and therefore reads "$?".
    if (!std::isfinite(cents) || std::fabs(cents) >= 9.2e18)
        return dollars < 0 ? "-$?" : "$?";
    return moneyCents(static_cast<std::int64_t>(cents));
}

// Formats by hand, so the text does not vary with the locale, and applies no time zone conversion:
// the caller chooses the zone before the call. Seconds are dropped, not rounded, so 09:07:59 reads
// 09:07.
std::string obsDateTime(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    char year[16];
    std::snprintf(year, sizeof year, "%04d", d.year());
    return std::string(year) + "-" + twoDigits(d.month()) + "-" + twoDigits(d.day()) + " " + twoDigits(t.hour()) +
           ":" + twoDigits(t.minute());
}

// The date is the first ten characters only while the year has four digits; a change of the format
// above must keep the date in front.
std::string obsDate(const QDateTime& value) { return obsDateTime(value).substr(0, 10); }

// Names the customer by the trimmed name, or by id when no usable name is left: "  Ann " with id 7
// gives "customer Ann", and a name of blanks gives "customer #7".
std::string customerRef(const std::string& name, std::int64_t id) {
    // Matches the space and the control characters from tab to carriage return. Bytes of
    // multi-byte characters never match, so trimming cannot cut one in half; a no-break space is
    // kept.
    const auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0;
    std::size_t end = name.size();
    // The bound against end stops the scan in a name of blanks only, which leaves begin equal to
    // end and the trimmed name empty.
    while (begin < end && isSpace(static_cast<unsigned char>(name[begin])))
        ++begin;
    while (end > begin && isSpace(static_cast<unsigned char>(name[end - 1])))
        --end;
    const std::string trimmed = name.substr(begin, end - begin);
    // Only a name that is nothing but the ellipsis is passed over; one that merely ends in it is
    // used as it stands.
    if (!trimmed.empty() && trimmed != "\xE2\x80\xA6")   // a lone ellipsis is a name not yet read
        return "customer " + trimmed;
    return "customer #" + std::to_string(id);
}

} // namespace glimmerpad::obs
