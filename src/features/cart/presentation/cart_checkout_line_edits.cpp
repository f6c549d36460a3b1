/*
 * Supplies the callbacks through which checkout edits the cart behind it: lines, quantities,
 * redemptions, certificates, notes and the customer. A line edit resolves its "cart:<id>" key to a
 * cart line, then either changes the cart alone or, for a line already on a ticket, writes to the
 * server first and mirrors the result into the cart afterwards. The callbacks share one run
 * object, and they test whether the panel is still shown after suspending, falling back to the
 * run's first lines once it is gone. The last part holds the approval token that certificate
 * writes may need.
 */
#include "features/cart/presentation/cart_checkout_line_edits.h"

#include "core/network/http/api_error.h"
#include "core/utils/voucher_serial.h"
#include "features/cart/data/cart_checkout.h"
#include "features/cart/data/cart_redemption_issue.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/checkout/data/checkout_client.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <map>

namespace glimmerpad::checkin {

namespace {

using checkout::CheckoutCallbackException;
using models::CheckoutLines;
using RunPtr = std::shared_ptr<CartCheckoutRun>;

// A run without a shown callback counts as shown. The answer can change during any co_await, which
// is why the edits below ask again after suspending.
bool shown(const CartCheckoutRun& run) {
    return !run.deps.shown || run.deps.shown();
}

// The rebuilt lines while the panel is shown, the run's first lines once it is gone.
CheckoutLines answerOf(const CartCheckoutRun& run) {
    return shown(run) ? rebuildCartCheckoutLines(run) : run.initialLines;
}

// "cart:12" gives 12. A key with another prefix, or with something after the prefix that is not a
// whole number, such as "cart:" or "cart:x", gives nothing, and the callers then treat the line as
// not found.
std::optional<std::int64_t> cartLineIdOfKey(const QString& key) {
    if (!key.startsWith(QLatin1String("cart:")))
        return std::nullopt;
    bool ok = false;
    const std::int64_t id = key.mid(5).toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(id) : std::nullopt;
}

// Returns a copy, because callers hold the line across co_await while the cart's items may change,
// and a pointer into them could dangle.
std::optional<CartItem> lineOf(const CartCheckoutRun& run, const QString& key) {
    const auto id = cartLineIdOfKey(key);
    if (!id)
        return std::nullopt;
    if (const CartItem* item = run.deps.cart->target()->find(*id))
        return *item;
    return std::nullopt;
}

// The line's own ticket wins over the ticket the cart appends to. The result is empty when neither
// is known.
std::optional<std::int64_t> ticketOf(const CartCheckoutRun& run, const CartItem& line) {
    return line.persistedTicketId ? line.persistedTicketId : run.deps.appendTo;
}

// Both the ticket line id and a ticket are required, so code that has passed this test may
// dereference both.
bool written(const CartCheckoutRun& run, const CartItem& line) {
    return line.ticketLineId && ticketOf(run, line);
}

// The cart keeps one item per product unit, so the size of this group is the quantity shown for
// the line. Items keep their cart order, on which the shrinking in setLineQuantity relies.
std::vector<CartItem> productGroupOf(const CartItem& line, const std::vector<CartItem>& items) {
    std::vector<CartItem> group;
    const std::string key = cartProductGroupKey(line);
    for (const auto& i : items)
        if (i.kind == CartItemKind::product && cartProductGroupKey(i) == key)
            group.push_back(i);
    return group;
}

// A failed server write of a line edit, told to the cashier through the dialog.
[[noreturn]] void failEdit(const CartCheckoutRun& run, const char* action, const std::string& reason) {
    // Call this from inside a catch block: current_exception is null elsewhere, and a null
    // exception must not be rethrown.
    const auto failure = std::current_exception();
    qWarning().noquote() << "[CartPanel]" << action << "failed:" << QString::fromStdString(reason);
    if (run.deps.reportError)
        run.deps.reportError(reason);
    // With the panel gone there is no dialog to word the message for, so the original exception
    // goes on unchanged.
    if (!shown(run))
        std::rethrow_exception(failure);
    throw CheckoutCallbackException(ticket::ticketEditErrorMessage(failure), false);
}

// The item ids come from the caller, so the group can stand for a single item of a larger group.
// The owner falls back to the guest customer when the line has no owner of its own.
CartDisplayGroup groupOf(const CartItem& line, std::vector<std::int64_t> itemIds) {
    CartDisplayGroup g;
    g.kind = line.kind;
    g.service = line.service;
    g.product = line.product;
    g.package = line.package;
    g.staff = line.assignedStaff;
    g.label = line.service ? line.service->name : line.product ? line.product->name : QString();
    g.unitPrice = line.unitPrice();
    g.itemIds = std::move(itemIds);
    g.ownerCustomerId = line.ownerCustomerId ? line.ownerCustomerId : line.guestCustomerId;
    return g;
}

QString sameSaleText(const QString& serial) {
    return tr3("Gift Certificate #", "服務券 #", "服务券 #") + serial +
           tr3(" is already on this sale.", " 已在此單上。", " 已在此单上。");
}

QString notOnSaleText() {
    return tr3("This Gift Certificate's service isn't on this sale, or every line of it is already covered.",
               "此單沒有這張服務券適用的服務，或該服務都已折抵。", "此单没有这张服务券适用的服务，或该服务都已抵扣。");
}

QString noPriceText() {
    return tr3("Couldn't get the price. Check the connection and try again.", "無法取得價格，請檢查連線後再試一次。",
               "无法取得价格，请检查连接后再试一次。");
}

QString lostTicketText() {
    return tr3("This line is on a ticket Payment can't find. Close Payment and open the ticket to change its Gift "
               "Certificate.",
               "此項目所在的工單在結帳畫面找不到。請關閉結帳畫面，開啟該工單再修改服務券。",
               "此项目所在的工单在结账画面找不到。请关闭结账画面，打开该工单再修改服务券。");
}

// A certificate write the primary answered below 500 saved nothing; anything else may have.
bool outcomeUnknown(const std::exception_ptr& failure) {
    // A reply of 409 gives false, as the write was refused. A reply of 503, a status of 0, an
    // ApiError without a reply and any other exception type give true.
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        return !(e.reply && e.reply->status > 0 && e.reply->status <= 499);
    } catch (...) {
    }
    return true;
}

// Words the same failure that outcomeUnknown classifies. No reply warns that the certificate may
// not be saved and 403 names the role; other replies and exception types fall through to the
// general ticket edit message.
QString certificatePatchFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        if (!e.reply)
            return tr3("The Gift Certificate may not be saved: the main device didn't answer. Check the sale before "
                       "taking payment.",
                       "服務券可能未儲存：主機沒有回應。收款前請先確認此單。",
                       "服务券可能未保存：主机没有响应。收款前请先确认此单。");
        if (e.reply->status == 403)
            return tr3("Your role can't edit this order. Ask a manager to approve it.",
                       "你的角色沒有編輯這張單的權限，請找主管授權。", "你的角色没有编辑这张单的权限，请找主管授权。");
    } catch (...) {
    }
    return ticket::ticketEditErrorMessage(failure);
}

// Removes the lines behind the keys, where a product key stands for its whole group. Lines on a
// ticket are removed there first, and the cart follows after those writes have succeeded. Keys
// that match no line are skipped.
QCoro::Task<CheckoutLines> removeCartLines(RunPtr run, std::vector<QString> keys) {
    CartNotifier& cart = *run->deps.cart;
    std::vector<CartItem> named;
    std::vector<CartItem> affected;
    // Two keys of the same product group would otherwise add its items twice; the set keeps each
    // item once.
    std::set<std::int64_t> seen;
    for (const auto& key : keys) {
        const auto line = lineOf(*run, key);
        if (!line)
            continue;
        named.push_back(*line);
        const auto group = line->kind == CartItemKind::product ? productGroupOf(*line, cart.target()->items)
                                                               : std::vector<CartItem>(1, *line);
        for (const auto& a : group)
            if (seen.insert(a.id).second)
                affected.push_back(a);
    }
    // Checked before the first write, so a refusal leaves both the cart and the ticket as they
    // were.
    if (shown(*run))
        for (const auto& a : affected)
            if (a.unansweredWrite)
                throw CheckoutCallbackException(keptLineMessage(a.voucherSerial.value_or(QString()), false), false);
    std::vector<CartItem> server;
    std::vector<std::int64_t> cartOnly;
    // A line that came from a ticket but lacks its ticket ids goes into neither list, and so is
    // not removed here.
    for (const auto& a : affected) {
        if (written(*run, a))
            server.push_back(a);
        else if (!a.fromTicket)
            cartOnly.push_back(a.id);
    }
    if (server.empty()) {
        auto removing = cart.removeItems(cartOnly);
        co_await std::move(removing);
        co_return answerOf(*run);
    }
    // One line loaded from a ticket is enough to make the cart reload from that ticket afterwards,
    // instead of dropping the removed items by id.
    bool reload = false;
    for (const auto& s : server)
        reload = reload || s.fromTicket;
    // Each entry of server has passed written(), so its ticket and ticket line id can be
    // dereferenced here and below.
    const std::int64_t ticketId = *ticketOf(*run, server.front());
    CartLineEdit edit = CartLineEdit::remove();
    // Collected in full before the first request, because the one edit object is applied to all
    // the lines in turn.
    for (const auto& s : server)
        if (s.voucherId)
            edit.certificateLineIds.insert(*s.ticketLineId);
    std::set<std::int64_t> removed;
    // Several cart items can share one ticket line: a product line with three units gives three
    // items with the same target. The set lets the first through and skips the others, so the line
    // is removed on the server once.
    std::set<std::tuple<std::int64_t, std::int64_t, int>> targets;
    std::exception_ptr failure;
    try {
        for (const auto& s : server) {
            const auto target = std::make_tuple(*ticketOf(*run, s), *s.ticketLineId, static_cast<int>(s.kind));
            if (!targets.insert(target).second)
                continue;
            auto applying = edit.apply(*run->deps.lines, s.kind, *s.ticketLineId, *ticketOf(*run, s));
            co_await std::move(applying);
            // Recorded after the await has returned, so on a failure the set holds just what the
            // server confirmed. With three targets and a failure on the second, it holds the
            // first, and the third is not tried.
            removed.insert(*s.ticketLineId);
        }
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the exception is kept and the
        // recovery, which has to await, runs after the block.
        failure = std::current_exception();
    }
    if (failure) {
        if (!removed.empty() && shown(*run)) {
            // The cart follows what the primary removed; the others stay in both.
            bool resynced = true;
            // A failure while resyncing is reported but does not replace the original one, which
            // is still what the cashier is told about below.
            try {
                if (reload) {
                    auto task1 = run->deps.lines->fetchTicket(ticketId);
                    const auto again = co_await std::move(task1);
                    auto reloading = cart.reloadFromTicket(again);
                    co_await std::move(reloading);
                } else {
                    // Goes back from ticket lines to cart items: one removed product line with
                    // three units drops three ids. Lines that exist in the cart alone are left in
                    // place on this path.
                    std::vector<std::int64_t> gone;
                    for (const auto& s : server)
                        if (removed.count(*s.ticketLineId))
                            gone.push_back(s.id);
                    const std::function<void(CartNotifier&)> drop = [gone](CartNotifier& c) { c.dropLines(gone); };
                    auto committing = cart.commitServerWritten(drop);
                    co_await std::move(committing);
                }
            } catch (...) {
                resynced = false;
            }
            if (!resynced && run->deps.reportError)
                run->deps.reportError("cart_edit_line_resync_failed");
        }
        // Rethrown to make it the current exception again, which failEdit reads.
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            failEdit(*run, "checkout remove line", "checkout_remove_line_failed");
        }
    }
    if (!shown(*run))
        co_return models::CheckoutLines(run->initialLines);
    std::optional<models::TicketWithDetails> fetched;
    // Fetched before the commit because the mirror below is a plain function and cannot await. The
    // panel may close during the fetch, hence the second test.
    if (reload) {
        auto task2 = run->deps.lines->fetchTicket(ticketId);
        fetched = co_await std::move(task2);
        if (!shown(*run))
            co_return models::CheckoutLines(run->initialLines);
    }
    std::vector<std::int64_t> serverIds;
    for (const auto& s : server)
        serverIds.push_back(s.id);
    // The captures are references into this coroutine's frame, which stays alive while the commit
    // is awaited. The cart-only lines go in the same step, so a failed server removal has not
    // already taken them out of the cart.
    const std::function<void(CartNotifier&)> mirror = [&](CartNotifier& c) {
        if (!cartOnly.empty())
            c.dropLines(cartOnly);
        if (fetched)
            c.submitReloadedFrom(*fetched);
        else
            c.dropLines(serverIds);
    };
    auto committing = cart.commitServerWritten(mirror);
    co_await std::move(committing);
    co_return answerOf(*run);
}

// A line loaded from a ticket is changed on the server and read back. A product line added in the
// cart grows or shrinks by whole cart items, and lines of other kinds added there keep their
// quantity.
QCoro::Task<CheckoutLines> setLineQuantity(RunPtr run, QString key, int quantity) {
    CartNotifier& cart = *run->deps.cart;
    const auto line = lineOf(*run, key);
    if (!line)
        co_return answerOf(*run);
    const auto ticketId = ticketOf(*run, *line);
    const bool isWritten = written(*run, *line);
    // The cart is reloaded from the fetched ticket rather than adjusted by count, so it shows what
    // the server made of the new quantity.
    if (line->fromTicket) {
        if (!isWritten)
            co_return answerOf(*run);
        try {
            const CartLineEdit edit = CartLineEdit::setQuantity(quantity);
            auto applying = edit.apply(*run->deps.lines, line->kind, *line->ticketLineId, *ticketId);
            co_await std::move(applying);
            auto task3 = run->deps.lines->fetchTicket(*ticketId);
            const auto fetched = co_await std::move(task3);
            if (!shown(*run))
                co_return models::CheckoutLines(run->initialLines);
            auto reloading = cart.reloadFromTicket(fetched);
            co_await std::move(reloading);
        } catch (...) {
            failEdit(*run, "checkout set line quantity", "checkout_set_line_quantity_failed");
        }
        co_return answerOf(*run);
    }
    if (line->kind != CartItemKind::product)
        co_return answerOf(*run);
    const auto group = productGroupOf(*line, cart.target()->items);
    const int count = static_cast<int>(group.size());
    if (quantity == count)
        co_return answerOf(*run);
    // Growing goes through the cart whether or not the line is written. With three items and a
    // quantity of 5 the loop runs twice, and settled() is awaited once after all the increments
    // instead of after each.
    if (quantity > count) {
        const CartDisplayGroup display = groupOf(*line, std::vector<std::int64_t>(1, group.back().id));
        for (int i = 0; i < quantity - count; ++i)
            cart.incrementQuantity(display);
        co_await cart.settled();
        co_return answerOf(*run);
    }
    // The ticket is written before the cart is touched, so a failed write leaves the cart's items
    // as they were.
    if (isWritten) {
        try {
            const CartLineEdit edit = CartLineEdit::setQuantity(quantity);
            auto applying = edit.apply(*run->deps.lines, CartItemKind::product, *line->ticketLineId, *ticketId);
            co_await std::move(applying);
        } catch (...) {
            failEdit(*run, "checkout set line quantity", "checkout_set_line_quantity_failed");
        }
        if (!shown(*run))
            co_return models::CheckoutLines(run->initialLines);
    }
    // The first items stay and the tail goes: with five items and a quantity of 2, indexes 2, 3
    // and 4 are dropped. A negative quantity is raised to 0 and drops all five, where the cast
    // would otherwise turn a negative index into a huge one.
    std::vector<std::int64_t> extra;
    for (int i = std::max(quantity, 0); i < count; ++i)
        extra.push_back(group[static_cast<std::size_t>(i)].id);
    // A written line's items are dropped through commitServerWritten because the server already
    // has the new quantity; unwritten items go through the cart's ordinary removal.
    if (isWritten) {
        const std::function<void(CartNotifier&)> drop = [extra](CartNotifier& c) { c.dropLines(extra); };
        auto committing = cart.commitServerWritten(drop);
        co_await std::move(committing);
    } else {
        for (const auto id : extra)
            cart.removeItems(std::vector<std::int64_t>(1, id));
        co_await cart.settled();
    }
    co_return answerOf(*run);
}

// Applies to service lines; other kinds answer with unchanged lines. A line loaded from a ticket
// is duplicated on the ticket the cart appends to, and without one nothing happens.
QCoro::Task<CheckoutLines> duplicateLine(RunPtr run, QString key) {
    CartNotifier& cart = *run->deps.cart;
    const auto line = lineOf(*run, key);
    if (!line || line->kind != CartItemKind::service || !line->service)
        co_return answerOf(*run);
    if (line->fromTicket) {
        if (!line->ticketLineId || !run->deps.appendTo)
            co_return answerOf(*run);
        const std::int64_t ticketId = *run->deps.appendTo;
        try {
            // The copy takes over the staff member and the guest of the original line.
            const CartLineEdit edit = CartLineEdit::duplicate(*line->service, line->staffId(), line->guestCustomerId);
            auto applying = edit.apply(*run->deps.lines, CartItemKind::service, *line->ticketLineId, ticketId);
            co_await std::move(applying);
            auto task4 = run->deps.lines->fetchTicket(ticketId);
            const auto fetched = co_await std::move(task4);
            if (!shown(*run))
                co_return models::CheckoutLines(run->initialLines);
            auto reloading = cart.reloadFromTicket(fetched);
            co_await std::move(reloading);
        } catch (...) {
            failEdit(*run, "checkout duplicate line", "checkout_duplicate_line_failed");
        }
        co_return answerOf(*run);
    }
    // The group names this one item, so the cart adds one more of exactly this line.
    auto adding = cart.incrementQuantity(groupOf(*line, std::vector<std::int64_t>(1, line->id)));
    co_await std::move(adding);
    co_return answerOf(*run);
}

// A package id redeems the line against that package and none clears it. A line not yet on a
// ticket changes in the cart alone; a written one goes to the server first.
QCoro::Task<CheckoutLines> toggleRedemption(RunPtr run, QString key, std::optional<std::int64_t> packageId) {
    CartNotifier& cart = *run->deps.cart;
    const auto line = lineOf(*run, key);
    const auto id = cartLineIdOfKey(key);
    if (!line || !written(*run, *line)) {
        if (id) {
            auto setting = cart.setServiceRedemption(*id, packageId);
            co_await std::move(setting);
        }
        co_return answerOf(*run);
    }
    const std::int64_t ticketId = *ticketOf(*run, *line);
    try {
        // The fifth argument is the flag removeCertificate sets to clear a certificate. It is true
        // here when the line carries one, so the certificate comes off in the same write that sets
        // the package.
        auto writing = run->deps.setLineRedemption(ticketId, *line->ticketLineId, packageId, std::nullopt,
                                                   line->voucherId.has_value(), std::nullopt);
        co_await std::move(writing);
    } catch (...) {
        qWarning() << "[CartPanel] checkout redemption toggle failed";
        if (run->deps.reportError)
            run->deps.reportError("checkout_redemption_toggle_failed");
        throw CheckoutCallbackException(ticket::ticketEditErrorMessage(std::current_exception()), false);
    }
    if (!shown(*run))
        co_return models::CheckoutLines(run->initialLines);
    // Captures the id and the package by value and finds the line by id, since the cart may have
    // changed during the write.
    const std::function<void(CartNotifier&)> mirror = [lineId = line->id, packageId](CartNotifier& c) {
        c.setServiceRedemption(lineId, packageId);
    };
    auto committing = cart.commitServerWritten(mirror);
    co_await std::move(committing);
    co_return answerOf(*run);
}

// Without a ticket to append to, the notes are kept in the cart. With one they go to that ticket
// and the cart's own notes stay untouched. A failure is reported and answered with false instead
// of an exception.
QCoro::Task<bool> editNotes(RunPtr run, QString notes) {
    if (!run->deps.appendTo) {
        run->deps.cart->setNotes(notes);
        co_return true;
    }
    try {
        auto task5 = run->deps.editNotes(*run->deps.appendTo, notes);
        co_await std::move(task5);
    } catch (...) {
        qWarning() << "[CartPanel] append-mode edit notes failed";
        if (run->deps.reportError)
            run->deps.reportError("append_edit_notes_failed");
        co_return false;
    }
    co_return true;
}

// The customer change comes first and must land; any other outcome throws. Packages and tier are
// loaded afterwards, for the bundle checkout shows.
QCoro::Task<std::optional<checkout::CheckoutCustomerBundle>> attachCustomer(RunPtr run, models::CustomerDto customer) {
    auto changing = run->deps.changeCustomer(customer);
    const CartCustomerChange changed = co_await std::move(changing);
    if (changed != CartCustomerChange::landed)
        throw network::MoneyFailureReported();
    if (!shown(*run))
        co_return std::nullopt;
    // The customer has already changed by this point, so a failed load gives no bundle but does
    // not undo the change.
    try {
        std::vector<models::CustomerPackageDto> packages;
        if (run->deps.packagesOf) {
            auto task6 = run->deps.packagesOf(customer.id);
            packages = co_await std::move(task6);
        }
        if (!shown(*run))
            co_return std::nullopt;
        // Kept on the run because rebuildCartCheckoutLines names redeemed packages from it. It is
        // stored before the tier is loaded, so a failing tier request does not lose the names.
        run->customerPackages = packages;
        std::optional<models::MembershipTierDto> tier;
        if (run->deps.tierOf) {
            auto task7 = run->deps.tierOf(customer.id);
            tier = co_await std::move(task7);
        }
        checkout::CheckoutCustomerBundle bundle;
        bundle.id = customer.id;
        bundle.name = customer.name;
        bundle.initials = models::CustomerUiModel::fromDto(customer).initials;
        bundle.tier = tier;
        bundle.packages = std::move(packages);
        co_return bundle;
    } catch (...) {
        qWarning() << "[CartPanel] attach customer failed";
        if (run->deps.reportError)
            run->deps.reportError("attach_customer_failed");
    }
    co_return std::nullopt;
}

QCoro::Task<bool> detachCustomer(RunPtr run) {
    for (const auto& i : run->deps.cart->target()->items)
        if (i.persistedTicketId)
            co_return false; // lines already on a ticket keep their customer
    // The two kinds of failure differ: an exception is reported here and answered with false,
    // while an outcome other than landed throws.
    CartCustomerChange outcome = CartCustomerChange::failedReported;
    try {
        auto task8 = run->deps.changeCustomer(std::nullopt);
        outcome = co_await std::move(task8);
    } catch (...) {
        qWarning() << "[CartPanel] detach customer failed";
        if (run->deps.reportError)
            run->deps.reportError("detach_customer_failed");
        co_return false;
    }
    if (outcome != CartCustomerChange::landed)
        throw network::MoneyFailureReported();
    // Later rebuilds must not name lines after the packages of the customer who was just removed.
    run->customerPackages.clear();
    co_return true;
}

// Looks the certificate up, picks one line of its service and stages the certificate there, in the
// cart for an unwritten line or on the ticket for a written one. A serial already on the sale is
// refused before the look-up.
QCoro::Task<CheckoutLines> redeemCertificate(RunPtr run, QString entered) {
    CartNotifier& cart = *run->deps.cart;
    // Full-width forms fold too, so a serial typed on a CJK keyboard matches the one on the sale.
    const QString serial = utils::canonicalVoucherSerial(entered);
    if (cart.cartVoucherSerials().count(serial))
        throw CheckoutCallbackException(sameSaleText(serial), false);
    // Stays empty both when there is no look-up to ask and when the look-up finds nothing; either
    // way the serial is refused below.
    std::optional<CartVoucher> voucher;
    try {
        if (run->deps.certificates) {
            auto task9 = run->deps.certificates->lookup(serial);
            voucher = co_await std::move(task9);
        }
    } catch (const CheckoutCallbackException&) {
        throw; // worded by the certificate look-up
    } catch (const SubsystemUnavailable&) {
        throw CheckoutCallbackException(tr3("Gift Certificates can't be redeemed on this device yet.",
                                            "此裝置暫時無法核銷服務券。", "此设备暂时无法核销服务券。"),
                                        false);
    } catch (...) {
        throw CheckoutCallbackException(
            tr3("Redeeming a Gift Certificate needs the main device. Reconnect to redeem.",
                "核銷服務券需要連線主機，請重新連線後再核銷。", "核销服务券需要连接主机，请重新连接后再核销。"),
            false);
    }
    if (!voucher)
        throw CheckoutCallbackException(tr3("Gift Certificate #", "服務券 #", "服务券 #") + serial +
                                            tr3(" can't be redeemed.", " 無法核銷。", " 无法核销。"),
                                        false);
    if (!shown(*run))
        co_return models::CheckoutLines(run->initialLines);
    // Takes the first service line, in cart order, that matches and has no package, certificate or
    // unanswered write. If two lines have the service and the first is paid by a package, the
    // second is taken. One certificate covers one line.
    std::optional<CartItem> line;
    for (const auto& i : cart.target()->items)
        if (i.kind == CartItemKind::service && i.service && i.service->id == voucher->serviceId && !i.redeemPackageId &&
            !i.voucherId && !i.unansweredWrite) {
            line = i;
            break;
        }
    if (!line)
        throw CheckoutCallbackException(notOnSaleText(), false);
    std::optional<std::int64_t> ticketId;
    // Tests the ticket line id alone, not written(): a line that has the id but no known ticket
    // must reach the lost-ticket message instead of being handled as a cart-only line.
    if (!line->ticketLineId) {
        if (!cart.redeemVoucher(line->id, *voucher))
            throw CheckoutCallbackException(notOnSaleText(), false);
        co_await cart.settled();
        if (!shown(*run))
            co_return models::CheckoutLines(run->initialLines);
        // The line was copied before the wait, so it is looked up again. The redemption counts
        // when the settled state carries this very serial; a line that is gone or has another
        // serial ends in the price message.
        const CartItem* now = cart.state()->find(line->id);
        if (!now || now->voucherSerial != std::optional<QString>(serial))
            throw CheckoutCallbackException(noPriceText(), false);
        // An issue on this line takes the certificate off again and waits for the cart to settle
        // before the refusal is shown, so the refused certificate does not stay on the line.
        for (const auto& issue : cart.state()->redemptionIssues())
            if (issue.itemId == std::optional<std::int64_t>(line->id)) {
                cart.removeVoucher(line->id);
                co_await cart.settled();
                throw CheckoutCallbackException(cartRedemptionIssueMessage(issue), false);
            }
    } else {
        ticketId = ticketOf(*run, *line);
        if (!ticketId)
            throw CheckoutCallbackException(lostTicketText(), false);
        try {
            // The held token is read at the moment of the write, not when the callbacks were made,
            // so an approval given in between is used.
            auto writing = run->deps.setLineRedemption(*ticketId, *line->ticketLineId, std::nullopt, serial, false,
                                                       run->deps.heldRedeemToken ? run->deps.heldRedeemToken()
                                                                                 : std::nullopt);
            co_await std::move(writing);
        } catch (...) {
            const auto failure = std::current_exception();
            qWarning() << "[CartPanel] certificate stage failed:" << QString::fromStdString(checkout::failureTypeName(failure));
            // The flag tells checkout whether the certificate may have been saved after all: false
            // for a refusal such as 409, true when no reply came.
            throw CheckoutCallbackException(certificatePatchFailure(failure), outcomeUnknown(failure));
        }
        if (!shown(*run))
            co_return models::CheckoutLines(run->initialLines);
        const std::function<void(CartNotifier&)> mirror = [id = line->id, v = *voucher](CartNotifier& c) {
            c.setWrittenVoucher(id, v);
        };
        auto committing = cart.commitServerWritten(mirror);
        co_await std::move(committing);
    }
    co_return answerOf(*run);
}

// Takes the certificate off one line; a line without one is left as it is. As in
// redeemCertificate, the ticket line id decides between a change in the cart and a write to the
// ticket.
QCoro::Task<CheckoutLines> removeCertificate(RunPtr run, QString key) {
    CartNotifier& cart = *run->deps.cart;
    const auto line = lineOf(*run, key);
    if (!line || !line->voucherId)
        co_return answerOf(*run);
    if (line->unansweredWrite)
        throw CheckoutCallbackException(keptLineMessage(line->voucherSerial.value_or(QString()), false), false);
    if (!line->ticketLineId) {
        cart.removeVoucher(line->id);
        co_await cart.settled();
        co_return answerOf(*run);
    }
    const auto ticketId = ticketOf(*run, *line);
    if (!ticketId)
        throw CheckoutCallbackException(lostTicketText(), false);
    try {
        // No package and no serial, with the clear flag set, leaves the line without a redemption.
        auto writing = run->deps.setLineRedemption(*ticketId, *line->ticketLineId, std::nullopt, std::nullopt, true,
                                                   run->deps.heldRedeemToken ? run->deps.heldRedeemToken()
                                                                             : std::nullopt);
        co_await std::move(writing);
    } catch (...) {
        const auto failure = std::current_exception();
        qWarning() << "[CartPanel] certificate clear failed:" << QString::fromStdString(checkout::failureTypeName(failure));
        throw CheckoutCallbackException(certificatePatchFailure(failure), outcomeUnknown(failure));
    }
    if (!shown(*run))
        co_return models::CheckoutLines(run->initialLines);
    const std::function<void(CartNotifier&)> mirror = [id = line->id](CartNotifier& c) {
        c.setWrittenVoucher(id, std::nullopt);
    };
    auto committing = cart.commitServerWritten(mirror);
    co_await std::move(committing);
    co_return answerOf(*run);
}

} // namespace

// Fills in the package names by id. A line whose package is not in the list keeps the name it had,
// and if an id is listed twice the later name is used.
void nameRedeemedLines(models::CheckoutLines& lines, const std::vector<models::CustomerPackageDto>& packages) {
    std::map<std::int64_t, QString> names;
    for (const auto& p : packages)
        names[p.id] = p.name;
    for (auto& s : lines.services)
        if (s.customerPackageId)
            if (const auto it = names.find(*s.customerPackageId); it != names.end())
                s.packageName = it->second;
}

// Reads the cart's state(), whereas lineOf reads target(). The edits therefore await their cart
// change, or settled(), before they ask for the rebuilt lines.
models::CheckoutLines rebuildCartCheckoutLines(const CartCheckoutRun& run) {
    models::CheckoutLines lines = checkoutLinesOf(*run.deps.cart->state());
    nameRedeemedLines(lines, run.customerPackages);
    return lines;
}

// The closures hold the run by shared pointer, so it lives as long as any callback does. A
// callback whose dependency is not set stays empty.
checkout::CheckoutLineEdits cartCheckoutLineEdits(std::shared_ptr<CartCheckoutRun> run) {
    checkout::CheckoutLineEdits e;
    e.rebuildLines = [run]() {
        // The run is passed as a parameter because a coroutine copies its parameters into its
        // frame but not a lambda's captures, which die with the temporary closure when this call
        // returns.
        return [](std::decay_t<decltype(run)> run) -> QCoro::Task<std::optional<CheckoutLines>> {
            if (!shown(*run))
                co_return std::nullopt;
            co_return rebuildCartCheckoutLines(*run);
        }(run);
    };
    e.onRemoveLine = [run](QString key) { return removeCartLines(run, {std::move(key)}); };
    e.onRemoveLines = [run](std::vector<QString> keys) { return removeCartLines(run, std::move(keys)); };
    e.onSetLineQuantity = [run](QString key, int q) { return setLineQuantity(run, std::move(key), q); };
    e.onDuplicateLine = [run](QString key) { return duplicateLine(run, std::move(key)); };
    // All three redemption callbacks depend on this one port, even for lines that would change in
    // the cart alone.
    if (run->deps.setLineRedemption) {
        e.onToggleRedemption = [run](QString key, std::optional<std::int64_t> id) {
            return toggleRedemption(run, std::move(key), id);
        };
        e.onRedeemVoucher = [run](QString serial) { return redeemCertificate(run, std::move(serial)); };
        e.onRemoveVoucher = [run](QString key) { return removeCertificate(run, std::move(key)); };
    }
    if (run->deps.editNotes)
        e.onEditNotes = [run](QString notes) { return editNotes(run, std::move(notes)); };
    if (run->deps.changeCustomer) {
        e.onAttachCustomer = [run](models::CustomerDto c) { return attachCustomer(run, std::move(c)); };
        // Lines on the ticket the cart adds to keep that ticket's customer.
        if (!run->deps.appendTo)
            e.onDetachCustomer = [run] { return detachCustomer(run); };
    }
    return e;
}

} // namespace glimmerpad::checkin

namespace glimmerpad::checkin {

// An empty result has two meanings: the role holds the permission and needs no token, or no fresh
// token is held. A caller that must tell them apart has to check the permission first, as
// ensureRedeemApprovalForEdits does.
std::optional<std::string> CartPanelViewModel::redeemTokenForEdits() const {
    const auto& ports = deps_.redeemApproval;
    if (ports.holdsEditOrderItems && ports.holdsEditOrderItems())
        return std::nullopt;
    return redeemApproval_->freshToken(ports.now ? ports.now() : QDateTime::currentDateTimeUtc());
}

// Asks for approval as the last resort, after the permission and a token that is still fresh. With
// neither a permission check nor a way to ask configured, edits go ahead without approval.
QCoro::Task<bool> CartPanelViewModel::ensureRedeemApprovalForEdits() {
    const auto ports = deps_.redeemApproval;
    if (!ports.holdsEditOrderItems && !ports.ask)
        co_return true;
    if (ports.holdsEditOrderItems && ports.holdsEditOrderItems())
        co_return true;
    if (redeemTokenForEdits())
        co_return true;
    if (!ports.ask)
        co_return false;
    // The view model may be destroyed while the question is open. The alive flag, the token holder
    // and the ports are local copies, so nothing after the await goes through this.
    auto alive = alive_;
    const auto holder = redeemApproval_;
    auto task10 = ports.ask();
    const std::optional<std::string> token = co_await std::move(task10);
    if (!*alive || !token)
        co_return false;
    // The clock is read again after the answer, so the token's age counts from the approval and
    // not from when the question was opened.
    holder->store(ports.now ? ports.now() : QDateTime::currentDateTimeUtc(), *token);
    co_return true;
}

} // namespace glimmerpad::checkin
