/*
 * Fills the ticket panel's ports with functions that open dialogs on the kit's overlay and turn
 * their loosely typed answers into ids, amounts or choices. Each port is a small lambda that hands
 * copies of what it captured to a coroutine, which builds the properties, waits for the dialog and
 * converts the result. The staff picker also records the names it read in a map shared with the
 * port that looks names up. The privilege port stands apart: it reduces an approval grant to its
 * token and ends the grant at once.
 */
#include "features/ticket/presentation/ticket_detail_dialogs.h"

#include "core/observability/obs_event.h"
#include "features/cart/data/cart_add_ons.h"
#include "features/cart/presentation/desk_dialogs.h"
#include "features/customers/data/customer_membership_repository.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/presentation/staff_picker.h"
#include "features/staff/presentation/staff_picker_dialogs.h"
#include "features/ticket/data/ticket_picker_source.h"
#include "features/ticket/presentation/add_service_dialog_view_model.h"
#include "features/ticket/presentation/ticket_customer_picker_view_model.h"
#include "features/ticket/presentation/ticket_resource_picker_view_model.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/open_price_gate.h"

#include <QUrl>

#include <map>

namespace glimmerpad::ticket {

namespace {

// The names of the staff list last read, for texts that name a staff member without a request.
using StaffNames = std::map<std::int64_t, QString>;

// The outer optional is empty when no choice was made, as when there are no dialogs; the inner one
// is empty when the choice is nobody in particular. Callers must keep the two apart, since only
// the second changes the seller.
QCoro::Task<std::optional<std::optional<std::int64_t>>> pickStaff(ScreenServices services,
                                                                  std::shared_ptr<StaffNames> names,
                                                                  StaffPickRequest request) {
    KitDialogs* dialogs = services.dialogs;
    if (!dialogs)
        co_return std::nullopt;
    auto* vm = new StaffPickerViewModel();
    vm->setTitle(request.title);
    vm->setAnyLabel(request.anyLabel);
    vm->setCurrentStaffId(request.currentStaffId);
    try {
        // Inside the try, so a missing client ends up as the picker's failure text just like a
        // failed request. The dialog opens only after this read has ended either way.
        const auto client = services.requireClient();
        const auto staff = co_await fetchStaffChoices(client);
        StaffPickerList list;
        // Reached only after a successful read, so a failed one leaves the earlier names in place.
        names->clear();
        for (const auto& s : staff) {
            (*names)[s.id] = s.name;
            StaffPickerEntry e;
            e.staffId = s.id;
            e.name = s.name;
            e.initials = s.name.left(1).toUpper();
            // The current staff member goes into a slot of their own and is left out of the
            // available ones, so nobody is listed twice.
            if (request.currentStaffId == s.id)
                list.current = e;
            else
                list.available.push_back(e);
        }
        vm->setList(std::move(list));
    } catch (...) {
        // The picker shows its failure; "Any" still clears a seller.
        vm->setLoadFailed(QString::fromStdString(obs::failureText(std::current_exception())));
    }
    const auto picked = co_await StaffPickerDialogs(*dialogs).showStaffPicker(vm);
    // The view model has no parent and must live until the dialog has answered, so it is released
    // here.
    vm->deleteLater();
    co_return picked;
}

// Built outside the coroutines: GCC cannot take this braced list inside one.
QVariantMap dialogVmProperties(QObject* vm) {
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

QVariantMap amountProperties(const QString& title, const QString& subtitle, Money start) {
    return {{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}, {QStringLiteral("initial"), start.dollars()}};
}

QUrl dialogUrl(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/ticket/presentation/") + QString::fromLatin1(file));
}

// The start amount goes out in dollars but the answer comes back as whole cents: 1250 becomes
// $12.50.
QCoro::Task<std::optional<Money>> askAmount(KitDialogs* dialogs, QString title, QString subtitle, Money start) {
    if (!dialogs)
        co_return std::nullopt;
    const QVariantMap properties = amountProperties(title, subtitle, start);
    const QUrl url = dialogUrl("TicketAmountDialog.qml");
    const QVariant answer = co_await dialogs->showAt(url, properties);
    // Only a missing answer counts as cancelled; a zero is a real amount and passes through.
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    co_return Money::fromCents(answer.toLongLong());
}

// The add-ons of a service, as the catalogue links them: active and fixed-price ones only.
QCoro::Task<std::vector<PickerChoice>> offerAddOns(KitDialogs* dialogs, checkin::CartAddOns* addOns,
                                                   std::int64_t serviceId, QString serviceName) {
    const auto offer = co_await addOns->addOnsFor(serviceId);
    std::vector<checkin::AddOnService> kept;
    for (const auto& a : offer.addOns)
        if (!isOpenPriceType(a.service.priceType))
            kept.push_back(a);
    // With nothing left to offer, the caller gets an empty list and no dialog opens.
    if (kept.empty() || !dialogs)
        co_return std::vector<PickerChoice>{};
    std::vector<PickerChoice> chosen;
    for (const auto& c : co_await checkin::chooseDeskAddOns(dialogs, serviceName, std::move(kept))) {
        PickerChoice p;
        p.id = c.id;
        p.name = c.name;
        p.price = c.price;
        p.priceType = c.priceType;
        p.categoryId = c.categoryId;
        chosen.push_back(std::move(p));
    }
    co_return chosen;
}

// The view model stays the caller's: it is not deleted here, and the dialog's own answer is
// dropped. The dialogs pointer is not tested because the port is set only when there is one.
QCoro::Task<> showAddService(KitDialogs* dialogs, AddServiceDialogViewModel* vm) {
    const QUrl url = dialogUrl("AddServiceDialog.qml");
    const QVariantMap properties = dialogVmProperties(vm);
    co_await dialogs->showAt(url, properties);
}

QCoro::Task<std::vector<TicketCustomerPickerViewModel::Row>> searchCustomers(ScreenServices services, QString query) {
    customers::CustomerMembershipRepository repository(services.requireClient());
    const auto found = co_await repository.fetchAll(query);
    std::vector<TicketCustomerPickerViewModel::Row> rows;
    rows.reserve(found.size());
    for (const auto& c : found)
        rows.push_back({c.customerId, c.customerName, c.phone});
    co_return rows;
}

QCoro::Task<std::optional<std::int64_t>> pickCustomer(ScreenServices services, TicketCustomerPickerViewModel::Deps deps) {
    KitDialogs* dialogs = services.dialogs;
    if (!dialogs)
        co_return std::nullopt;
    auto* vm = new TicketCustomerPickerViewModel(std::move(deps), services);
    // Starts the first search without waiting for it, so the dialog opens while the list is still
    // loading, unlike the staff picker.
    vm->load();
    const QUrl url = dialogUrl("TicketCustomerPickerDialog.qml");
    const QVariantMap properties = dialogVmProperties(vm);
    const QVariant answer = co_await dialogs->showAt(url, properties);
    vm->deleteLater();
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    co_return answer.toLongLong();
}

QCoro::Task<> showResourcePicker(KitDialogs* dialogs, TicketResourcePickerViewModel* vm) {
    const QUrl url = dialogUrl("TicketResourcePickerDialog.qml");
    const QVariantMap properties = dialogVmProperties(vm);
    co_await dialogs->showAt(url, properties);
}

// Three outcomes: none when the approval was refused or cancelled, an empty text when it was given
// without a token, and otherwise the token. Testing the text for emptiness alone would mix up the
// first two.
QCoro::Task<std::optional<std::string>> approvedToken(PrivilegeElevate elevate, Permission permission) {
    if (!elevate)
        co_return std::nullopt;
    const std::optional<staff::PrivilegeGrant> grant = co_await elevate(permission);
    if (!grant)
        co_return std::nullopt;
    // Copied out before the grant ends, so the answer does not depend on the grant afterwards.
    std::optional<std::string> token = grant->token();
    grant->end();
    co_return token.value_or(std::string());
}

} // namespace

std::function<QCoro::Task<std::optional<std::string>>(Permission)> privilegeTokenPort(PrivilegeElevate elevate) {
    return [elevate](Permission permission) { return approvedToken(elevate, permission); };
}

void addTicketDetailDialogs(TicketDetailPorts& ports, const ScreenServices& services,
                            std::function<QCoro::Task<std::optional<std::int64_t>>(QString name)> addCustomer,
                            checkin::CartAddOns* addOns) {
    if (!services.dialogs)
        return;
    TicketCustomerPickerViewModel::Deps picker;
    // A plain lambda calling a coroutine that takes its arguments by value. Were the lambda itself
    // the coroutine, its captures would stay in the lambda object and could be gone when the wait
    // resumes.
    picker.search = [services](QString query) { return searchCustomers(services, std::move(query)); };
    picker.addCustomer = std::move(addCustomer);
    // Each opening copies the picker's functions into a new view model, so it starts with an empty
    // query.
    ports.pickCustomer = [services, picker] { return pickCustomer(services, picker); };
    ports.showResourcePicker = [dialogs = services.dialogs](TicketResourcePickerViewModel* vm) {
        return showResourcePicker(dialogs, vm);
    };
    // Shared by the next two ports and kept alive by either. Until a staff pick has read the list,
    // the name lookup answers none for any id.
    auto names = std::make_shared<StaffNames>();
    ports.pickStaff = [services, names](StaffPickRequest request) { return pickStaff(services, names, std::move(request)); };
    ports.staffName = [names](std::int64_t staffId) -> std::optional<QString> {
        const auto found = names->find(staffId);
        return found == names->end() ? std::nullopt : std::optional<QString>(found->second);
    };
    KitDialogs* dialogs = services.dialogs;
    ports.askAmount = [dialogs](QString title, QString subtitle, Money start) {
        return askAmount(dialogs, std::move(title), std::move(subtitle), start);
    };
    ports.confirmDanger = [dialogs](QString title, QString message, QString confirmLabel) {
        return dialogs->confirmSettings(std::move(title), std::move(message), std::move(confirmLabel));
    };
    ports.showAddService = [dialogs](AddServiceDialogViewModel* vm) { return showAddService(dialogs, vm); };
    ports.activeStaff = [services] { return staff::fetchActiveStaff(services.requireClient()); };
    // Without add-ons the port stays as it was. The pointer is captured as is, so the add-ons must
    // outlive the ports.
    if (addOns)
        ports.offerAddOns = [dialogs, addOns](std::int64_t serviceId, QString serviceName) {
            return offerAddOns(dialogs, addOns, serviceId, std::move(serviceName));
        };
}

} // namespace glimmerpad::ticket
