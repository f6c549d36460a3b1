#pragma once

#include "features/customers/presentation/customer_dialogs.h"
#include "shared/ui/open_price_gate.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad {

// Sample view-models of the shared dialogs for the kit's dialog gallery, with callbacks that
// answer at once and write nowhere. A feature's dialog comes with its own sample.
class DialogGallerySamples : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    Q_INVOKABLE glimmerpad::OpenPriceGateViewModel* openPriceGate();
    // The features' own samples: the add-customer dialog's and the staff picker's view-models.
    Q_INVOKABLE glimmerpad::AddCustomerDialogModel* addCustomer();
    Q_INVOKABLE QObject* staffPicker();
};

} // namespace glimmerpad
