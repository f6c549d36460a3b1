#pragma once

class QObject;

namespace glimmerpad {

class AddCustomerDialogModel;

// An add-customer dialog for the dialog gallery, filled in, whose checks answer at once and whose
// save writes nowhere.
AddCustomerDialogModel* addCustomerSample(QObject* parent);

} // namespace glimmerpad
