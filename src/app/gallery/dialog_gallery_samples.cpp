#include "app/gallery/dialog_gallery_samples.h"

#include "features/customers/presentation/customer_dialogs.h"
#include "features/staff/presentation/staff_picker.h"
#include "shared/ui/open_price_gate.h"

namespace glimmerpad {

OpenPriceGateViewModel* DialogGallerySamples::openPriceGate() {
    std::vector<OpenPriceGateLine> lines = {{1, QStringLiteral("Gel manicure"), 7, std::nullopt},
                                            {2, QStringLiteral("Gel manicure"), 7, std::nullopt},
                                            {3, QStringLiteral("Brow design"), 8, Money::fromCents(3500)},
                                            {4, QStringLiteral("<b>Nail art</b>"), 9, std::nullopt}};
    return new OpenPriceGateViewModel(
        std::move(lines),
        [](OpenPriceGateLine, Money, std::shared_ptr<OpenPriceWriteRun>) -> QCoro::Task<bool> { co_return true; },
        [](QString) -> QCoro::Task<std::optional<Money>> { co_return Money::fromCents(4000); }, this);
}

AddCustomerDialogModel* DialogGallerySamples::addCustomer() {
    auto* vm = new AddCustomerDialogModel(
        [](std::optional<QString>) -> QCoro::Task<std::optional<SamePhoneChoice>> {
            co_return SamePhoneChoice{KeepAsDifferentCustomer{}};
        },
        [](QString, std::optional<QString>, std::optional<QString>) -> QCoro::Task<std::int64_t> { co_return 1; }, {},
        this);
    vm->setName(QStringLiteral("<b>Ann</b> Lee"));
    vm->setPhone(QStringLiteral("5551234567"));
    return vm;
}

StaffPickerViewModel* DialogGallerySamples::staffPicker() {
    auto* vm = new StaffPickerViewModel(this);
    auto staff = [](std::int64_t id, QString name, QString initials,
                    StaffPickerReason reason = StaffPickerReason::none) {
        StaffPickerEntry e;
        e.staffId = id;
        e.name = std::move(name);
        e.initials = std::move(initials);
        e.roleName = QStringLiteral("Nail technician");
        e.reason = reason;
        return e;
    };
    StaffPickerList list;
    list.current = staff(1, QStringLiteral("Mia Chen"), QStringLiteral("MC"));
    list.available = {staff(2, QStringLiteral("<i>Lena</i> Park"), QStringLiteral("LP")),
                      staff(3, QStringLiteral("Rosa Diaz"), QStringLiteral("RD"))};
    list.unavailable = {staff(4, QStringLiteral("Yuki Sato"), QStringLiteral("YS"), StaffPickerReason::onLeave),
                        staff(5, QStringLiteral("Omar Haddad"), QStringLiteral("OH"), StaffPickerReason::busy)};
    vm->setCurrentStaffId(1);
    vm->setShowBusy(true);
    vm->setBusyNow({3});
    vm->setList(std::move(list));
    return vm;
}

} // namespace glimmerpad
