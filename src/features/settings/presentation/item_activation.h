#pragma once

// Deactivating a service or product (hidden from the menu and every picker) or activating it again:
// the confirmation, the write, the words for the refusals staff can act on, and the catalogue read
// again after a write that went through.

#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace glimmerpad::settings {

enum class MenuItemKind { service, product };

// "service" or "product": the name the failure report carries.
const char* menuItemKindName(MenuItemKind kind);

// The words for a refusal staff can act on (a duplicate SKU, a primary without the service
// activation route, the last service a deposit rule names); none for any other failure.
std::optional<QString> expectedItemActivationFailureText(MenuItemKind kind, bool active, const std::exception_ptr& failure);

// Asks "Enable …?" or "Disable …?" and, when confirmed while `mounted`, awaits `action`. A failure
// shows its words (or the general text, filed as a warning) and invalidates nothing; a success
// reads the catalogue again (also when the screen has gone) and says so while the screen is there.
// Never throws.
QCoro::Task<> confirmAndSetItemActive(ScreenServices services, bool active, std::function<QCoro::Task<>()> action,
                                      QString name, MenuItemKind kind, std::function<bool()> mounted = {});

} // namespace glimmerpad::settings
