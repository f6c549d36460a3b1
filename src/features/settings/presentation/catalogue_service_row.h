#pragma once

// One service of a category as the catalogue's category list shows it: the texts and flags the
// row binds to. The row only presents: the list that holds it answers its taps.

#include "core/models/service_dto.h"

#include <QString>
#include <QVariantMap>

namespace glimmerpad::settings {

// $45 for whole dollars, $45.50 otherwise, in the shared money format.
QString cataloguePriceText(Money amount);

// {key ("svc_<id>"), id, name, active, price, minutes, commission ({icon, text}, empty unless
// shown), extraTimes ("+n", empty without segments), hiddenLabel, editLabel, toggleLabel,
// toggleIcon, toggleTone ("error" to hide, "primary" to show)}. `showCommission` is set while the
// store pays commission per service; `displayName` is the name in the menu's language.
QVariantMap catalogueServiceRow(const models::ServiceDto& service, const QString& displayName, bool showCommission);

} // namespace glimmerpad::settings
