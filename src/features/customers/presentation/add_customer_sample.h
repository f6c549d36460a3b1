#pragma once

#include <QObject>

namespace glimmerpad {

// An add-customer dialog for the dialog gallery, filled in, whose checks answer at once and whose
// save writes nowhere.
QObject* addCustomerSample(QObject* parent);

} // namespace glimmerpad
