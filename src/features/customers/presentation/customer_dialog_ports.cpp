/*
 * Connects the customer dialogs to the customer data source and the dialog host. The same-phone
 * check looks up matches, shows them and turns the dialog's answer into a choice; the add-customer
 * model receives that check and the source's create call as functions. These functions hold plain
 * pointers, so the source and this object must outlive the models made here.
 */
#include "features/customers/presentation/customer_dialog_ports.h"

#include "features/customers/data/customer_dialog_source.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QPointer>
#include <QVariantMap>

#include <typeinfo>

namespace glimmerpad::customers {

namespace {

// The dialog's texts in the active language.
void setUpSamePhoneDialog(SamePhoneDialogModel& vm, std::vector<SamePhoneCustomer> rows, bool canPickExisting) {
    // The flag picks the wording and is also passed on to the model, which refuses a pick when it
    // is false.
    vm.setUp(tr3("Phone number already on file", "這支電話已有客戶使用", "这支电话已有客户使用"),
             canPickExisting
                 ? tr3("These customers already use this number. Pick one to use them, or keep this as a "
                                 "different person.",
                                 "下列客戶已使用這支電話。可選擇其中一位，或當作不同的人另外建立。",
                                 "下列客户已使用这支电话。可选择其中一位，或当作不同的人另外创建。")
                 : tr3("These customers already use this number. Save only if this is a different person.",
                                 "下列客戶已使用這支電話。若這是不同的人，才需要儲存。",
                                 "下列客户已使用这支电话。若这是不同的人，才需要保存。"),
             std::move(rows),
             canPickExisting ? tr3("It's a different person", "是不同的人", "是不同的人")
                             : tr3("Save anyway", "仍要儲存", "仍要保存"),
             canPickExisting);
}

} // namespace

void CustomerDialogPorts::remember(const models::CustomerDto& customer) {
    source_.remember(customer);
}

CustomerAlertPorts CustomerDialogPorts::alertPorts() {
    // The ports capture the source rather than this object, so they depend only on the source and
    // the dialog host staying alive.
    CustomerDialogSource* source = &source_;
    return CustomerDialogs(dialogs_).customerAlerts(
        [source](std::int64_t id) { return source->loadCustomer(id); },
        [source](std::int64_t id) { return source->notesShownBefore(id); });
}

QCoro::Task<std::optional<SamePhoneChoice>>
CustomerDialogPorts::confirmSamePhone(std::optional<QString> phone, bool canPickExisting,
                                      std::optional<std::int64_t> excludeId) {
    std::vector<models::CustomerDto> matches;
    try {
        matches = co_await source_.samePhoneMatches(phone, excludeId);
    } catch (const std::exception& e) {
        // A failed look-up must not block the save, so it answers as if nobody else had the phone.
        // The log gets the exception's type, not its message.
        qDebug().noquote().nospace() << "same-phone lookup failed (" << typeid(e).name() << "); saving anyway";
        co_return SamePhoneChoice{KeepAsDifferentCustomer{}};
    }
    if (matches.empty())
        co_return SamePhoneChoice{KeepAsDifferentCustomer{}};
    std::vector<SamePhoneCustomer> rows;
    for (const auto& m : matches)
        rows.push_back({m.id, m.name, m.phone, m.email});
    auto* vm = new SamePhoneDialogModel();
    // The model has no parent and could be destroyed while the dialog is awaited; the guarded
    // pointer turns null then, which keeps the clean-up below from touching a dead object.
    QPointer<SamePhoneDialogModel> guard(vm);
    setUpSamePhoneDialog(*vm, std::move(rows), canPickExisting);
    // A named map: GCC 12 cannot carry an initializer list's array across the suspension.
    QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(vm)}};
    const QVariant answer = co_await dialogs_.showAt(customerDialogUrl("SamePhoneDialog.qml"), std::move(properties));
    if (guard)
        guard->deleteLater();
    // An invalid answer becomes an empty map, so a cancelled dialog matches neither key and falls
    // through to no choice.
    const QVariantMap chosen = answer.toMap();
    if (chosen.contains(QStringLiteral("customerId")))
        co_return SamePhoneChoice{UseExistingCustomer{chosen.value(QStringLiteral("customerId")).toLongLong()}};
    if (chosen.value(QStringLiteral("differentPerson")).toBool())
        co_return SamePhoneChoice{KeepAsDifferentCustomer{}};
    co_return std::nullopt;
}

AddCustomerDialogModel* CustomerDialogPorts::newAddCustomerDialog(QObject* parent) {
    CustomerDialogSource* source = &source_;
    // The check runs with its defaults here: an existing customer may be picked and no id is left
    // out of the matches.
    return new AddCustomerDialogModel(
        [this](std::optional<QString> phone) { return confirmSamePhone(std::move(phone)); },
        [source](QString name, std::optional<QString> notes, std::optional<QString> phone) {
            return source->createCustomer(std::move(name), std::move(notes), std::move(phone));
        },
        report_, parent);
}

} // namespace glimmerpad::customers
