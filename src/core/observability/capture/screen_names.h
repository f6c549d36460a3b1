#pragma once

#include <string>
#include <string_view>

namespace glimmerpad::obs {

// The English name of the router page on show; the route logger writes it, the capture reads it.
class ObsScreenContext {
public:
    const std::string& current() const { return current_; }
    void set(std::string name) { current_ = std::move(name); }

private:
    std::string current_;
};

// How a type's name takes part in naming a screen: a screen, dialog, sheet, page or modal names it
// (primary); a panel, overlay, popup or drawer names it when nothing primary does (secondary).
enum class ScreenRole { none, primary, secondary };

struct ScreenTypeInfo {
    ScreenRole role = ScreenRole::none;
    std::string name;   // the humanized name, for primary and secondary
};

// A type's name without the suffix the QML engine gives the types it makes from files and from
// objects that declare members of their own: KitButton_QMLTYPE_12 and KitButton_QML_3 read KitButton.
std::string_view qmlTypeBaseName(std::string_view className);
// The role of a type name (already without its engine suffix). The containers every screen is
// built from (Qt's popups and drawers, the kit's dialog frame and panels) never name a screen.
ScreenTypeInfo screenTypeInfo(std::string_view typeName);
bool isGenericContainerType(std::string_view typeName);
// A type whose name makes it a screen of its own (primary or secondary, and not a container).
bool isScreenClass(std::string_view typeName);
// TicketListScreen -> Ticket list screen, _CheckoutDialog -> Checkout dialog.
std::string humanizeClassName(std::string_view typeName);
// The English page name of a route pattern: /settings/staff-roles -> Settings > Staff roles.
std::string routeEnglishName(std::string_view pattern);

} // namespace glimmerpad::obs
