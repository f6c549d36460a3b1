/*
 * Turns the cart's state into rows and texts for a view, and carries the user's actions on them
 * back to the cart or to a ticket. Cart changes lead to refresh(), which regroups the items and
 * hands CartRowsModel new rows together with lookup maps keyed by row. Row edits split on whether
 * a line is already on a ticket: local lines change in the cart, written ones go through a hook or
 * the row editor first. Hold and checkout are coroutines that settle the price, get approval and
 * write the ticket, in that order. They share busy_ as a lock and test a copied alive flag after
 * suspensions.
 */
#include "features/cart/presentation/cart_panel_view_model.h"

#include "core/network/client/api_client.h"
#include "core/utils/money_format.h"
#include "core/utils/refusal_words.h"
#include "features/cart/data/cart_checkout.h"
#include "features/cart/data/cart_ticket_writer.h"
#include "features/cart/data/cart_zero_due.h"
#include "features/checkout/data/checkout_line_edits.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/failure_text.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::checkin {

namespace {

QString moneyText(Money m) {
    return utils::formatMoney(m.dollars());
}

} // namespace

// ---- rows ----------------------------------------------------------------------------------

int CartRowsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows exist only under the invalid root index, so asking for the children of a
    // row gives 0.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Returns a pointer into rows_, or null when the row is out of range. update() can replace or move
// the element, so a coroutine has to copy the group before it first suspends.
const CartDisplayGroup* CartRowsModel::at(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

// Some roles read the group itself; others look up its key in the side maps that update() stores
// beside the rows. A missing map entry gives the neutral answer for that role, such as an empty
// text or false, and an unknown role gives an invalid QVariant.
QVariant CartRowsModel::data(const QModelIndex& index, int role) const {
    const CartDisplayGroup* g = at(index.row());
    if (!g)
        return {};
    switch (role) {
    case KeyRole: return QVariant::fromValue(static_cast<qlonglong>(g->key()));
    case KindRole: return QString::fromLatin1(cartItemKindName(g->kind));
    case LabelRole: return g->label;
    case DetailRole: return g->voucherName.value_or(QString());
    case StaffRole: return g->staff ? g->staff->name : QString();
    case CountRole: return static_cast<int>(g->count());
    case PriceRole: return moneyText(g->groupTotal());
    // A row counts as redeemed whether a package or a certificate pays for it.
    case RedeemedRole: return g->redeemPackageId.has_value() || g->voucherId.has_value();
    case FromTicketRole: return g->fromTicket || g->ticketLineId.has_value();
    case IssueRole: {
        auto it = issues_.find(g->key());
        return it == issues_.end() ? QString() : it->second;
    }
    case LockedRole: return g->hasUnansweredWrite;
    case AddOnRole: return g->addOnOfItemId.has_value();
    case AddOnOwnerRole: {
        // -1 stands for "no add-ons can be offered here". openAddOns() reads this same role and
        // stops on a negative value, so the two have to agree on it.
        auto it = addOnOwners_.find(g->key());
        return it == addOnOwners_.end() ? QVariant(-1) : QVariant::fromValue(static_cast<qlonglong>(it->second));
    }
    case OwnerLabelsRole: {
        QStringList labels;
        // Rows of other kinds get an empty list, which matches ownerIndexOf() answering -1 for
        // them.
        if (g->kind == CartItemKind::service)
            for (const auto& o : lineOwners_)
                labels << o.label;
        return labels;
    }
    case OwnerIndexRole: return ownerIndexOf(*g);
    case OwnerEditableRole: return ownerEditable_.count(g->key()) > 0;
    case PackageLabelRole: {
        auto it = packageChips_.find(g->key());
        return it == packageChips_.end() ? QString() : it->second.label;
    }
    case PackageSelectedRole: {
        auto it = packageChips_.find(g->key());
        return it != packageChips_.end() && it->second.selected;
    }
    }
    return {};
}

// Finds the group's owner by position in lineOwners_, the same order OwnerLabelsRole lists the
// labels in, so the index can select a label directly. -1 means that the row is not a service or
// that its owner is not among the offered ones.
int CartRowsModel::ownerIndexOf(const CartDisplayGroup& group) const {
    if (group.kind != CartItemKind::service)
        return -1;
    for (std::size_t i = 0; i < lineOwners_.size(); ++i)
        if (lineOwners_[i].customerId == group.ownerCustomerId)
            return static_cast<int>(i);
    return -1;
}

QHash<int, QByteArray> CartRowsModel::roleNames() const {
    return {{KeyRole, "rowKey"},     {KindRole, "kind"},       {LabelRole, "label"},       {DetailRole, "paidBy"},
            {StaffRole, "staffName"}, {CountRole, "count"},     {PriceRole, "priceText"},   {RedeemedRole, "redeemed"},
            {FromTicketRole, "written"}, {IssueRole, "issueText"}, {LockedRole, "locked"}, {AddOnRole, "addOn"},
            {AddOnOwnerRole, "addOnOwner"}, {OwnerLabelsRole, "ownerLabels"}, {OwnerIndexRole, "ownerIndex"},
            {OwnerEditableRole, "ownerEditable"}, {PackageLabelRole, "packageLabel"},
            {PackageSelectedRole, "packageSelected"}};
}

// Changes the current rows into the next ones with row-level signals instead of a model reset. Row
// keys must be unique within next. With keys 1,2,3 going to 3,1,4, row 2 is removed first, then 3
// is moved to the front, 1 already matches at position 1, and 4 is inserted at the end.
void CartRowsModel::update(std::vector<CartDisplayGroup> next, std::map<std::int64_t, QString> issues,
                           std::map<std::int64_t, std::int64_t> addOnOwners,
                           std::vector<models::LineOwner> lineOwners, std::set<std::int64_t> ownerEditable,
                           std::map<std::int64_t, CartPackageChip> packageChips) {
    // The side maps are replaced before the first row signal, because a view may call data() from
    // inside those signals and would otherwise get old texts for new rows.
    issues_ = std::move(issues);
    packageChips_ = std::move(packageChips);
    addOnOwners_ = std::move(addOnOwners);
    lineOwners_ = std::move(lineOwners);
    ownerEditable_ = std::move(ownerEditable);
    // Rows are matched by their first line id: remove the rows that went, insert the new ones in
    // place, and tell the rows that stayed that their data may have changed.
    std::set<std::int64_t> nextKeys;
    for (const auto& g : next)
        nextKeys.insert(g.key());
    // Goes from the bottom up, so that erasing a row doesn't shift the ones still to be checked.
    for (int r = static_cast<int>(rows_.size()) - 1; r >= 0; --r)
        if (!nextKeys.count(rows_[static_cast<std::size_t>(r)].key())) {
            beginRemoveRows({}, r, r);
            rows_.erase(rows_.begin() + r);
            endRemoveRows();
        }
    // After step k, rows 0 to k hold exactly the first k+1 groups of next. The rows that left are
    // already gone, so at the end both lists are the same.
    for (std::size_t k = 0; k < next.size(); ++k) {
        const int r = static_cast<int>(k);
        if (k < rows_.size() && rows_[k].key() == next[k].key()) {
            rows_[k] = next[k];
            emit dataChanged(index(r), index(r));
            continue;
        }
        // The search starts at k because the earlier positions are settled. Position k itself has
        // just failed to match, so a hit lies strictly below it, and the row moves upwards;
        // beginMoveRows() refuses a move of a row onto its own place.
        auto found = std::find_if(rows_.begin() + static_cast<std::ptrdiff_t>(k), rows_.end(),
                                  [&](const CartDisplayGroup& g) { return g.key() == next[k].key(); });
        if (found != rows_.end()) {
            const int from = static_cast<int>(found - rows_.begin());
            beginMoveRows({}, from, from, {}, r);
            CartDisplayGroup moved = std::move(*found);
            rows_.erase(found);
            rows_.insert(rows_.begin() + r, std::move(moved));
            endMoveRows();
            // The moved row still carries its old content. The move signal covers just the
            // position, so the new content is stored now and announced separately.
            rows_[k] = next[k];
            emit dataChanged(index(r), index(r));
            continue;
        }
        beginInsertRows({}, r, r);
        rows_.insert(rows_.begin() + r, next[k]);
        endInsertRows();
    }
}

// ---- texts ---------------------------------------------------------------------------------

QString cartRedemptionIssueMessage(const CartRedemptionIssue& issue) {
    // The order of the tests sets which text wins. An issue without an error code is read as a
    // main device that can't redeem here, the two named codes come next, and the duplicate flag is
    // looked at after them. What remains gets the general refusal.
    const QString prefix = tr3("Gift Certificate #", "服務券 #", "服务券 #") + issue.serial + tr3(": ", "：", "：");
    if (!issue.error)
        return prefix + tr3("The main device needs an update to redeem Gift Certificates here. Update it, or remove "
                            "the certificate.",
                            "主機需要更新才能在此核銷服務券，請更新主機或移除這張券。",
                            "主机需要更新才能在此核销服务券，请更新主机或移除这张券。");
    if (*issue.error == "redemption_unconfirmed")
        return prefix + tr3("Amount not refreshed — tap to retry", "金額未更新——點此重試", "金额未更新——点此重试");
    if (*issue.error == "redemption_saved")
        return prefix + tr3("The sale is now saved. Check the amount, then take payment again.",
                            "此單現已儲存。請確認金額後再次收款。", "此单现已保存。请确认金额后再次收款。");
    if (issue.duplicateInSale)
        return prefix + tr3("This serial number is on two lines of this sale. Remove one of them.",
                            "這個序號在此單重複出現在兩個項目上，請移除其中一個。",
                            "这个序号在此单重复出现在两个项目上，请移除其中一个。");
    return prefix + tr3("This Gift Certificate can't be redeemed. It may already be used or voided, or its sale is "
                        "being reversed.",
                        "這張服務券無法核銷，可能已核銷、已作廢，或其銷售單正在退刷。",
                        "这张服务券无法核销，可能已核销、已作废，或其销售单正在退刷。");
}

// Rethrows the stored exception to sort it by type. An API error without a reply, or with a status
// or code not named here, leaves the try block and ends in the general text at the bottom, as do
// unknown exception types.
QString holdFailureMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CartRedemptionIssue& issue) {
        return cartRedemptionIssueMessage(issue);
    } catch (const network::ApiError& e) {
        if (e.reply && e.reply->status == 403)
            return *refusalWords(activeLanguage(), "permission_denied", RefusalVoice::ticketEdit);
        if (e.reply && e.reply->status == 409 && e.errorCode() == "ticket_closed")
            return *refusalWords(activeLanguage(), "ticket_closed");
    } catch (...) {
    }
    return tr3("Couldn't create the ticket. Please try again.", "無法建立訂單，請再試一次。",
               "无法建立订单，请再试一次。");
}

// Builds the lines shown before a sale with nothing due is completed: one text for each service
// paid by a package or a certificate, skipping the rest. A certificate wins if an item has both. A
// service "Massage" paid by an unnamed certificate with serial 123 reads "Massage — Gift
// Certificate #123" in English.
QStringList zeroDueLinesOf(const CartState& state) {
    QStringList out;
    for (const auto& i : state.items) {
        if (i.kind != CartItemKind::service || !(i.redeemPackageId || i.voucherId))
            continue;
        QString card;
        if (i.voucherId) {
            const QString name = i.voucherName.value_or(QString());
            card = (name.isEmpty() ? tr3("Gift Certificate", "服務券", "服务券") : name) + " #" +
                   i.voucherSerial.value_or(QString());
        } else {
            card = tr3("Use package", "套票折抵", "套票折抵");
        }
        out << (i.service ? i.service->name : QString()) + QStringLiteral(" — ") + card;
    }
    return out;
}

namespace {

QString certificateNotRedeemable() {
    return tr3("This Gift Certificate can't be redeemed. It may already be used or voided, or its sale is being "
               "reversed.",
               "這張服務券無法核銷，可能已核銷、已作廢，或其銷售單正在退刷。",
               "这张服务券无法核销，可能已核销、已作废，或其销售单正在退刷。");
}

} // namespace

// Like holdFailureMessage(), but for completing a sale with nothing due. A 409 with the code
// price_changed gets its own words and other 409 replies read as a closed ticket; whatever isn't
// matched falls through to errorTextForStaff().
QString zeroDueFailureMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ZeroDueRefusal&) {
        return tr3("Can't take payment yet: ", "暫時無法收款：", "暂时无法收款：") + certificateNotRedeemable();
    } catch (const CartRedemptionIssue& issue) {
        return cartRedemptionIssueMessage(issue);
    } catch (const network::ApiError& e) {
        if (e.reply && e.reply->status == 409) {
            return *refusalWords(activeLanguage(), e.errorCode() == "price_changed" ? "price_changed" : "ticket_closed");
        }
    } catch (...) {
    }
    return errorTextForStaff(error);
}

// ---- panel ---------------------------------------------------------------------------------

CartPanelViewModel::CartPanelViewModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    // A changed cart needs new rows, while a changed busy flag affects only the panel's own
    // properties, so that signal skips the regrouping.
    connect(deps_.cart, &CartNotifier::stateChanged, this, &CartPanelViewModel::refresh);
    connect(deps_.cart, &CartNotifier::busyChanged, this, &CartPanelViewModel::notify);
    // The filter is how the panel learns of a language change: the texts are built here in C++ and
    // have to be built again. It needs the application object to exist before the panel does.
    QCoreApplication::instance()->installEventFilter(this);
    refresh();
}

// An approval belongs to one sale. It is dropped once the cart is empty or the ticket being
// appended to changes, so that it can't carry over to the next sale. Both refresh() and
// approveRedeem() call this, the latter to be sure just before the approval is used.
void CartPanelViewModel::dropStaleApproval() {
    const auto append = deps_.appendToTicketId ? deps_.appendToTicketId() : std::nullopt;
    if (deps_.cart->state()->items.empty() || append != approvalAppendTarget_)
        redeemApproval_->clear();
    approvalAppendTarget_ = append;
}

QCoro::Task<RedeemApproval> CartPanelViewModel::approveRedeem(CartStatePtr state) {
    // With neither hook set there is no permission to look up and nobody to ask, so the default
    // answer is returned without suspending.
    if (!deps_.redeemApproval.holdsEditOrderItems && !deps_.redeemApproval.ask)
        co_return RedeemApproval{};
    dropStaleApproval();
    // The local copy of the shared flag stays readable after the panel is destroyed, which a
    // member wouldn't. Coroutines here take it before suspending and test it before touching
    // members again.
    auto alive = alive_;
    RedeemApproval answer = co_await redeemApprovalFor(std::move(state), redeemApproval_, deps_.redeemApproval);
    // The panel went away while the dialog was up: nothing is written for it.
    if (!*alive)
        co_return RedeemApproval{false, std::nullopt};
    co_return answer;
}

std::optional<std::string> CartPanelViewModel::heldRedeemToken() const {
    // The namespace is spelled out because the member function of the same name hides the free
    // one; without it the call would look up the member.
    return checkin::heldRedeemToken(*deps_.cart->state(), *redeemApproval_, deps_.redeemApproval);
}

// Rebuilds what the panel shows from the current cart state. It collects the issues, add-on
// owners, editable owners and package chips under each row's key, passes them to the model in one
// update, and starts the missing package reads last. It may run again from loadLinks() and
// loadPackages() when their answers arrive.
void CartPanelViewModel::refresh() {
    dropStaleApproval();
    const CartState& s = *deps_.cart->state();
    std::map<std::int64_t, QString> issues;
    auto groups = groupCartItems(s.items);
    // An issue names one line, but the message belongs to the row that line was grouped into. If
    // several lines of a row have issues, the last one read supplies the text.
    for (const auto& issue : s.redemptionIssues())
        for (const auto& g : groups)
            if (issue.itemId && std::find(g.itemIds.begin(), g.itemIds.end(), *issue.itemId) != g.itemIds.end())
                issues[g.key()] = cartRedemptionIssueMessage(issue);
    // Add-ons are offered only on a service line that is not written and not itself an add-on.
    std::map<std::int64_t, std::int64_t> owners;
    if (deps_.addOns) {
        if (!deps_.addOns->linksLoaded() && !linksAsked_) {
            // Set before the call because loadLinks() starts running at once and can itself lead
            // back to refresh(). It also limits this panel to one request, even if that request
            // fails.
            linksAsked_ = true;
            loadLinks();
        }
        for (const auto& g : groups) {
            const CartItem* owner = s.find(g.key());
            if (g.kind == CartItemKind::service && owner && owner->service && !owner->addOnOfItemId &&
                !owner->fromTicket && !owner->ticketLineId && !owner->persistedTicketId &&
                deps_.addOns->hasLinks(owner->service->id))
                owners[g.key()] = owner->id;
        }
    }
    // A row's owner may change only while none of its lines is on a ticket.
    std::set<std::int64_t> ownerEditable;
    // One line on a ticket, or one that can't be found in the state, is enough to lock the owner
    // of the whole row. setOwner() applies the same rule again when the change is made.
    for (const auto& g : groups) {
        bool local = true;
        for (const std::int64_t id : g.itemIds) {
            const CartItem* i = s.find(id);
            local = local && i && !i->fromTicket && !i->ticketLineId && !i->persistedTicketId;
        }
        if (local)
            ownerEditable.insert(g.key());
    }
    const auto append = deps_.appendToTicketId ? deps_.appendToTicketId() : std::nullopt;
    auto lineOwners =
        ownersForAppendedLines(append, deps_.appendLineOwners ? deps_.appendLineOwners() : std::nullopt);
    // The package chips of the service rows, from the packages of whom each row is for.
    std::map<std::int64_t, CartPackageChip> chips;
    std::set<std::int64_t> toRead;
    const auto customer = s.selectedCustomer ? std::optional<std::int64_t>(s.selectedCustomer->id) : std::nullopt;
    // The cached packages belong to one selected customer and one sale, so both a change of
    // customer and an empty cart discard them.
    if (customer != packagesCustomer_ || s.items.empty()) {
        if (customer != packagesCustomer_ || !packages_.empty() || !packagesLoading_.empty()) {
            packages_.clear();
            packagesLoading_.clear();
            // Reads still under way carry the old number, and loadPackages() ignores their
            // answers. Without this, a slow reply could put discarded packages back into the
            // cache.
            ++packagesGeneration_;
        }
        packagesCustomer_ = customer;
    }
    if (deps_.packagesOf && customer) {
        // Counted over the whole cart rather than per row, because two rows may draw on the same
        // package.
        const auto taken = cartTakenSessions(s);
        const QDateTime at = now();
        for (const auto& g : groups) {
            if (g.kind != CartItemKind::service)
                continue;
            // A row may be for someone other than the selected customer, so its own owner's
            // packages are used where it has one.
            const std::int64_t whose = g.ownerCustomerId.value_or(*customer);
            const auto it = packages_.find(whose);
            // No chip is shown while the packages are unknown. An owner whose read is already
            // running isn't queued again.
            if (it == packages_.end()) {
                if (!packagesLoading_.count(whose))
                    toRead.insert(whose);
                continue;
            }
            if (auto chip = cartPackageChipOf(g, &it->second, taken, at))
                chips[g.key()] = *chip;
        }
    }
    rows_.update(std::move(groups), std::move(issues), std::move(owners), std::move(lineOwners),
                 std::move(ownerEditable), std::move(chips));
    notify();
    // The reads start after the rows are updated, since an answer calls refresh() again. An id is
    // marked as loading before its read starts, so that a refresh in the meantime doesn't request
    // it a second time.
    for (const std::int64_t id : toRead) {
        packagesLoading_.insert(id);
        loadPackages(id);
    }
}

// Reads one customer's packages into the cache and refreshes the rows so that their chips appear.
// The generation is remembered at the start and compared afterwards, which tells whether the
// answer still belongs to the current customer and sale.
QCoro::Task<> CartPanelViewModel::loadPackages(std::int64_t customerId) {
    auto alive = alive_;
    const int generation = packagesGeneration_;
    std::optional<std::vector<models::CustomerPackageDto>> read;
    try {
        auto reading = deps_.packagesOf(customerId);
        read = co_await std::move(reading);
    } catch (...) {
        qDebug() << "[CartPanel] customer packages fetch failed";
    }
    // The alive flag has to be tested first, because the generation is a member and can't be read
    // once the panel is gone. When the generation has moved on, refresh() has already cleared the
    // loading marks, so there is nothing to tidy up.
    if (!*alive || generation != packagesGeneration_)
        co_return;
    // A failed read is tried again at the cart's next change.
    packagesLoading_.erase(customerId);
    if (!read)
        co_return;
    packages_[customerId] = std::move(*read);
    refresh();
}

// Rows with an unanswered write are left alone: what the ticket holds for them isn't known yet.
// The group is passed by value, so the coroutine keeps its own copy when the rows change under it.
void CartPanelViewModel::togglePackage(int row) {
    const auto* g = rows_.at(row);
    if (!g || g->hasUnansweredWrite)
        return;
    runTogglePackage(*g);
}

namespace {

// Only an answered API error has a reason worth showing. Without a reply, or for other exceptions,
// the user gets the general request to try again.
QString packageWriteFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        if (e.reply)
            return ticket::ticketEditErrorMessage(failure);
    } catch (...) {
    }
    return tr3("Couldn't update the order. Please try again.", "訂單更新失敗，請再試一次。", "订单更新失败，请再试一次。");
}

} // namespace

// Turns package payment on or off for a whole row. It first plans a package, or none, for each
// line, then writes the lines that are on a ticket, and finally brings the cart in step with what
// was accepted. A later failure doesn't undo earlier lines.
QCoro::Task<> CartPanelViewModel::runTogglePackage(CartDisplayGroup group) {
    auto alive = alive_;
    const CartStatePtr state = deps_.cart->state();
    // Package payment needs a customer and a service, and it doesn't replace a certificate that
    // already pays for the row.
    if (!state->selectedCustomer || group.kind != CartItemKind::service || group.voucherId)
        co_return;
    const std::int64_t whose = group.ownerCustomerId.value_or(state->selectedCustomer->id);
    const auto found = packages_.find(whose);
    // Without loaded packages there is nothing to plan from, so the tap has no effect until
    // loadPackages() has filled the cache.
    if (found == packages_.end())
        co_return;
    std::map<std::int64_t, std::optional<std::int64_t>> plan;
    // An empty optional in the plan means "stop using a package", while a line missing from the
    // plan stays as it is. The second happens when the packages don't have enough sessions for the
    // whole row.
    if (group.redeemPackageId) {
        for (const std::int64_t id : group.itemIds)
            plan[id] = std::nullopt;
    } else {
        const auto taken = cartTakenSessions(*state);
        plan = planCartRedemption(group, cartEligiblePackages(group, found->second, taken, now()), taken);
    }
    if (plan.empty())
        co_return;
    // Lines on a ticket change there first, one at a time; the cart follows what the primary took.
    const auto append = deps_.appendToTicketId ? deps_.appendToTicketId() : std::nullopt;
    std::map<std::int64_t, std::optional<std::int64_t>> applied;
    bool written = false;
    // The exception is kept for later because co_await isn't allowed inside a catch block, and the
    // lines already written must reach the cart before the failure is shown.
    std::exception_ptr failure;
    for (const std::int64_t id : group.itemIds) {
        const auto entry = plan.find(id);
        const CartItem* item = state->find(id);
        if (entry == plan.end() || !item)
            continue;
        // The line's own ticket comes first; the ticket being appended to is the fallback.
        const auto ticketId = item->persistedTicketId ? item->persistedTicketId : append;
        // Without a ticket line there is nothing to write elsewhere, so the change is taken over
        // directly.
        if (!item->ticketLineId || !ticketId) {
            applied[id] = entry->second;
            continue;
        }
        // A line on a ticket can't be changed without this hook. Stopping here keeps the cart from
        // showing a payment the ticket doesn't have.
        if (!deps_.setLineRedemption)
            break;
        try {
            auto writing =
                deps_.setLineRedemption(*ticketId, *item->ticketLineId, entry->second, item->voucherId.has_value());
            co_await std::move(writing);
        } catch (...) {
            qDebug() << "[CartItemRow] redemption toggle failed";
            failure = std::current_exception();
        }
        if (!*alive)
            co_return;
        if (failure)
            break;
        written = true;
        applied[id] = entry->second;
    }
    if (!applied.empty()) {
        // If at least one line was written to a ticket, the change is committed as one the server
        // already has; a purely local change goes through the normal setter.
        if (written) {
            // The map is captured by copy, so the step doesn't depend on this coroutine's local
            // variable.
            const std::function<void(CartNotifier&)> step = [applied](CartNotifier& c) {
                c.setServiceRedemptions(applied);
            };
            auto committing = deps_.cart->commitServerWritten(step);
            co_await std::move(committing);
        } else {
            auto setting = deps_.cart->setServiceRedemptions(applied);
            co_await std::move(setting);
        }
    }
    if (failure && *alive) {
        if (deps_.reportError)
            deps_.reportError("cart_row_redemption_toggle_failed");
        if (deps_.toast)
            deps_.toast(packageWriteFailure(failure), true);
    }
}

QCoro::Task<> CartPanelViewModel::loadLinks() {
    auto alive = alive_;
    const bool loaded = co_await deps_.addOns->ensureLinks();
    if (*alive && loaded)
        refresh();
}

// Takes the owner id from the model rather than from the row, so the conditions refresh() set for
// offering add-ons also decide whether the dialog can open.
void CartPanelViewModel::openAddOns(int row) {
    const auto* g = rows_.at(row);
    if (!g)
        return;
    const QVariant owner = rows_.data(rows_.index(row), CartRowsModel::AddOnOwnerRole);
    if (owner.toLongLong() < 0)
        return;
    runAddOns(owner.toLongLong());
}

// Fetches the add-ons for one service line, offers those not yet linked to it, waits for the
// dialog to finish and adds what was chosen. addOnsOpening_ keeps a second tap from starting
// another offer while this one is open.
QCoro::Task<> CartPanelViewModel::runAddOns(std::int64_t ownerId) {
    if (addOnsOpening_ || !deps_.addOns)
        co_return;
    auto alive = alive_;
    addOnsOpening_ = true;
    notify();
    try {
        const CartItem* owner = deps_.cart->state()->find(ownerId);
        if (owner && owner->service) {
            // Copied because the cart state may be replaced while the offer is loading, which
            // would leave the owner pointer dangling.
            const CartService service = *owner->service;
            const auto offer = co_await deps_.addOns->addOnsFor(service.id);
            if (!*alive)
                co_return;
            // Add-ons already hanging on this line are left out. If the offer holds services 5 and
            // 6 and 5 is already linked, the dialog shows 6.
            std::set<std::int64_t> linked;
            for (const auto& i : deps_.cart->state()->items)
                if (i.addOnOfItemId == ownerId && i.service)
                    linked.insert(i.service->id);
            std::vector<AddOnService> kept;
            for (const auto& a : offer.addOns)
                if (!linked.count(a.service.id))
                    kept.push_back(a);
            AddOnSelectViewModel::Options options;
            options.onDemand = true;
            // Judged from the full offer, not from the filtered list, so a service whose add-ons
            // have all been added already isn't described as having none.
            options.noneAvailable = offer.addOns.empty() && !offer.loadFailed;
            options.loadFailed = offer.loadFailed;
            addOnSelect_ = new AddOnSelectViewModel(service.name, std::move(kept), options, this);
            auto answered = std::make_shared<CartRunSignal>();
            // The signal merely wakes this coroutine. Its outcome value isn't read; the selection
            // is taken from chosen() afterwards.
            connect(addOnSelect_, &AddOnSelectViewModel::finished, this,
                    [answered] { answered->complete(CartOutcome::quoted); });
            notify();
            co_await answered;
            if (!*alive)
                co_return;
            // Read before the view model is given up, since the list is needed after its deletion
            // has been scheduled.
            const std::vector<CartService> chosen = addOnSelect_->chosen();
            AddOnSelectViewModel* answeredSelect = addOnSelect_;
            addOnSelect_ = nullptr;
            notify();
            // Only once the panel has let go of it: its dialog goes first, never reading a deleted offer.
            answeredSelect->deleteLater();
            if (!chosen.empty())
                co_await deps_.cart->addAddOnsTo(ownerId, chosen);
        }
    } catch (...) {
        qWarning() << "[CartPanel] offering add-ons failed";
    }
    if (!*alive)
        co_return;
    // Reached after a failure too, because the handler above swallows the exception; otherwise
    // add-ons could not be opened again.
    addOnsOpening_ = false;
    notify();
}

QString CartPanelViewModel::customerName() const {
    const auto& c = deps_.cart->state()->selectedCustomer;
    return c ? c->name : tr3("Walk-in", "散客", "散客");
}

QString CartPanelViewModel::customerInitials() const {
    const auto& c = deps_.cart->state()->selectedCustomer;
    if (!c)
        return QStringLiteral("W");
    // Takes the first letter of the first two words, skipping repeated spaces: "ann b c" gives
    // "AB". Without a customer, the "W" above stands for the walk-in.
    const QStringList parts = c->name.split(' ', Qt::SkipEmptyParts);
    QString out;
    for (const auto& p : parts.mid(0, 2))
        out += p.left(1).toUpper();
    return out;
}

qlonglong CartPanelViewModel::customerId() const {
    const auto& c = deps_.cart->state()->selectedCustomer;
    return c ? static_cast<qlonglong>(c->id) : -1;
}

QString CartPanelViewModel::customerIdText() const {
    const auto& c = deps_.cart->state()->selectedCustomer;
    return c ? QString::number(c->id) : QString();
}

bool CartPanelViewModel::customerVip() const {
    const auto& c = deps_.cart->state()->selectedCustomer;
    return c && models::CustomerUiModel::fromDto(*c).isVip;
}

QString CartPanelViewModel::tierColorHex() const {
    const auto tier = deps_.cart->state()->applicableTier();
    return tier ? tier->colorHex : QString();
}

QColor CartPanelViewModel::avatarFill() const {
    return tierAwareAvatarColors(customerInitials(), deps_.cart->state()->applicableTier()).first;
}

QColor CartPanelViewModel::avatarInk() const {
    return tierAwareAvatarColors(customerInitials(), deps_.cart->state()->applicableTier()).second;
}

QString CartPanelViewModel::tierName() const {
    const auto tier = deps_.cart->state()->applicableTier();
    return tier ? tier->name : QString();
}

bool CartPanelViewModel::customerHasAllergy() const {
    const auto& c = deps_.cart->state()->selectedCustomer;
    return c && !c->allergyNotes.isEmpty();
}

QString CartPanelViewModel::subtotalText() const {
    const auto& q = deps_.cart->state()->quote;
    return q ? moneyText(q->rawSubtotal) : QStringLiteral("—");
}

QString CartPanelViewModel::discountText() const {
    const auto& q = deps_.cart->state()->quote;
    // An empty text means there is no discount to show, which covers both a missing quote and an
    // amount that isn't positive.
    return q && q->tierDiscountAmount.isPositive() ? "-" + moneyText(q->tierDiscountAmount) : QString();
}

QString CartPanelViewModel::taxText() const {
    const auto& q = deps_.cart->state()->quote;
    // The quote keeps the tax of services, products and packages apart; the panel shows their sum,
    // or a dash while there is no quote.
    return q ? moneyText(q->serviceTax + q->productTax + q->packageTax) : QStringLiteral("—");
}

QString CartPanelViewModel::totalText() const {
    const auto& q = deps_.cart->state()->quote;
    return q ? moneyText(q->total) : QStringLiteral("—");
}

// The customer stays fixed while the cart is adding to a ticket or holds a line already stored on
// one, since that ticket belongs to the same sale.
bool CartPanelViewModel::canClearCustomer() const {
    if (appending())
        return false;
    for (const auto& i : deps_.cart->state()->items)
        if (i.persistedTicketId)
            return false;
    return hasCustomer();
}

// Paying requires items, no work in progress in either the panel or the cart, and no redemption
// issue that blocks the sale. runCheckout() checks the blocking issues again, because they can
// change while the price settles.
bool CartPanelViewModel::canPay() const {
    const CartState& s = *deps_.cart->state();
    return !busy_ && !s.items.empty() && !deps_.cart->busy() && s.blockingRedemptionIssues().empty();
}

// Takes the task by value, so it lives in this coroutine's frame until it ends. Exceptions stop
// here and are logged, which lets callers start a change without awaiting it; the bool result is
// dropped.
QCoro::Task<> CartPanelViewModel::guardedChange(QCoro::Task<bool> change) {
    try {
        co_await std::move(change);
    } catch (...) {
        qWarning() << "[CartPanel] a cart change failed";
    }
}

void CartPanelViewModel::setOwner(int row, int ownerIndex) {
    const auto* g = rows_.at(row);
    const auto& owners = rows_.lineOwners();
    if (!g || g->kind != CartItemKind::service || ownerIndex < 0 || ownerIndex >= static_cast<int>(owners.size()))
        return;
    const CartState& s = *deps_.cart->state();
    // The same rule as for ownerEditable in refresh(), tested against the current state. A single
    // line on a ticket refuses the change for the whole row, so that a row isn't split between two
    // owners.
    for (const std::int64_t id : g->itemIds) {
        const CartItem* i = s.find(id);
        if (!i || i->fromTicket || i->ticketLineId || i->persistedTicketId)
            return;
    }
    guardedChange(deps_.cart->setServiceOwner(g->itemIds, owners[static_cast<std::size_t>(ownerIndex)].customerId));
}

void CartPanelViewModel::increment(int row) {
    const auto* g = rows_.at(row);
    if (!g)
        return;
    // The last line stands for the row here, so the group must hold at least one id. If that line
    // came from a ticket and a row editor is set, the increase goes through the ticket.
    const CartItem* last = deps_.cart->state()->find(g->itemIds.back());
    if (deps_.rowEditor && last && last->fromTicket)
        runRowIncrement(*g);
    else
        guardedChange(deps_.cart->incrementQuantity(*g));
}

// Increases a row through the row editor while holding busy_. The failure is stored and handled
// after the try block, and busy_ is released on the paths where the panel still exists.
QCoro::Task<> CartPanelViewModel::runRowIncrement(CartDisplayGroup group) {
    if (busy_)
        co_return;
    auto alive = alive_;
    busy_ = true;
    notify();
    std::exception_ptr failure;
    try {
        co_await deps_.rowEditor->incrementRow(group);
    } catch (const CartEditFailed& failed) {
        // CartEditFailed wraps the actual error. It is unwrapped so that the staff text describes
        // the cause and not the wrapper.
        failure = failed.cause;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        if (deps_.reportError)
            deps_.reportError("cart_edit_line_failed");
        if (deps_.toast)
            deps_.toast(errorTextForStaff(failure), true);
    }
    busy_ = false;
    notify();
}

// A line already on a ticket goes only through the ticket: removing it here alone would leave the
// cart and the ticket disagreeing.
namespace {
bool onTicket(const CartState& s, std::int64_t id) {
    const CartItem* line = s.find(id);
    return line && (line->fromTicket || line->ticketLineId || line->persistedTicketId);
}
} // namespace

// The edit flag only selects the wording: true for changing the line, false for removing it. Both
// ask the user to settle the ticket first.
QString keptLineMessage(const QString& serial, bool edit) {
    const QString prefix = tr3("Gift Certificate #", "服務券 #", "服务券 #") + serial;
    if (edit)
        return prefix + tr3(" may already be saved on a ticket. Hold the ticket or take payment to check before "
                            "changing this line.",
                            " 可能已儲存在工單上。請先掛單或收款確認，再修改此項目。",
                            " 可能已保存在工单上。请先挂单或收款确认，再修改此项目。");
    return prefix + tr3(" may already be saved on a ticket. Hold the ticket or take payment to check before removing it.",
                        " 可能已儲存在工單上。請先掛單或收款確認，再移除。", " 可能已保存在工单上。请先挂单或收款确认，再移除。");
}

void CartPanelViewModel::decrement(int row) {
    runRowEdit(row, false);
}

void CartPanelViewModel::removeRow(int row) {
    runRowEdit(row, true);
}

// Shared by decrement() and removeRow(). It first refuses lines whose certificate may already be
// stored, then changes an unwritten row in the cart alone, and sends a row with at least one
// written line through the row editor.
QCoro::Task<> CartPanelViewModel::runRowEdit(int row, bool wholeRow) {
    const auto* found = rows_.at(row);
    if (!found)
        co_return;
    // A copy, since the rows may be rebuilt while the edit is suspended.
    const CartDisplayGroup group = *found;
    const CartState& s = *deps_.cart->state();
    bool written = false;
    for (auto id : group.itemIds)
        written = written || onTicket(s, id);
    if (deps_.rowEditor) {
        const auto parts = deps_.rowEditor->partition(group);
        const std::vector<CartItem>& unwritten = parts.first;
        const std::vector<CartItem>& onServer = parts.second;
        std::vector<std::int64_t> asked = group.itemIds;
        if (!wholeRow)
            asked = {unwritten.empty() ? (onServer.empty() ? group.itemIds.back() : onServer.back().id)
                                       : unwritten.back().id};
        if (const auto serial = deps_.rowEditor->keptSerial(asked)) {
            if (deps_.toast)
                deps_.toast(keptLineMessage(*serial, false), true);
            co_return;
        }
    }
    if (!written) {
        // One await per branch: a conditional's temporary inside a co_await expression is destroyed
        // twice by this compiler.
        if (wholeRow)
            co_await guardedChange(deps_.cart->removeItems(group.itemIds));
        else
            co_await guardedChange(deps_.cart->decrementQuantity(group));
        co_return;
    }
    // A written row can't be changed without the row editor, so it stays as it is.
    if (!deps_.rowEditor || busy_)
        co_return;
    auto alive = alive_;
    busy_ = true;
    notify();
    try {
        if (wholeRow)
            co_await deps_.rowEditor->removeRow(group);
        else
            co_await deps_.rowEditor->decrementRow(group);
    } catch (const CartEditFailed& failed) {
        if (!*alive)
            co_return;
        if (deps_.reportError)
            deps_.reportError("cart_edit_line_failed");
        if (deps_.toast)
            deps_.toast(errorTextForStaff(failed.cause), true);
    } catch (...) {
        if (!*alive)
            co_return;
        if (deps_.reportError)
            deps_.reportError("cart_edit_line_failed");
    }
    if (!*alive)
        co_return;
    busy_ = false;
    notify();
}

void CartPanelViewModel::pickStaff(int row) {
    runPickStaff(row);
}

// Lets the user pick staff for a row and applies the choice to its lines. The checks that could
// refuse the change run before the picker opens, so nobody picks in vain.
QCoro::Task<> CartPanelViewModel::runPickStaff(int row) {
    const auto* found = rows_.at(row);
    if (!found || busy_ || !deps_.pickStaff)
        co_return;
    const CartDisplayGroup group = *found;
    const bool serviceRow = group.kind == CartItemKind::service;
    const CartState& s = *deps_.cart->state();
    bool written = false;
    for (auto id : group.itemIds)
        written = written || onTicket(s, id);
    // A package sold on a ticket keeps its seller there; only a service line is re-staffed on it.
    if (!serviceRow && (group.kind != CartItemKind::package || written))
        co_return;
    if (deps_.rowEditor)
        if (const auto serial = deps_.rowEditor->keptSerial(group.itemIds)) {
            if (deps_.toast)
                deps_.toast(keptLineMessage(*serial, true), true);
            co_return;
        }
    auto alive = alive_;
    const QString label = group.label;
    const std::function<QString()> title = [label] {
        return tr3(QString::fromLatin1("Staff for ") + label, label + QString::fromUtf8(" 的員工"),
                   label + QString::fromUtf8(" 的员工"));
    };
    // The category narrows the picker for services; other rows pass no category.
    std::optional<std::int64_t> category;
    if (serviceRow && group.service)
        category = group.service->categoryId;
    const std::optional<std::int64_t> current = group.staff ? std::optional(group.staff->id) : std::nullopt;
    // Two levels with different meanings. An empty outer optional means there was no answer,
    // because the picker was closed or failed, and nothing changes. An empty inner one is an
    // answer: no staff member.
    std::optional<std::optional<staff::StaffDto>> picked;
    try {
        picked = co_await deps_.pickStaff(title, category, current, serviceRow);
    } catch (...) {
        qWarning() << "[CartPanel] the staff picker failed";
    }
    if (!*alive || !picked)
        co_return;
    // The row editor also moves the add-ons that follow a service's staff, on the ticket or not.
    if (!serviceRow || !deps_.rowEditor) {
        // Without a row editor, only lines that are purely in the cart can be re-staffed here; a
        // written service row is left unchanged.
        if (!written)
            co_await guardedChange(deps_.cart->assignStaffToItems(group.itemIds, *picked));
        co_return;
    }
    // Tested a second time because busy_ isn't held while the picker is open, so another action
    // may have started in the meantime.
    if (busy_)
        co_return;
    busy_ = true;
    notify();
    std::exception_ptr failure;
    try {
        co_await deps_.rowEditor->changeServiceRowStaff(group, *picked);
    } catch (const CartEditFailed& failed) {
        failure = failed.cause;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        if (deps_.reportError)
            deps_.reportError("cart_edit_line_failed");
        if (deps_.toast)
            deps_.toast(errorTextForStaff(failure), true);
    }
    busy_ = false;
    notify();
}

void CartPanelViewModel::retryQuote() {
    guardedChange(deps_.cart->retryQuote());
}

void CartPanelViewModel::clearCart() {
    // A running hold or checkout reads the cart again after it resumes, so the cart must not be
    // emptied under it.
    if (busy_)
        return;
    resetCartForNewSale(*deps_.cart, deps_.setAppendToTicketId);
}

void CartPanelViewModel::hold() {
    runHold();
}

void CartPanelViewModel::checkout() {
    runCheckout();
}

// Stores the cart as a ticket without payment: it waits for the price to settle, gets approval for
// redemptions, writes the ticket, and then empties the cart. If the price doesn't settle or
// approval is refused, it ends without writing and the cart stays as it was.
QCoro::Task<> CartPanelViewModel::runHold() {
    if (busy_ || empty())
        co_return;
    auto alive = alive_;
    busy_ = true;
    notify();
    deps_.writer->resetAutoStartSkipped();
    try {
        const bool priced = co_await deps_.cart->settledOk();
        if (!*alive)
            co_return;
        RedeemApproval approval;
        if (priced) {
            approval = co_await approveRedeem(deps_.cart->state());
            if (!*alive)
                co_return;
        }
        if (priced && approval.ok) {
            const auto append = deps_.appendToTicketId ? deps_.appendToTicketId() : std::nullopt;
            const std::int64_t ticket = co_await deps_.writer->write(approval.token, append, deps_.cart->state());
            if (!*alive)
                co_return;
            // Cleared only after the write has returned. If the write throws, the items are still
            // there for another try.
            deps_.cart->clear();
            if (deps_.setAppendToTicketId)
                deps_.setAppendToTicketId(std::nullopt);
            // When lines were added to an existing ticket, that ticket is shown again; a new one
            // leads to the waiting list instead.
            if (append) {
                if (deps_.openTicket)
                    deps_.openTicket(ticket);
            } else if (deps_.openQueueTab) {
                deps_.openQueueTab(QStringLiteral("waiting"));
            }
            if (deps_.toast)
                deps_.toast(tr3("Ticket held", "已掛單", "已挂单"), false);
        }
    } catch (...) {
        if (!*alive)
            co_return;
        if (deps_.reportError)
            deps_.reportError("hold_failed");
        if (deps_.toast)
            deps_.toast(holdFailureMessage(std::current_exception()), true);
    }
    busy_ = false;
    notify();
}

QCoro::Task<> CartPanelViewModel::runCheckout() {
    if (busy_ || empty())
        co_return;
    auto alive = alive_;
    busy_ = true;
    notify();
    try {
        bool priced = co_await deps_.cart->settledOk();
        if (*alive && priced) {
            // Read after settling, because the issues may have changed since canPay() was
            // evaluated. Only the first is shown, since one is enough to stop the sale.
            const auto blocking = deps_.cart->state()->blockingRedemptionIssues();
            if (!blocking.empty()) {
                if (deps_.toast)
                    deps_.toast(cartRedemptionIssueMessage(blocking.front()), true);
                priced = false;
            }
        }
        if (*alive && priced && deps_.openPriceGate) {
            priced = co_await deps_.openPriceGate();
            // The price gate can lead to changed prices, so the cart has to settle once more
            // before its total is used.
            if (*alive && priced)
                priced = co_await deps_.cart->settledOk();
        }
        if (!*alive)
            co_return;
        if (priced)
            priced = co_await finishUnansweredWrite();
        if (!*alive)
            co_return;
        // Taken after the steps that may change the cart. The package check, the quote and the
        // approval below all work on this one state.
        const CartStatePtr snapshot = deps_.cart->state();
        if (priced && !snapshot->selectedCustomer &&
            std::any_of(snapshot->items.begin(), snapshot->items.end(),
                        [](const CartItem& i) { return i.kind == CartItemKind::package; })) {
            if (deps_.toast)
                deps_.toast(tr3("Select a customer to sell a package", "售出套餐前請先選擇客戶", "售出套餐前请先选择客户"),
                            true);
            priced = false;
        }
        if (priced) {
            const auto append = deps_.appendToTicketId ? deps_.appendToTicketId() : std::nullopt;
            // A quote that could not be refreshed says nothing about what is due.
            const std::optional<CartQuote> quote = snapshot->quoteStale ? std::nullopt : snapshot->quote;
            // Going without the checkout needs both a sale that qualifies and a hook to complete
            // it. If the hook is missing, even a sale with nothing due takes the normal route.
            bool zeroDue = isZeroDuePackageComplete(cartHasRedemption(*snapshot), quote) && deps_.completeZeroDue;
            if (zeroDue && append && deps_.appendTargetNeedsCheckoutDialog) {
                // A ticket being appended to may itself still need the checkout dialog, which the
                // cart's own quote can't tell.
                const auto appendTargetNeedsCheckoutDialogResult =
                    co_await deps_.appendTargetNeedsCheckoutDialog(*append);
                zeroDue = !appendTargetNeedsCheckoutDialogResult;
                if (!*alive)
                    co_return;
            }
            if (zeroDue) {
                const bool done = co_await runZeroDue(snapshot, append);
                if (!*alive)
                    co_return;
                if (done)
                    completed(append);
            } else {
                const RedeemApproval approval = co_await approveRedeem(snapshot);
                if (!*alive)
                    co_return;
                if (!approval.ok) {
                    // The user declined or lacks approval. That isn't an error, so the panel is
                    // released without a message.
                    busy_ = false;
                    notify();
                    co_return;
                }
                if (openCheckout_) {
                    // A sale already on a ticket takes its new lines there first; a new sale is
                    // written when the checkout takes its first payment, so closing it unpaid leaves
                    // no ticket behind.
                    CartCheckoutOpening opening;
                    opening.ticketId = cartResumableTicketId(*snapshot, append);
                    if (opening.ticketId) {
                        const std::int64_t ticket = co_await deps_.writer->write(approval.token, append, snapshot);
                        if (!*alive)
                            co_return;
                        opening.ticketId = ticket;
                    }
                    // Read again rather than taken from the snapshot, because the write above may
                    // have updated the cart.
                    opening.sale = deps_.cart->state();
                    // The checkout may call ensureTicket after the panel is gone. The weak pointer
                    // lets writeForPayment() notice that, where a captured `this` would dangle.
                    const QPointer<CartPanelViewModel> self(this);
                    opening.ensureTicket = [self] { return writeForPayment(self); };
                    const bool paid = co_await openCheckout_(std::move(opening));
                    if (!*alive)
                        co_return;
                    // An unpaid return keeps the cart, so the sale can be continued.
                    if (paid)
                        completed(append);
                } else {
                    // Without a checkout to open, the ticket is written first and the panel then
                    // waits for completeStandIn() or cancelStandIn().
                    co_await deps_.writer->write(approval.token, append, snapshot);
                    if (!*alive)
                        co_return;
                    standIn_ = std::make_shared<CartRunSignal>();
                    standInTotal_ = quote ? moneyText(quote->amountDue) : QString();
                    notify();
                    // The local copy keeps the signal alive while it is awaited, even if the
                    // member is reset or the panel is destroyed.
                    auto signal = standIn_;
                    const CartOutcome outcome = co_await signal;
                    if (!*alive)
                        co_return;
                    standIn_.reset();
                    if (outcome == CartOutcome::quoted)
                        completed(append);
                }
            }
        }
    } catch (...) {
        if (!*alive)
            co_return;
        qWarning() << "[CartPanel] checkout failed";
        if (deps_.reportError)
            deps_.reportError("checkout_failed");
        if (deps_.toast)
            deps_.toast(holdFailureMessage(std::current_exception()), true);
    }
    busy_ = false;
    notify();
}

// Gives the checkout a ticket id when it takes its first payment, writing the ticket if necessary.
// It works through a weak pointer instead of `this`, and throws when it can't provide a ticket, so
// the caller can't go on without one.
QCoro::Task<std::int64_t> CartPanelViewModel::writeForPayment(QPointer<CartPanelViewModel> self) {
    if (!self)
        throw std::runtime_error("the cart is gone");
    const CartStatePtr state = self->deps_.cart->state();
    const auto append = self->deps_.appendToTicketId ? self->deps_.appendToTicketId() : std::nullopt;
    const auto resumable = cartResumableTicketId(*state, append);
    // If every line is already on the resumable ticket, nothing has to be written and its id is
    // returned. With ticket 40, lines that came from it or are stored on it give 40 at once; one
    // new line makes the write necessary.
    if (resumable && std::all_of(state->items.begin(), state->items.end(), [&](const CartItem& i) {
            return i.fromTicket || i.persistedTicketId == resumable;
        })) {
        const std::int64_t onTicket = *resumable;
        co_return onTicket;
    }
    const RedeemApproval approval = co_await self->approveRedeem(state);
    // The panel may have gone away while the approval was being asked for, so the pointer is
    // tested again before anything is read through it.
    if (!self)
        throw std::runtime_error("the cart is gone");
    if (!approval.ok)
        throw checkout::CheckoutCallbackException(
            tr3("Your role can't edit this order. Ask a manager to approve it.",
                "你的角色沒有編輯這張單的權限，請找主管授權。", "你的角色没有编辑这张单的权限，请找主管授权。"));
    // Fetched beforehand; once the write has started, nothing of the panel is read any more.
    CartTicketWriter* writer = self->deps_.writer;
    const std::int64_t ticket = co_await writer->write(approval.token, append, state);
    co_return ticket;
}

// Repeats a write whose answer was lost, before the sale goes on. It returns true at once when no
// line is waiting for an answer, and false when the sale must stop; the refusals and failures that
// need a message have shown one by then.
QCoro::Task<bool> CartPanelViewModel::finishUnansweredWrite() {
    const CartStatePtr state = deps_.cart->state();
    if (std::none_of(state->items.begin(), state->items.end(),
                     [](const CartItem& i) { return i.unansweredWrite.has_value(); }))
        co_return true;
    // runCheckout() makes the same check later, but this write comes before it and would otherwise
    // send a package without a customer.
    if (!state->selectedCustomer && std::any_of(state->items.begin(), state->items.end(), [](const CartItem& i) {
            return i.kind == CartItemKind::package;
        })) {
        if (deps_.toast)
            deps_.toast(tr3("Select a customer to sell a package", "售出套餐前請先選擇客戶", "售出套餐前请先选择客户"), true);
        co_return false;
    }
    auto alive = alive_;
    const RedeemApproval approval = co_await approveRedeem(state);
    if (!*alive || !approval.ok)
        co_return false;
    std::exception_ptr failure;
    try {
        const auto append = deps_.appendToTicketId ? deps_.appendToTicketId() : std::nullopt;
        co_await deps_.writer->write(approval.token, append, state);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return false;
    if (failure) {
        qWarning() << "[CartPanel] unanswered redemption write failed";
        if (deps_.reportError)
            deps_.reportError("unanswered_redemption_write_failed");
        if (deps_.toast)
            deps_.toast(holdFailureMessage(failure), true);
        co_return false;
    }
    // What the primary holds now may be priced differently: the sale goes on only at a fresh price.
    const bool requoted = co_await deps_.cart->requoteWritten();
    co_return *alive && requoted;
}

// Asks the user to confirm a sale with nothing due. If a hook is set it gets the redeemed lines
// and decides; otherwise the panel shows its own question and waits for answerZeroDueConfirm().
QCoro::Task<bool> CartPanelViewModel::askZeroDue(CartStatePtr snapshot) {
    if (deps_.confirmZeroDue)
        co_return co_await deps_.confirmZeroDue(zeroDueLinesOf(*snapshot));
    auto alive = alive_;
    zeroDueConfirm_ = std::make_shared<CartRunSignal>();
    zeroDueSnapshot_ = std::move(snapshot);
    notify();
    auto signal = zeroDueConfirm_;
    const CartOutcome answer = co_await signal;
    if (!*alive)
        co_return false;
    zeroDueConfirm_.reset();
    zeroDueSnapshot_.reset();
    notify();
    // `quoted` serves as yes and `rolledBack` as no, matching what answerZeroDueConfirm() sends.
    co_return answer == CartOutcome::quoted;
}

// Completes a sale with nothing due in four steps: confirm, approve, write the ticket, complete
// it. It returns true only after the completion was accepted; on false the cart is kept, and a
// failure in the last two steps has been shown.
QCoro::Task<bool> CartPanelViewModel::runZeroDue(CartStatePtr snapshot, std::optional<std::int64_t> append) {
    auto alive = alive_;
    const bool confirmed = co_await askZeroDue(snapshot);
    if (!*alive || !confirmed)
        co_return false;
    // The cart state is read again because it may have changed while the question was open; the
    // snapshot served only to ask.
    const RedeemApproval approval = co_await approveRedeem(deps_.cart->state());
    if (!*alive || !approval.ok)
        co_return false;
    try {
        const std::int64_t ticket = co_await deps_.writer->write(approval.token, append, deps_.cart->state());
        if (!*alive)
            co_return false;
        // One key for this ticket's completion until the primary answers it: a retry after a lost
        // answer gets the stored reply instead of completing a second time.
        if (!zeroDueKey_ || zeroDueKey_->first != ticket)
            zeroDueKey_.emplace(ticket, deps_.newKey ? deps_.newKey() : network::newIdempotencyKey());
        // Copied, so that the call doesn't depend on the member staying unchanged while it is
        // suspended.
        const std::string key = zeroDueKey_->second;
        co_await deps_.completeZeroDue(ticket, key);
        if (!*alive)
            co_return false;
        zeroDueKey_.reset();
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        const auto error = std::current_exception();
        // An answered refusal ends this key; a lost answer keeps it for the retry.
        try {
            std::rethrow_exception(error);
        } catch (const network::ApiError& e) {
            // A status of 500 or above doesn't count as an answer: the completion may or may not
            // have happened, so the key is kept just as when there is no reply.
            if (e.reply && e.reply->status < 500)
                zeroDueKey_.reset();
        } catch (const ZeroDueRefusal&) {
            zeroDueKey_.reset();
        } catch (...) {
        }
        qWarning() << "[CartPanel] zero-due complete failed";
        if (deps_.reportError)
            deps_.reportError("zero_due_complete_failed");
        if (deps_.toast)
            deps_.toast(zeroDueFailureMessage(error), true);
    }
    co_return false;
}

// Ends a finished sale. The ticket id comes in as a parameter because the reset is also handed the
// setter for the append target, so it shouldn't be looked up again afterwards.
void CartPanelViewModel::completed(std::optional<std::int64_t> append) {
    resetCartForNewSale(*deps_.cart, deps_.setAppendToTicketId);
    if (append && deps_.openTicket)
        deps_.openTicket(*append);
}

void CartPanelViewModel::removeCertificate(int row) {
    const auto* g = rows_.at(row);
    // Only a certificate row that isn't on a ticket yet can be dropped here; one with a ticket
    // line has to go through the ticket.
    if (!g || !g->voucherId || g->ticketLineId)
        return;
    // A redemption whose write got no answer may be on a ticket already: it stays until settled.
    if (g->hasUnansweredWrite) {
        if (deps_.toast)
            deps_.toast(keptLineMessage(g->voucherSerial.value_or(QString()), false), true);
        return;
    }
    deps_.cart->removeVoucher(g->key());
}

void CartPanelViewModel::answerZeroDueConfirm(bool confirmed) {
    // The local copy is needed because completing the signal can resume askZeroDue(), which resets
    // the member. Without an open question this does nothing.
    if (auto s = zeroDueConfirm_)
        s->complete(confirmed ? CartOutcome::quoted : CartOutcome::rolledBack);
}

void CartPanelViewModel::completeStandIn() {
    // Copied for the same reason as in answerZeroDueConfirm(): the resumed checkout resets
    // standIn_.
    if (auto s = standIn_)
        s->complete(CartOutcome::quoted);
}

void CartPanelViewModel::cancelStandIn() {
    if (auto s = standIn_) {
        s->complete(CartOutcome::rolledBack);
    }
}

bool CartPanelViewModel::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees the events of other objects as well. Comparing
    // `watched` limits the rebuild to the change sent to the application itself, not to the copies
    // that reach widgets or windows.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()) {
        refresh();
        // An open add-on dialog has its own view model, which refresh() doesn't touch, so it is
        // told separately to read its texts again.
        if (addOnSelect_)
            emit addOnSelect_->changed();
    }
    // The event is passed on unchanged, since other receivers need the language change too.
    return QObject::eventFilter(watched, event);
}

namespace {

// ---- package chips -------------------------------------------------------------------------

QString usePackageText() {
    return tr3("Use package", "套票折抵", "套票折抵");
}

} // namespace

// Counts how many sessions of each package the cart already uses, one per redeemed line. Two lines
// on package 7 and one on package 9 give 7:2 and 9:1.
models::StagedSessions cartTakenSessions(const CartState& cart) {
    models::StagedSessions taken;
    for (const auto& i : cart.items)
        if (i.redeemPackageId)
            ++taken[*i.redeemPackageId];
    return taken;
}

std::vector<models::CustomerPackageDto> cartEligiblePackages(const CartDisplayGroup& group,
                                                             const std::vector<models::CustomerPackageDto>& packages,
                                                             const models::StagedSessions& taken, const QDateTime& now) {
    if (!group.service)
        return {};
    // A category id of 0 or below is treated as "no category" and passed on as an empty optional.
    const std::optional<std::int64_t> category =
        group.service->categoryId > 0 ? std::optional<std::int64_t>(group.service->categoryId) : std::nullopt;
    return models::eligiblePackagesForService(category, packages, taken, group.service->id, now);
}

// Decides whether a service row shows a package chip, and with which text. Rows of another kind,
// rows paid by a certificate and a null package list give no chip.
std::optional<CartPackageChip> cartPackageChipOf(const CartDisplayGroup& group,
                                                 const std::vector<models::CustomerPackageDto>* packages,
                                                 const models::StagedSessions& taken, const QDateTime& now) {
    if (group.kind != CartItemKind::service || group.voucherId || !packages)
        return std::nullopt;
    // A row already using a package keeps its chip even if that package is no longer eligible or
    // isn't in the list, so that it can still be switched off. The general text is the fallback
    // when no name is found.
    if (group.redeemPackageId) {
        CartPackageChip chip{usePackageText(), true};
        for (const auto& p : *packages)
            if (p.id == *group.redeemPackageId && !p.name.isEmpty())
                chip.label = p.name;
        return chip;
    }
    const auto eligible = cartEligiblePackages(group, *packages, taken, now);
    if (eligible.empty())
        return std::nullopt;
    CartPackageChip chip{usePackageText(), false};
    // Adds the number of sessions left across the eligible packages, for example "Use package ·
    // 3". If there is no such number, the label stays without one.
    if (const auto sessions = models::redeemableSessionsAcross(eligible, taken))
        chip.label += QStringLiteral(" · ") + QString::number(*sessions);
    return chip;
}

// Distributes the row's lines over the eligible packages in the order given, filling one package
// before going on to the next. For three lines, a first package with two free sessions takes lines
// one and two, and the next package takes the third. Lines left over when the packages run out are
// missing from the result.
std::map<std::int64_t, std::optional<std::int64_t>>
planCartRedemption(const CartDisplayGroup& group, const std::vector<models::CustomerPackageDto>& eligible,
                   const models::StagedSessions& taken) {
    constexpr std::int64_t unlimited = std::int64_t(1) << 30;
    std::map<std::int64_t, std::optional<std::int64_t>> plan;
    std::size_t next = 0;
    for (const auto& p : eligible) {
        if (next >= group.itemIds.size())
            break;
        // The tightest limit counts. With 5 sessions remaining, a daily limit of 2 and 1 redeemed
        // today, the capacity is 1; if the cart already uses one session of this package, nothing
        // is free.
        std::int64_t capacity = p.remainingSessions ? *p.remainingSessions : unlimited;
        if (p.dailyLimit)
            capacity = std::min<std::int64_t>(capacity, *p.dailyLimit - p.redeemedToday);
        if (p.weeklyLimit)
            capacity = std::min<std::int64_t>(capacity, *p.weeklyLimit - p.redeemedThisWeek);
        const auto it = taken.find(p.id);
        std::int64_t free = capacity - (it == taken.end() ? 0 : it->second);
        // `next` runs on across packages, so a line gets one package at most. When free is zero or
        // negative, the loop is skipped and the next package is tried.
        for (; free > 0 && next < group.itemIds.size(); --free, ++next)
            plan[group.itemIds[next]] = p.id;
    }
    return plan;
}

} // namespace glimmerpad::checkin
