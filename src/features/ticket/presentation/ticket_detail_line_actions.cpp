// The panel's line actions beyond start, complete, price and staff: the package and certificate
// redemptions of a service line, the customer of a completed ticket, the names of a booking's
// guests and adding items through the cart.

#include "features/ticket/presentation/ticket_detail_view_model.h"

#include "core/models/ticket_queries.h"
#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "core/utils/refusal_words.h"
#include "features/ticket/data/ticket_picker_source.h"
#include "features/ticket/data/ticket_resource_source.h"
#include "features/ticket/presentation/ticket_redemption_messages.h"
#include "features/ticket/presentation/ticket_resource_picker_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QDebug>

#include <algorithm>

namespace glimmerpad::ticket {

namespace {

// The number shown is one-based while the callers hold zero-based indexes, so unnamedGuests adds 1
// first: index 0 reads "Guest 1". The number is filled in after tr3 has chosen the language, so
// each translation has to keep its %1.
QString guestText(std::int64_t number) {
    return tr3("Guest %1 has no name yet. You can add it now or later; payment is not affected.",
               "客人 %1 尚未填寫姓名。可以現在或之後再填，不影響付款。", "客人 %1 尚未填写姓名。可以现在或之后再填，不影响付款。")
        .arg(number);
}

} // namespace

// The customer row exists only for a paid ticket; otherwise the map is empty. A paid ticket
// without customers still gets the row, under the word for a guest, so that a customer can be
// linked to it afterwards.
QVariantMap TicketDetailViewModel::relink() const {
    if (!ticket_ || !ticket_->isPaid())
        return {};
    QStringList names;
    for (const auto& c : ticket_->customers)
        names << c.name;
    return {{"names", names.isEmpty() ? tr3("Guest", "訪客", "访客") : names.join(QStringLiteral(", "))},
            {"change", tr3("Change customer", "變更客戶", "变更客户")}};
}

// Rows come only from an open ticket made from an appointment, since runNameGuest writes the name
// to that appointment. The "index" of a row stays zero-based because linkGuest takes it unchanged;
// only the text counts from 1.
QVariantList TicketDetailViewModel::unnamedGuests() const {
    QVariantList out;
    if (!ticket_ || ticket_->isClosed() || !ticket_->ticket.appointmentId)
        return out;
    for (const std::int64_t index : models::ticketUnnamedGuests(*ticket_))
        out << QVariantMap{{"index", QVariant::fromValue<qlonglong>(index)},
                           {"text", guestText(index + 1)},
                           {"action", tr3("Fill in name", "填入真名", "填入真名")}};
    return out;
}

// Picks one chip for a service line, in a fixed order: the certificate it holds, the package it
// uses, then a package it could use. An empty map means no chip. The certificate comes first
// because it needs nothing from packages_ or categories_, so its chip shows even before
// loadPackages has answered.
QVariantMap TicketDetailViewModel::redeemChip(const models::TicketServiceDto& line) const {
    if (!ticket_ || ticket_->isClosed())
        return {};
    if (line.voucherId) {
        const QString name = line.voucherName.value_or(tr3("Gift Certificate", "服務券", "服务券"));
        return {{"kind", QStringLiteral("voucher")},
                {"active", true},
                {"label", name + QStringLiteral(" #") + line.voucherCode.value_or(QString())},
                {"removeTip", tr3("Remove Gift Certificate", "取消服務券核銷", "取消服务券核销")}};
    }
    // The packages looked up are those of the guest the line belongs to. A line without such a
    // guest falls back to the ticket's first customer, and a ticket without customers has no owner
    // at all, which ends in an empty map below. loadPackages gathers its owners by the same two
    // rules; change both together, or a chip looks for a list that was never read.
    const std::optional<std::int64_t> owner = [&]() -> std::optional<std::int64_t> {
        if (const auto guest = models::partyLineOwnerId(*ticket_, line))
            return guest;
        if (!ticket_->customers.empty())
            return ticket_->customers.front().id;
        return std::nullopt;
    }();
    const auto found = owner ? packages_.find(*owner) : packages_.end();
    if (found == packages_.end())
        return {};
    const auto& packages = found->second;
    // A line already using a package is answered before categories_ is consulted, so the
    // redemption can be taken back even when the categories could not be read. The general label
    // stands in when the package is not in the owner's list or has no name.
    if (line.customerPackageId) {
        QString label = tr3("Use package", "套票折抵", "套票折抵");
        for (const auto& p : packages)
            if (p.id == *line.customerPackageId && !p.name.isEmpty())
                label = p.name;
        // The id 0 is deliberate: toggleRedeem turns a number that is not positive into "no
        // package", so an active chip asks for the redemption to be removed. Passing the real
        // package id here would ask for the same package again.
        return {{"kind", QStringLiteral("package")}, {"active", true}, {"label", label}, {"packageId", QVariant::fromValue<qlonglong>(0)}};
    }
    if (!categories_)
        return {};
    const auto category = categories_->find(line.serviceId);
    if (category == categories_->end())
        return {};
    // Counts how many lines of this ticket already use each package: two lines on package 7 give
    // staged[7] = 2. The counts go into the eligibility test with the packages themselves, so it
    // can take into account sessions this ticket has claimed.
    models::StagedSessions staged;
    for (const auto& s : ticket_->services)
        if (s.customerPackageId)
            ++staged[*s.customerPackageId];
    const auto eligible = models::eligiblePackagesForService(category->second, packages, staged, line.serviceId,
                                                             services_.now());
    if (eligible.empty())
        return {};
    // Only the first eligible package is offered, so the order given by eligiblePackagesForService
    // decides which one a tap uses. The emptiness test above is what allows front() here.
    return {{"kind", QStringLiteral("package")},
            {"active", false},
            {"label", tr3("Use package", "套票折抵", "套票折抵")},
            {"packageId", QVariant::fromValue<qlonglong>(eligible.front().id)}};
}

// Reads the packages that redeemChip needs, for each possible owner of a line. load starts it
// without waiting for it, so the panel shows the ticket first and the chips appear with the notify
// at the end. The generation is that of the load: once another read has begun, the answers of this
// one are dropped.
QCoro::Task<> TicketDetailViewModel::loadPackages(std::int64_t ticketId, quint64 generation) {
    if (!ticket_ || ticket_->isClosed() || !ports_.customerPackages)
        co_return;
    const auto alive = alive_;
    std::vector<std::int64_t> owners;
    if (!ticket_->customers.empty())
        owners.push_back(ticket_->customers.front().id);
    // Each owner is asked for once, however many lines they have: with customer 5 first and lines
    // of guests 5, 8 and 8, the list is 5, 8.
    for (const auto& s : ticket_->services)
        if (const auto guest = models::partyLineOwnerId(*ticket_, s))
            if (std::find(owners.begin(), owners.end(), *guest) == owners.end())
                owners.push_back(*guest);
    const auto read = ports_.customerPackages;
    const auto categories = ports_.serviceCategories;
    // A chip whose list cannot be read stays empty: the line keeps its other controls.
    try {
        // The categories are kept after the first successful read and serve later tickets too.
        // Without the port they stay unset, and redeemChip then offers no new package but still
        // shows the ones in use.
        if (!categories_ && categories) {
            auto map = co_await categories();
            if (!*alive || generation != generation_)
                co_return;
            categories_ = std::move(map);
        }
        // The lists are gathered aside and put in place in one move after the last owner has
        // answered. A failure at the second owner therefore drops the first one's new list as
        // well, and packages_ keeps its earlier content instead of a mixture.
        std::map<std::int64_t, std::vector<models::CustomerPackageDto>> fresh;
        for (const std::int64_t owner : owners) {
            auto list = co_await read(owner);
            // The alive flag is tested before generation_, here and after the other waits, because
            // generation_ is a member and may be read only while the view model exists. The local
            // copy of the shared pointer keeps the flag itself readable.
            if (!*alive || generation != generation_)
                co_return;
            fresh[owner] = std::move(list);
        }
        packages_ = std::move(fresh);
    } catch (...) {
        if (!*alive || generation != generation_)
            co_return;
        qDebug().noquote() << "[TicketDetailPanel] customer packages read failed for ticket" << ticketId;
    }
    notify();
}

void TicketDetailViewModel::changeCustomer() {
    runChangeCustomer();
}

QCoro::Task<> TicketDetailViewModel::runChangeCustomer() {
    if (!ticket_ || !ticket_->isPaid())
        co_return;
    if (!ports_.pickCustomer) {
        emit notice(QStringLiteral("error"), tr3("This isn't available on this device yet.", "此裝置尚未提供這項功能。",
                                                 "此设备尚未提供这项功能。"));
        co_return;
    }
    // The ticket id is taken before the picker opens. The panel can move to another ticket while
    // it is open, and stillShowing then stops the choice from being linked to the wrong one. A
    // picker closed without a choice gives no value and ends here as well.
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    const auto picked = co_await ports_.pickCustomer();
    if (!*alive || !picked || !stillShowing(id))
        co_return;
    co_await runRelinkCustomer(*picked);
}

// Links a customer to the ticket, or removes the present one when customerId is empty. The
// approval comes first, then the write goes through edit, which handles the busy state, the new
// read and the errors.
QCoro::Task<> TicketDetailViewModel::runRelinkCustomer(std::optional<std::int64_t> customerId) {
    if (!ticket_)
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    // The route checks the action token itself: a staff member without the right brings a
    // manager's, and the body names no actor.
    const auto token = co_await editToken();
    if (!*alive || !token || !stillShowing(id))
        co_return;
    const auto repo = repository_;
    // An absent token has already ended the call above. An empty one means that no further
    // approval is needed, and it is sent as no token at all instead of an empty string.
    const std::optional<std::string> sent = token->empty() ? std::nullopt : token;
    // The write captures the repository and plain values, not the view model, so the request can
    // finish even if the panel is destroyed meanwhile. The done function below does capture this;
    // edit calls it only after testing the alive flag.
    std::function<QCoro::Task<>(std::int64_t)> write = [repo, customerId, sent](std::int64_t ticketId) {
        return repo->relinkCustomer(ticketId, customerId, sent);
    };
    std::function<void(std::int64_t)> done = [this, customerId](std::int64_t ticketId) {
        if (customerId)
            logOperation(QStringLiteral("customer_linked"), QStringLiteral("Linked customer #") + QString::number(*customerId) +
                                                                QStringLiteral(" to ticket #") + QString::number(ticketId));
        else
            logOperation(QStringLiteral("customer_unlinked"),
                         QStringLiteral("Removed the customer from ticket #") + QString::number(ticketId));
    };
    co_await edit(QStringLiteral("relink_customer_failed"), std::move(write), std::move(done));
}

void TicketDetailViewModel::nameGuest(int guestIndex) {
    runNameGuest(guestIndex);
}

// Points a guest of the ticket's appointment at a picked customer. The write goes to the
// appointment through a port and not to the ticket, so this method does its own reporting and new
// read instead of using edit.
QCoro::Task<> TicketDetailViewModel::runNameGuest(std::int64_t guestIndex) {
    if (!ticket_ || !ticket_->ticket.appointmentId)
        co_return;
    if (!ports_.pickCustomer || !ports_.linkGuest) {
        emit notice(QStringLiteral("error"), tr3("This isn't available on this device yet.", "此裝置尚未提供這項功能。",
                                                 "此设备尚未提供这项功能。"));
        co_return;
    }
    const auto id = ticket_->ticket.id;
    const auto appointmentId = *ticket_->ticket.appointmentId;
    const auto alive = alive_;
    const auto picked = co_await ports_.pickCustomer();
    if (!*alive || !picked || !stillShowing(id))
        co_return;
    try {
        co_await ports_.linkGuest(appointmentId, guestIndex, *picked);
    } catch (...) {
        if (!*alive)
            co_return;
        const auto error = std::current_exception();
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "order op: checkout_name_guest_failed";
        nlohmann::ordered_json context = nlohmann::ordered_json::object();
        context["reason"] = "checkout_name_guest_failed";
        context["screen"] = "ticket_detail";
        context["ticketId"] = id;
        // A status of 0 means the failure carried no reply, so the key is left out and not filed
        // as 0. The report is filed whatever the panel shows by now; only the message to the user
        // depends on stillShowing.
        if (const int status = network::replyStatus(error))
            context["status"] = status;
        draft.context = std::move(context);
        services_.file(std::move(draft));
        if (stillShowing(id))
            showError(error);
        co_return;
    }
    if (!*alive)
        co_return;
    // The log entry comes before the stillShowing test because the link has been made by now, even
    // if the user has moved on to another ticket. The index is shown from 1, as in the panel:
    // index 2 is logged as guest 3.
    logOperation(QStringLiteral("appointment_guest_linked"), QStringLiteral("Pointed guest ") + QString::number(guestIndex + 1) +
                                                                 QStringLiteral(" on appointment #") + QString::number(appointmentId) +
                                                                 QStringLiteral(" at customer #") + QString::number(*picked));
    if (!stillShowing(id))
        co_return;
    invalidateAll();
    emit notice(QStringLiteral("info"), tr3("Guests updated.", "客人已更新。", "客人已更新。"));
}

// Both directions of the package chip arrive here. A positive id asks for that package; 0, which
// redeemChip gives for an active chip, becomes an empty value and asks for no package.
void TicketDetailViewModel::toggleRedeem(qlonglong lineId, qlonglong customerPackageId) {
    runToggleRedeem(lineId, customerPackageId > 0 ? std::optional<std::int64_t>(customerPackageId) : std::nullopt);
}

QCoro::Task<> TicketDetailViewModel::runToggleRedeem(std::int64_t lineId, std::optional<std::int64_t> customerPackageId) {
    if (!ticket_ || ticket_->isClosed())
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    // Whether the line holds a certificate and whether this is a party's ticket are read before
    // the approval is awaited, because a new read may replace ticket_ during the wait. The first
    // goes with the request, the second chooses the wording of a refusal.
    const bool holdsVoucher = std::any_of(ticket_->services.begin(), ticket_->services.end(), [lineId](const auto& s) {
        return s.id == lineId && s.voucherId.has_value();
    });
    const bool party = !ticket_->ticket.partyGuests.empty();
    const auto token = co_await editToken();
    if (!*alive || !token || !stillShowing(id))
        co_return;
    const std::optional<std::string> sent = token->empty() ? std::nullopt : token;
    // busy_ disables the footer actions and makes act ignore taps during the request. It is set
    // only after the approval, so a declined approval has nothing to undo, and it is cleared on
    // the success and the failure path alike.
    busy_ = true;
    notify();
    try {
        co_await repository_->setLineRedemption(id, lineId, customerPackageId, std::nullopt, holdsVoucher, sent);
        if (*alive) {
            busy_ = false;
            notify();
            if (stillShowing(id))
                invalidateAll();
        }
    } catch (...) {
        if (!*alive)
            co_return;
        busy_ = false;
        notify();
        const auto error = std::current_exception();
        obs::ObsEventDraft draft;
        draft.type = "error";
        const int status = network::replyStatus(error);
        // A 409 is filed as a warning and other failures as errors, the same split that
        // reportFailure makes.
        draft.severity = status == 409 ? obs::ObsSeverity::warning : obs::ObsSeverity::error;
        draft.message = "order op: toggle_redeem_failed";
        nlohmann::ordered_json context = nlohmann::ordered_json::object();
        context["reason"] = "toggle_redeem_failed";
        context["screen"] = "ticket_detail";
        context["ticketId"] = id;
        if (status)
            context["status"] = status;
        if (customerPackageId)
            context["customerPackageId"] = *customerPackageId;
        draft.context = std::move(context);
        services_.file(std::move(draft));
        if (stillShowing(id))
            emit notice(QStringLiteral("error"), redemptionErrorMessage(error, party));
    }
}

void TicketDetailViewModel::redeemVoucher(qlonglong lineId) {
    runRedeemVoucher(lineId);
}

// Redeems a certificate on one line by way of the port. A line already redeemed, by package or
// certificate, is left alone, and a missing port is told before any approval is asked for.
QCoro::Task<> TicketDetailViewModel::runRedeemVoucher(std::int64_t lineId) {
    if (!ticket_ || ticket_->isClosed())
        co_return;
    const auto line = std::find_if(ticket_->services.begin(), ticket_->services.end(),
                                   [lineId](const auto& s) { return s.id == lineId; });
    if (line == ticket_->services.end() || line->isRedeemed())
        co_return;
    if (!ports_.redeemVoucher) {
        emit notice(QStringLiteral("error"),
                    tr3("Gift Certificates can't be redeemed on this device yet. Nothing was changed.",
                        "此裝置尚無法核銷服務券，未做任何變更。", "此设备尚无法核销服务券，未做任何变更。"));
        co_return;
    }
    // The name is copied now because line points into ticket_->services, and a new read during the
    // wait for the approval replaces that list. Nothing below may use the iterator again.
    const QString serviceName = line->serviceName;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    const auto token = co_await editToken();
    if (!*alive || !token || !stillShowing(id))
        co_return;
    // The approval serves this one redemption: a held token is taken out of its holder.
    std::optional<std::string> sent = token->empty() ? std::nullopt : token;
    if (!sent && ports_.takeHeldToken)
        sent = ports_.takeHeldToken();
    // False covers a redemption that ended without an error but was not carried out. In that case
    // the ticket is not read again, as nothing was written.
    bool redeemed = false;
    try {
        redeemed = co_await ports_.redeemVoucher(sent, serviceName, id, lineId);
    } catch (...) {
        if (!*alive)
            co_return;
        reportFailure(QStringLiteral("redeem_voucher_failed"), std::current_exception());
        if (stillShowing(id))
            showError(std::current_exception());
        co_return;
    }
    if (!*alive || !redeemed || !stillShowing(id))
        co_return;
    invalidateAll();
}

QCoro::Task<> TicketDetailViewModel::runAddItems() {
    // A second tap while the cart takes the ticket does nothing.
    if (!ticket_ || ticket_->isClosed() || addItemsInFlight_)
        co_return;
    if (!ports_.addItems) {
        emit notice(QStringLiteral("error"), tr3("This isn't available on this device yet.", "此裝置尚未提供這項功能。",
                                                 "此设备尚未提供这项功能。"));
        co_return;
    }
    const auto alive = alive_;
    addItemsInFlight_ = true;
    const std::int64_t ticketId = ticket_->ticket.id;
    // The exception is kept and dealt with after the try, so that success and failure pass the
    // same alive test and both clear addItemsInFlight_. A flag left set would make each later tap
    // do nothing.
    std::exception_ptr failure;
    try {
        co_await ports_.addItems(ticketId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    addItemsInFlight_ = false;
    if (failure) {
        reportFailure(QStringLiteral("add_items_failed"), failure);
        if (stillShowing(ticketId))
            showError(failure);
    }
}

void TicketDetailViewModel::pickResource(qlonglong lineId) {
    runPickResource(lineId);
}

// Opens the resource picker for one service line. Only a voided ticket is refused here, not a paid
// one, because services() can mark the resource tappable on a closed ticket when
// allowClosedStaffEdit_ is set.
QCoro::Task<> TicketDetailViewModel::runPickResource(std::int64_t lineId) {
    if (!ticket_ || ticket_->isVoided())
        co_return;
    const auto line = std::find_if(ticket_->services.begin(), ticket_->services.end(),
                                   [lineId](const auto& s) { return s.id == lineId; });
    if (line == ticket_->services.end())
        co_return;
    if (!ports_.showResourcePicker) {
        emit notice(QStringLiteral("error"), tr3("This isn't available on this device yet.", "此裝置尚未提供這項功能。",
                                                 "此设备尚未提供这项功能。"));
        co_return;
    }
    const auto alive = alive_;
    // The picker gets copies of what it needs from the line, so it does not depend on ticket_
    // while it is open. A new read of the ticket would otherwise leave it with pointers into a
    // list that is gone.
    TicketResourcePickerViewModel::Deps deps;
    deps.ticketId = ticket_->ticket.id;
    deps.lineId = lineId;
    deps.serviceId = line->serviceId;
    deps.serviceName = line->serviceName;
    deps.resourceId = line->resourceId;
    deps.source = ports_.resources;
    deps.repository = repository_;
    const ScreenServices services = services_;
    deps.report = [services](obs::ObsEventDraft draft) { services.file(std::move(draft)); };
    // The toast belongs to the screen services and works without the panel, so it is tried first
    // and needs no alive test. Only the fallback through the panel's own signal does.
    deps.errorToast = [this, alive, services](QString text) {
        if (services.toast)
            services.toast->error(text);
        else if (*alive)
            emit notice(QStringLiteral("error"), text);
    };
    deps.picked = [this, alive] {
        if (!*alive)
            return;
        reload();
    };
    auto* picker = new TicketResourcePickerViewModel(std::move(deps));
    services.onLanguageChange(picker, [picker] { emit picker->changed(); });
    picker->load();
    // The wait lasts as long as the picker is shown. After it only the picker is touched, never a
    // member, so no alive test is needed. The picker has no parent, so this method must dispose of
    // it, and deleteLater leaves that to the event loop, after pending events have run.
    co_await ports_.showResourcePicker(picker);
    picker->close();
    picker->deleteLater();
}

void TicketDetailViewModel::lineAddOns(qlonglong lineId) {
    runLineAddOns(lineId);
}

// Adds the chosen add-ons to a service line in five steps: approval, choice, removal of those
// already linked, choice of staff, then one write per add-on. The line, its owner and the ticket
// id are copied first, so the writes go to the ticket that was tapped even if the panel is read
// again meanwhile.
QCoro::Task<> TicketDetailViewModel::runLineAddOns(std::int64_t lineId) {
    // While the button of a line is busy a tap on it is ignored.
    if (!ticket_ || ticket_->isClosed() || addOnBusy_.contains(lineId) || !ports_.offerAddOns)
        co_return;
    const auto line = std::find_if(ticket_->services.begin(), ticket_->services.end(),
                                   [lineId](const auto& s) { return s.id == lineId; });
    // An add-on line takes no add-ons of its own, so the links stay one level deep. services()
    // hides the button on such a line by the same test.
    if (line == ticket_->services.end() || line->addOnOfLineId)
        co_return;
    const models::TicketServiceDto main = *line;
    const auto id = ticket_->ticket.id;
    const std::optional<std::int64_t> owner = models::partyLineOwnerId(*ticket_, main);
    std::set<std::int64_t> linked;
    for (const auto& s : ticket_->services)
        if (s.addOnOfLineId == lineId)
            linked.insert(s.serviceId);
    const auto alive = alive_;
    addOnBusy_.insert(lineId);
    notify();
    // Frees the line's button and reads the ticket again when something may have been written.
    // Each return below that finds the panel alive calls this first; a new early return has to do
    // the same, or the button stays busy.
    auto done = [this, alive, lineId](bool wrote) {
        if (!*alive)
            return;
        addOnBusy_.erase(lineId);
        notify();
        if (wrote)
            invalidateAll();
    };
    const auto token = co_await editToken();
    if (!*alive)
        co_return;
    if (!token) {
        done(false);
        co_return;
    }
    // The approval serves these writes only: a held token is taken out of its holder.
    std::optional<std::string> sent = token->empty() ? std::nullopt : token;
    if (!sent && ports_.takeHeldToken)
        sent = ports_.takeHeldToken();
    std::vector<PickerChoice> chosen;
    try {
        chosen = co_await ports_.offerAddOns(main.serviceId, main.serviceName);
    } catch (...) {
        if (!*alive)
            co_return;
        reportFailure(QStringLiteral("add_service"), std::current_exception());
        done(false);
        co_return;
    }
    if (!*alive)
        co_return;
    // Add-ons already linked to the line are not added again.
    std::erase_if(chosen, [&linked](const PickerChoice& c) { return linked.contains(c.id); });
    if (chosen.empty()) {
        done(false);
        co_return;
    }
    // The line's staff member takes an add-on only when they provide services and may do its category.
    std::optional<staff::StaffDto> lineStaff;
    if (!main.assignments.empty()) {
        // Without the staff list nobody can tell whether the line's staff member may take the
        // add-ons, so nothing is written. services() keeps the button disabled until the list is
        // there, and this covers a list that went away during the waits.
        const auto& list = activeStaff_->value();
        if (!list) {
            done(false);
            co_return;
        }
        const auto staffId = main.assignments.front().staffId;
        const auto found = std::find_if(list->begin(), list->end(), [staffId](const auto& m) { return m.id == staffId; });
        // The staff member is copied out of the list, because the query may replace its value
        // while the add-ons are being written.
        if (found != list->end())
            lineStaff = *found;
    }
    // Gives the staff member's id or, when they may not do the add-on, no staff. An empty category
    // list means no restriction: with categories 2 and 5 an add-on of category 3 stays unassigned,
    // while with no categories at all it is assigned.
    auto staffFor = [&lineStaff](const PickerChoice& addOn) -> std::optional<std::int64_t> {
        if (!lineStaff || !lineStaff->providesServices)
            return std::nullopt;
        const auto& categories = lineStaff->serviceCategoryIds;
        if (!categories.empty() && std::find(categories.begin(), categories.end(), addOn.categoryId) == categories.end())
            return std::nullopt;
        return lineStaff->id;
    };
    AddServiceOptions options;
    options.addOnOfLineId = lineId;
    options.actionToken = sent;
    const auto repo = repository_;
    try {
        // The add-ons are written one after another, and the first failure ends the loop. With
        // three chosen and the second refused, the first is on the ticket and the third was never
        // sent, which is why the ticket is read again after a failure too.
        for (const auto& addOn : chosen) {
            options.staffId = staffFor(addOn);
            co_await repo->addService(id, owner, addOn.price, addOn.id, addOn.name, options);
        }
    } catch (...) {
        if (!*alive)
            co_return;
        const auto error = std::current_exception();
        qDebug().noquote() << "[TicketAddService] addService failed for ticket" << id;
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = network::replyStatus(error) == 409 ? obs::ObsSeverity::warning : obs::ObsSeverity::error;
        draft.message = "ticket add service failed";
        nlohmann::ordered_json context = nlohmann::ordered_json::object();
        context["reason"] = "add_service_failed";
        context["ticketId"] = id;
        context["addOnOfLineId"] = lineId;
        if (const int status = network::replyStatus(error))
            context["status"] = status;
        draft.context = std::move(context);
        services_.file(std::move(draft));
        // The stored exception is thrown again only to reach its type. The special text needs both
        // the 400 status and the refusal code; anything else, including an exception of another
        // type, leaves the flag false and gets the general text.
        bool guestGone = false;
        try {
            std::rethrow_exception(error);
        } catch (const network::ApiError& e) {
            guestGone = e.reply && e.reply->status == 400 && e.errorCode() == "invalid_line_customer";
        } catch (...) {
        }
        if (stillShowing(id))
            emit notice(QStringLiteral("error"),
                        guestGone ? *refusalWords(activeLanguage(), "invalid_line_customer")
                                  : tr3("Couldn't add the service. Please try again.", "無法新增服務項目，請再試一次。",
                                        "无法新增服务项目，请再试一次。"));
    }
    // Once the writes began the ticket is read again, whether all of them went through or not.
    done(true);
}

} // namespace glimmerpad::ticket
