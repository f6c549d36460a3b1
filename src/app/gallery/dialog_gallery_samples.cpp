/*
 * Builds view-models filled with fixed sample data, passing this object along as the parent; two
 * of the three come from the features' own sample functions.
 */
#include "app/gallery/dialog_gallery_samples.h"

#include "features/customers/presentation/add_customer_sample.h"
#include "features/staff/presentation/staff_picker_sample.h"
#include "shared/ui/open_price_gate.h"

namespace glimmerpad {

OpenPriceGateViewModel* DialogGallerySamples::openPriceGate() {
    // Entries 1 and 2 differ only in their first number, entry 3 alone brings a price, and the
    // name of entry 4 contains markup characters.
    std::vector<OpenPriceGateLine> lines = {{1, QStringLiteral("Gel manicure"), 7, std::nullopt},
                                            {2, QStringLiteral("Gel manicure"), 7, std::nullopt},
                                            {3, QStringLiteral("Brow design"), 8, Money::fromCents(3500)},
                                            {4, QStringLiteral("<b>Nail art</b>"), 9, std::nullopt}};
    // The first callback reports success for any line and price; the second answers 4000 cents
    // whatever string it gets.
    return new OpenPriceGateViewModel(
        std::move(lines),
        [](OpenPriceGateLine, Money, std::shared_ptr<OpenPriceWriteRun>) -> QCoro::Task<bool> { co_return true; },
        [](QString) -> QCoro::Task<std::optional<Money>> { co_return Money::fromCents(4000); }, this);
}

AddCustomerDialogModel* DialogGallerySamples::addCustomer() {
    return addCustomerSample(this);
}

QObject* DialogGallerySamples::staffPicker() {
    return staffPickerSample(this);
}

} // namespace glimmerpad
