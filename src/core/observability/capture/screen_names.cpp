/*
 * Makes English screen names from two sources, type names and route patterns. For a type, the
 * engine's suffix is cut off first, the container list is checked, the ending of the name decides
 * the role, and humanizeClassName splits the name into words. For a route, a fixed table is tried
 * before the pattern is taken apart at its slashes. The functions only read constant tables, so
 * they can be called in any order, but a type name that still has its engine suffix matches no
 * ending and gets no role.
 */
#include "core/observability/capture/screen_names.h"

#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace glimmerpad::obs {

namespace {

bool endsWith(std::string_view text, std::string_view tail) {
    // The size is compared first because the subtraction is unsigned and would wrap for a text
    // shorter than the tail.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool endsWithAny(std::string_view text, std::initializer_list<std::string_view> tails) {
    for (std::string_view t : tails)
        if (endsWith(text, t))
            return true;
    return false;
}

bool isPrimaryLike(std::string_view name) { return endsWithAny(name, {"Screen", "Dialog", "Sheet", "Page", "Modal"}); }
bool isSecondaryLike(std::string_view name) { return endsWithAny(name, {"Panel", "Overlay", "Popup", "Drawer"}); }

bool isDigits(std::string_view text) {
    // No digits at all does not count as a number, so a name that merely ends in "_QMLTYPE_" is
    // kept whole.
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string_view qmlTypeBaseName(std::string_view className) {
    // The last marker counts, and only with digits alone behind it and something before it, so the
    // result is empty only for an empty name. "Kit_QML_Page" stays as it is.
    for (std::string_view marker : {std::string_view("_QMLTYPE_"), std::string_view("_QML_")}) {
        const std::size_t at = className.rfind(marker);
        if (at != std::string_view::npos && at > 0 && isDigits(className.substr(at + marker.size())))
            return className.substr(0, at);
    }
    return className;
}

bool isGenericContainerType(std::string_view typeName) {
    static constexpr std::array<std::string_view, 16> kContainers{
        // Qt Quick Controls' popups and pages, by their C++ and their QML names.
        "QQuickDialog", "QQuickPopup", "QQuickDrawer", "QQuickOverlay", "QQuickPage", "Dialog", "Popup", "Drawer",
        "Overlay", "Page",
        // The kit's frames: every dialog and panel of the program is drawn in one of them.
        "KitDialog", "GlassPanel", "SettingsPickerDialog", "SettingsConfirmDialog", "TransactionConfirmDialog",
        "AmountNumpadDialog"};
    // The whole name must match: "PaymentDialog" is no container, though "Dialog" is one.
    for (std::string_view c : kContainers)
        if (c == typeName)
            return true;
    return false;
}

ScreenTypeInfo screenTypeInfo(std::string_view typeName) {
    // Must come before the endings: "KitDialog" ends in "Dialog" and would otherwise pass for a
    // primary screen.
    if (isGenericContainerType(typeName))
        return {};
    if (isPrimaryLike(typeName))
        return {ScreenRole::primary, humanizeClassName(typeName)};
    if (isSecondaryLike(typeName))
        return {ScreenRole::secondary, humanizeClassName(typeName)};
    return {};
}

bool isScreenClass(std::string_view typeName) {
    return (isPrimaryLike(typeName) || isSecondaryLike(typeName)) && !isGenericContainerType(typeName);
}

std::string humanizeClassName(std::string_view typeName) {
    // Stripped before the table is searched, so "_AddCertificateDialog" finds its fixed name too.
    while (!typeName.empty() && typeName.front() == '_')
        typeName.remove_prefix(1);
    // Names whose wording cannot be had by splitting the type name. They are returned as written,
    // so "Gift Certificate" keeps its capitals.
    static const std::array<std::pair<std::string_view, std::string_view>, 4> kOverrides{{
        {"SoldCertificatesScreen", "Gift Certificate records screen"},
        {"SoldCertificateDetailScreen", "Gift Certificate record detail screen"},
        {"VoucherRedeemDialog", "Redeem Gift Certificate dialog"},
        {"AddCertificateDialog", "Add Gift Certificate dialog"},
    }};
    for (const auto& [type, name] : kOverrides)
        if (type == typeName)
            return std::string(name);

    // Starts with one empty word, so there is always a last word to append to.
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < typeName.size(); ++i) {
        const char c = typeName[i];
        // A word starts at a capital after a small letter or a digit. Capitals in a row stay
        // together, so "PINLoginDialog" reads "PINLogin dialog".
        if (i > 0 && isUpper(c) && (isLower(typeName[i - 1]) || isDigit(typeName[i - 1])))
            words.emplace_back();
        if (c == ' ') {
            words.emplace_back();
            continue;
        }
        words.back() += c;
    }
    std::string out;
    bool first = true;
    for (std::string& w : words) {
        // Spaces in a row, or at either end, leave empty words behind; they must not add spaces to
        // the result.
        if (w.empty())
            continue;
        if (!first) {
            // Words after the first are lowered; the first keeps its case as given.
            for (char& c : w)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            out += ' ';
        }
        out += w;
        first = false;
    }
    // Nothing was written when the name was empty or held only underscores and spaces.
    return first ? "Unknown screen" : out;
}

std::string routeEnglishName(std::string_view pattern) {
    if (pattern.empty())
        return "Unknown page";
    // Matched against the whole pattern before any splitting, so "/check-in" gives "Check-in
    // board" and not "Check in".
    static const std::array<std::pair<std::string_view, std::string_view>, 11> kNames{{
        {"/setup", "Broken secondary setup"},
        {"/pin", "PIN login"},
        {"/privilege-required", "Manager permission required"},
        {"/check-in", "Check-in board"},
        {"/checkin", "Check-in"},
        {"/dashboard", "Dashboard"},
        {"/sales", "Sales"},
        {"/card-transactions", "Card transactions"},
        {"/settings/gift-certificates", "Settings > Gift Certificate"},
        {"/settings/certificate-records", "Settings > Gift Certificate Records"},
        {"/settings/certificate-records/:id", "Settings > Gift Certificate Records > Detail"},
    }};
    for (const auto& [p, name] : kNames)
        if (p == pattern)
            return std::string(name);

    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= pattern.size()) {
        std::size_t slash = pattern.find('/', start);
        if (slash == std::string_view::npos)
            slash = pattern.size();
        // Leading, trailing and doubled slashes give empty pieces, which are dropped: "/settings/"
        // has one segment.
        if (slash > start)
            segments.push_back(pattern.substr(start, slash - start));
        start = slash + 1;
    }
    if (segments.empty())
        return "Home";
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::string_view s = segments[i];
        if (s.front() == ':') {
            // A parameter counts only at the end: "/tickets/:id" gives "Tickets > Detail",
            // "/tickets/:id/edit" gives "Tickets > Edit". The last segment thus always adds a
            // part, and the result is never empty.
            if (i + 1 == segments.size())
                parts.emplace_back("Detail");
            continue;
        }
        std::string word;
        for (char c : s)
            word += (c == '-' || c == '_') ? ' ' : char(std::tolower(static_cast<unsigned char>(c)));
        // A segment is never empty here, so there is a first letter to raise.
        word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
        parts.push_back(std::move(word));
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? " > " : "") + parts[i];
    return out;
}

} // namespace glimmerpad::obs
