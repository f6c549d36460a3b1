/*
 * Builds an add-customer dialog model on stub callbacks, so it can be shown without a client or a
 * repository.
 */
#include "features/customers/presentation/add_customer_sample.h"

#include "features/customers/presentation/customer_dialogs.h"

namespace glimmerpad {

AddCustomerDialogModel* addCustomerSample(QObject* parent) {
    auto* vm = new AddCustomerDialogModel(
        [](std::optional<QString>) -> QCoro::Task<std::optional<SamePhoneChoice>> {
            co_return SamePhoneChoice{KeepAsDifferentCustomer{}};
        },
        [](QString, std::optional<QString>, std::optional<QString>) -> QCoro::Task<std::int64_t> { co_return 1; }, {},
        parent);
    // The name carries HTML tags: a view that interprets rich text would show bold type instead of
    // the tags.
    vm->setName(QStringLiteral("<b>Ann</b> Lee"));
    vm->setPhone(QStringLiteral("5551234567"));
    return vm;
}

} // namespace glimmerpad
