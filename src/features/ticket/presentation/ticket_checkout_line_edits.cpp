/*
 * Supplies checkout with the callbacks that edit a ticket's stored lines. A line edit writes
 * through the repository and then returns lines built from a fresh fetch, so checkout shows what
 * was stored instead of what it expected. Line keys carry the kind and row id, which is how an
 * edit finds its row again. Quantity, duplicate, remove and redemption edits pass privilegeStep
 * first, and their failed writes throw a message for staff; customer and notes edits answer with
 * an empty or false result instead. The coroutines share one TicketCheckoutRun, kept alive across
 * their waits by the shared pointer.
 */
#include "features/ticket/presentation/ticket_checkout_line_edits.h"

#include "core/network/http/api_error.h"
#include "core/utils/name_utils.h"
#include "core/utils/voucher_serial.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <stdexcept>

namespace glimmerpad::ticket {

using checkout::CheckoutCallbackException;
using models::CheckoutLines;

models::CheckoutLines ticketCheckoutLines(const models::TicketWithDetails& t) {
    CheckoutLines lines;
    for (const auto& s : t.services) {
        models::CheckoutServiceLine l;
        // Keys are a two-letter kind, a colon and the row id, so service row 42 becomes "ts:42".
        // ticketLineIdOfKey skips exactly three characters, so a new kind has to keep that length.
        l.key = QStringLiteral("ts:") + QString::number(s.id);
        l.name = s.serviceName;
        l.price = s.price;
        l.serviceId = s.serviceId;
        l.origin = QStringLiteral("ts");
        l.ticketLineId = s.id;
        // A checkout line has room for one staff member, so the first assignment stands for the
        // service; without assignments the staff fields keep their defaults.
        if (!s.assignments.empty()) {
            l.staffId = s.assignments.front().staffId;
            l.staffName = s.assignments.front().staffName;
            l.staffInitials = utils::initialsOf(l.staffName);
        }
        l.customerPackageId = s.customerPackageId;
        l.preRedeemPrice = s.preRedeemPrice;
        l.voucherId = s.voucherId;
        l.voucherCode = s.voucherCode;
        l.voucherName = s.voucherName;
        l.voucherRedemptionValue = s.voucherRedemptionValue;
        lines.services.push_back(std::move(l));
    }
    for (const auto& p : t.products) {
        models::CheckoutProductLine l;
        l.key = QStringLiteral("tp:") + QString::number(p.id);
        l.name = p.name;
        l.price = p.price;
        l.quantity = p.quantity;
        l.staffId = p.sellerStaffId;
        l.staffName = p.sellerName;
        l.productId = p.productId;
        l.ticketLineId = p.id;
        lines.products.push_back(std::move(l));
    }
    for (const auto& g : t.giftCards)
        lines.giftCards.push_back({QStringLiteral("tg:") + QString::number(g.id), g.code, g.amount});
    for (const auto& p : t.packages) {
        models::CheckoutPackageLine l;
        l.key = QStringLiteral("tk:") + QString::number(p.id);
        l.name = p.name;
        l.price = p.price;
        l.packageType = p.type;
        l.staffId = p.sellerStaffId;
        l.staffName = p.sellerName;
        l.ticketLineId = p.id;
        l.packageId = p.packageId;
        lines.packages.push_back(std::move(l));
    }
    for (const auto& v : t.vouchers)
        lines.vouchers.push_back({v.code, v.name, v.price, v.id, v.packageId});
    return lines;
}

namespace {

using RunPtr = std::shared_ptr<TicketCheckoutRun>;

// A run without a shown callback counts as still shown.
bool shown(const TicketCheckoutRun& run) {
    return !run.shown || run.shown();
}

void report(const TicketCheckoutRun& run, const std::string& reason, const char* severity = "error") {
    if (run.reportError)
        run.reportError(reason, severity);
}

// Reads the id behind the prefix: "tp:17" gives 17, while "tp:" or "tp:x" throws. It does not look
// at the prefix itself, so callers that accept only certain kinds check that separately.
std::int64_t ticketLineIdOfKey(const QString& key) {
    bool ok = false;
    const std::int64_t id = key.mid(3).toLongLong(&ok);
    if (!ok)
        throw std::logic_error("checkout line key without a line id: \"" + key.toStdString() + "\"");
    return id;
}

QCoro::Task<CheckoutLines> rebuilt(RunPtr run) {
    auto reading = run->repository->fetchTicket(run->ticketId);
    const models::TicketWithDetails ticket = co_await std::move(reading);
    co_return ticketCheckoutLines(ticket);
}

// Staff without editOrderItems get a manager's approval for this edit; a refusal ends it.
QCoro::Task<> privilegeStep(RunPtr run) {
    // A run without a can callback counts as lacking the permission, so approval is asked for.
    if (run->can && run->can(Permission::editOrderItems))
        co_return;
    std::optional<std::string> token;
    if (run->approve) {
        auto asking = run->approve(Permission::editOrderItems);
        token = co_await std::move(asking);
    }
    // The token only proves here that approval was given; its text is not passed on. An approval
    // that arrives after the panel has gone is treated as a refusal, so no write starts for a
    // screen nobody sees.
    if (!token || !shown(*run))
        throw CheckoutCallbackException(tr3("Your role can't edit this order. Ask a manager to approve it.",
                                            "你的角色沒有編輯這張單的權限，請找主管授權。",
                                            "你的角色没有编辑这张单的权限，请找主管授权。"));
}

QCoro::Task<CheckoutLines> setQuantity(RunPtr run, QString key, int quantity) {
    auto step = privilegeStep(run);
    co_await std::move(step);
    if (!key.startsWith(QLatin1String("tp:")))
        throw std::logic_error("onSetLineQuantity: only product lines (tp:) carry a quantity, got \"" +
                               key.toStdString() + "\"");
    try {
        // The key is parsed inside the try, so an unreadable id takes the same path as a failed
        // write: it is reported and shown to staff.
        auto writing = run->repository->setProductQuantity(run->ticketId, ticketLineIdOfKey(key), quantity);
        co_await std::move(writing);
    } catch (...) {
        report(*run, "checkout_set_line_quantity_failed");
        throw CheckoutCallbackException(ticketEditErrorMessage(std::current_exception()));
    }
    auto reading = rebuilt(run);
    co_return co_await std::move(reading);
}

QCoro::Task<CheckoutLines> duplicate(RunPtr run, QString key) {
    auto step = privilegeStep(run);
    co_await std::move(step);
    if (!key.startsWith(QLatin1String("ts:")))
        throw std::logic_error("onDuplicateLine: only service lines (ts:) can be duplicated, got \"" +
                               key.toStdString() + "\"");
    const std::int64_t lineId = ticketLineIdOfKey(key);
    // The line is copied from a fresh read, so its price and staff are those stored now. The
    // iterator found below points into ticket, which has to stay alive in this frame until
    // addService is done.
    auto reading = run->repository->fetchTicket(run->ticketId);
    const models::TicketWithDetails ticket = co_await std::move(reading);
    const auto line = std::find_if(ticket.services.begin(), ticket.services.end(),
                                   [&](const auto& s) { return s.id == lineId; });
    if (line == ticket.services.end())
        throw std::logic_error("onDuplicateLine: no service line " + std::to_string(lineId) + " on ticket " +
                               std::to_string(run->ticketId));
    AddServiceOptions options;
    // Only the first assignment is carried over to the copy; an unassigned line is copied without
    // staff.
    options.staffId = line->assignments.empty() ? std::nullopt
                                                : std::optional<std::int64_t>(line->assignments.front().staffId);
    options.copyOfLineId = lineId;
    // The line's own customer only when that customer is a guest of this party ticket.
    std::optional<std::int64_t> owner;
    if (line->customer)
        for (const auto& g : ticket.ticket.partyGuests)
            if (g.customerId == line->customer->id)
                owner = g.customerId;
    try {
        // The copy is charged at the price before any redemption: a line reduced to 0.00 with a
        // preRedeemPrice of 45.00 is added at 45.00, since the package or certificate covered only
        // the original.
        auto adding = run->repository->addService(run->ticketId, owner, line->preRedeemPrice.value_or(line->price),
                                                  line->serviceId, line->serviceName, options);
        co_await std::move(adding);
    } catch (...) {
        report(*run, "checkout_duplicate_line_failed");
        throw CheckoutCallbackException(ticketEditErrorMessage(std::current_exception()));
    }
    auto again = rebuilt(run);
    co_return co_await std::move(again);
}

// Removes the lines one after another and stops at the first write that fails. Lines already
// removed stay removed, so a failure may leave the ticket partly changed, and the exception can
// carry the lines that remain.
QCoro::Task<CheckoutLines> removeLines(RunPtr run, std::vector<QString> keys) {
    auto step = privilegeStep(run);
    co_await std::move(step);
    std::size_t done = 0;
    std::exception_ptr failure;
    for (const QString& key : keys) {
        const QString kind = key.left(3);
        if (kind != QLatin1String("ts:") && kind != QLatin1String("tp:") && kind != QLatin1String("tg:") &&
            kind != QLatin1String("tk:"))
            throw std::logic_error("onRemoveLine: unsupported line key \"" + key.toStdString() + "\"");
        const std::int64_t lineId = ticketLineIdOfKey(key);
        try {
            if (kind == QLatin1String("ts:")) {
                // A line that carries a certificate is never held back for later.
                bool certificate = false;
                for (const auto& s : run->started.services)
                    certificate = certificate || (s.id == lineId && s.voucherId);
                auto removing = run->repository->removeService(run->ticketId, lineId, certificate);
                co_await std::move(removing);
            } else if (kind == QLatin1String("tp:")) {
                auto removing = run->repository->removeProduct(run->ticketId, lineId);
                co_await std::move(removing);
            } else if (kind == QLatin1String("tg:")) {
                auto removing = run->repository->removeGiftCardLine(run->ticketId, lineId);
                co_await std::move(removing);
            } else {
                auto removing = run->repository->removePackageLine(run->ticketId, lineId);
                co_await std::move(removing);
            }
        } catch (...) {
            // Kept for after the loop because C++ does not allow co_await inside a catch block,
            // and the recovery below has to read the ticket again.
            failure = std::current_exception();
            break;
        }
        ++done;
    }
    if (failure) {
        report(*run, "checkout_remove_line_failed");
        std::optional<CheckoutLines> now;
        // If the second of three removals fails, done is 1 and the lines checkout shows are out of
        // date, so the current ones go along with the error. With done at 0 this call has removed
        // nothing and no re-read is needed.
        if (done > 0 && shown(*run)) {
            try {
                auto reading = rebuilt(run);
                now = co_await std::move(reading);
            } catch (...) {
                // A failed re-read must not hide the removal error, so that error is thrown
                // without lines.
                now.reset();
            }
        }
        throw CheckoutCallbackException(ticketEditErrorMessage(failure), false, now);
    }
    auto reading = rebuilt(run);
    co_return co_await std::move(reading);
}

QCoro::Task<CheckoutLines> toggleRedemption(RunPtr run, QString key, std::optional<std::int64_t> packageId) {
    auto step = privilegeStep(run);
    co_await std::move(step);
    const std::int64_t lineId = ticketLineIdOfKey(key);
    bool holdsVoucher = false;
    for (const auto& s : run->started.services)
        holdsVoucher = holdsVoucher || (s.id == lineId && s.voucherId);
    try {
        // The empty fourth argument is where writeCertificate passes a code, and the last is the
        // flag it sets to take a certificate off.
        auto writing = run->repository->setLineRedemption(run->ticketId, lineId, packageId, std::nullopt, holdsVoucher);
        co_await std::move(writing);
    } catch (...) {
        qWarning() << "[TicketDetailPanel] checkout redemption toggle failed";
        report(*run, "checkout_redemption_toggle_failed", "warning");
        throw CheckoutCallbackException(ticketEditErrorMessage(std::current_exception()));
    }
    auto reading = rebuilt(run);
    co_return co_await std::move(reading);
}

// Rethrows the stored exception to learn its type. An ApiError without a reply leaves open whether
// the write happened, so staff are told to check the sale before taking payment; other failures
// fall through to the usual edit message.
QString certificateFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        if (!e.reply)
            return tr3("The Gift Certificate may not be saved: the main device didn't answer. Check the sale before "
                       "taking payment.",
                       "服務券可能未儲存：主機沒有回應。收款前請先確認此單。",
                       "服务券可能未保存：主机没有响应。收款前请先确认此单。");
    } catch (...) {
    }
    return ticketEditErrorMessage(failure);
}

// One certificate write, then the ticket read again: a write without a clear answer counts as done
// when the re-read shows it.
QCoro::Task<CheckoutLines> writeCertificate(RunPtr run, models::TicketWithDetails ticket,
                                            std::optional<TicketCertificate> certificate, QString code,
                                            std::int64_t lineId) {
    std::optional<std::string> token;
    // Certificate edits do not go through privilegeStep. Staff without the permission send the
    // token from freshRedeemToken along with the write, if the run provides one.
    if (!(run->can && run->can(Permission::editOrderItems)) && run->freshRedeemToken)
        token = run->freshRedeemToken();
    std::exception_ptr unclear;
    try {
        // The code and the removal flag exclude each other: redeeming sends the code with false,
        // removing sends no code with true.
        auto writing = run->repository->setLineRedemption(
            run->ticketId, lineId, std::nullopt, certificate ? std::optional<QString>(code) : std::nullopt,
            !certificate, token);
        co_await std::move(writing);
    } catch (const network::ApiError& e) {
        // A status from 1 to 499 is a clear refusal, so a 409 ends the edit here. A 503, a status
        // of 0 or no reply at all leaves the outcome open, and the re-read below has to settle it.
        if (e.reply && e.reply->status > 0 && e.reply->status < 500)
            throw CheckoutCallbackException(certificateFailure(std::current_exception()));
        unclear = std::current_exception();
    } catch (...) {
        unclear = std::current_exception();
    }
    if (unclear)
        report(*run, "checkout_certificate_write_failed", "warning");
    std::optional<models::TicketWithDetails> fresh;
    try {
        auto reading = run->repository->fetchTicket(run->ticketId);
        fresh = co_await std::move(reading);
    } catch (...) {
        // Only reported, because the write may well have succeeded; what a missing re-read means
        // is decided below together with unclear.
        report(*run, "checkout_certificate_reread_failed", "warning");
    }
    if (unclear) {
        // Neither the write nor the re-read gave an answer, and this is the one case where the
        // exception's second argument is true.
        if (!fresh)
            throw CheckoutCallbackException(certificateFailure(unclear), true);
        const auto line = std::find_if(fresh->services.begin(), fresh->services.end(),
                                       [&](const auto& s) { return s.id == lineId; });
        // An empty expected value stands for a removal, so one comparison serves both directions.
        // After a 503 while redeeming certificate 7, a line whose voucherId is 7 counts as
        // written, and any other value throws.
        const std::optional<std::int64_t> expected =
            certificate ? std::optional<std::int64_t>(certificate->id) : std::nullopt;
        if (line == fresh->services.end() || line->voucherId != expected)
            throw CheckoutCallbackException(certificateFailure(unclear), false);
    }
    // Reached only when the write was accepted or the re-read showed its effect, so other views
    // are refreshed for a real change.
    if (shown(*run) && run->invalidateAll)
        run->invalidateAll();
    if (fresh)
        co_return ticketCheckoutLines(*fresh);
    // Written, but not read again: the ticket it started from with the written line overlaid.
    CheckoutLines lines = ticketCheckoutLines(ticket);
    for (auto& s : lines.services)
        if (s.ticketLineId == std::optional<std::int64_t>(lineId)) {
            // Saves the price before a certificate sets it to zero: a line at 60.00 keeps 60.00 as
            // preRedeemPrice. On removal that saved price is put back, and a line that had none
            // simply keeps its current price.
            if (!s.preRedeemPrice)
                s.preRedeemPrice = s.price;
            s.voucherId = certificate ? std::optional<std::int64_t>(certificate->id) : std::nullopt;
            s.voucherCode = certificate ? std::optional<QString>(code) : std::nullopt;
            if (certificate)
                s.price = Money();
            else if (s.preRedeemPrice)
                s.price = *s.preRedeemPrice;
        }
    co_return lines;
}

QCoro::Task<CheckoutLines> redeemCertificate(RunPtr run, QString entered) {
    // Both sides of the comparisons below are brought to the canonical form, so the same serial
    // entered in another notation is still recognised.
    const QString code = utils::canonicalVoucherSerial(entered);
    auto reading = run->repository->fetchTicket(run->ticketId);
    const models::TicketWithDetails ticket = co_await std::move(reading);
    bool already = false;
    for (const auto& s : ticket.services)
        already = already || (s.voucherCode && utils::canonicalVoucherSerial(*s.voucherCode) == code);
    // The code is also compared with the ticket's own voucher lines, so a certificate listed on
    // this sale cannot pay for a service on it.
    for (const auto& v : ticket.vouchers)
        already = already || utils::canonicalVoucherSerial(v.code) == code;
    if (already)
        throw CheckoutCallbackException(tr3("Gift Certificate #", "服務券 #", "服务券 #") + code +
                                        tr3(" is already on this sale.", " 已在此單上。", " 已在此单上。"));
    std::optional<TicketCertificate> certificate;
    // Without a lookup callback certificate stays empty, and the code is turned down as not
    // redeemable.
    if (run->certificates) {
        auto looking = run->certificates(code);
        certificate = co_await std::move(looking);
    }
    if (!certificate)
        throw CheckoutCallbackException(tr3("Gift Certificate #", "服務券 #", "服务券 #") + code +
                                        tr3(" can't be redeemed.", " 無法核銷。", " 无法核销。"));
    // One certificate covers one line, the first of its service not yet redeemed. With two lines
    // of the same service and the first already covered, the second is taken.
    const auto line = std::find_if(ticket.services.begin(), ticket.services.end(), [&](const auto& s) {
        return s.serviceId == certificate->serviceId && !s.isRedeemed();
    });
    if (line == ticket.services.end())
        throw CheckoutCallbackException(
            tr3("This Gift Certificate's service isn't on this sale, or every line of it is already covered.",
                "此單沒有這張服務券適用的服務，或該服務都已折抵。", "此单没有这张服务券适用的服务，或该服务都已抵扣。"));
    auto writing = writeCertificate(run, ticket, certificate, code, line->id);
    co_return co_await std::move(writing);
}

QCoro::Task<CheckoutLines> removeCertificate(RunPtr run, QString key) {
    const std::int64_t lineId = ticketLineIdOfKey(key);
    auto reading = run->repository->fetchTicket(run->ticketId);
    const models::TicketWithDetails ticket = co_await std::move(reading);
    // The ticket read before the write is handed over as the base for the lines returned if the
    // later re-read fails.
    auto writing = writeCertificate(run, ticket, std::nullopt, QString(), lineId);
    co_return co_await std::move(writing);
}

// Links the customer first and then gathers what checkout shows about them. Failures are reported
// and come back as an empty result, so the caller has to check for one instead of catching an
// exception.
QCoro::Task<std::optional<checkout::CheckoutCustomerBundle>> attach(RunPtr run, models::CustomerDto customer) {
    try {
        auto linking = run->repository->relinkCustomer(run->ticketId, customer.id);
        co_await std::move(linking);
        qDebug().noquote() << "[TicketDetailPanel] customer_linked" << run->ticketId;
        checkout::CheckoutCustomerBundle bundle;
        bundle.id = customer.id;
        bundle.name = customer.name;
        bundle.initials = utils::initialsOf(customer.name);
        // Both lookups are optional; without them the bundle keeps its default packages and tier.
        if (run->packagesOf) {
            auto packages = run->packagesOf(customer.id);
            bundle.packages = co_await std::move(packages);
        }
        if (run->tierOf) {
            auto tier = run->tierOf(customer.id);
            bundle.tier = co_await std::move(tier);
        }
        if (shown(*run) && run->invalidateAll)
            run->invalidateAll();
        co_return bundle;
    } catch (...) {
        report(*run, "checkout_attach_customer_failed");
    }
    co_return std::nullopt;
}

QCoro::Task<bool> detach(RunPtr run) {
    try {
        // Relinking to an empty customer id is what takes the customer off the ticket.
        auto unlinking = run->repository->relinkCustomer(run->ticketId, std::nullopt);
        co_await std::move(unlinking);
    } catch (...) {
        report(*run, "checkout_detach_customer_failed");
        co_return false;
    }
    if (shown(*run) && run->invalidateAll)
        run->invalidateAll();
    co_return true;
}

QCoro::Task<bool> editNotes(RunPtr run, QString notes) {
    try {
        auto writing = run->repository->editNotes(run->ticketId, notes);
        co_await std::move(writing);
    } catch (...) {
        report(*run, "checkout_edit_notes_failed");
        co_return false;
    }
    if (run->invalidateAll)
        run->invalidateAll();
    co_return true;
}

} // namespace

// Each callback captures its own copy of the shared pointer, so the run lives as long as any
// callback or running edit. The edit functions take it by value, which puts a copy in the
// coroutine frame.
checkout::CheckoutLineEdits ticketCheckoutLineEdits(std::shared_ptr<TicketCheckoutRun> run) {
    checkout::CheckoutLineEdits e;
    e.rebuildLines = [run]() {
        // The run goes in as a parameter because this lambda is itself a coroutine; a capture
        // would be lost if the outer callback were destroyed during the wait.
        return [](std::decay_t<decltype(run)> run) -> QCoro::Task<std::optional<CheckoutLines>> {
            auto reading = rebuilt(run);
            CheckoutLines lines = co_await std::move(reading);
            co_return std::optional<CheckoutLines>(std::move(lines));
        }(run);
    };
    e.onSetLineQuantity = [run](QString key, int q) { return setQuantity(run, std::move(key), q); };
    e.onDuplicateLine = [run](QString key) { return duplicate(run, std::move(key)); };
    // A single removal is a list of one, so it shares the permission step and failure handling of
    // removeLines.
    e.onRemoveLine = [run](QString key) { return removeLines(run, std::vector<QString>(1, std::move(key))); };
    e.onRemoveLines = [run](std::vector<QString> keys) { return removeLines(run, std::move(keys)); };
    e.onToggleRedemption = [run](QString key, std::optional<std::int64_t> id) {
        return toggleRedemption(run, std::move(key), id);
    };
    e.onRedeemVoucher = [run](QString code) { return redeemCertificate(run, std::move(code)); };
    e.onRemoveVoucher = [run](QString key) { return removeCertificate(run, std::move(key)); };
    e.onAttachCustomer = [run](models::CustomerDto c) { return attach(run, std::move(c)); };
    e.onDetachCustomer = [run] { return detach(run); };
    e.onEditNotes = [run](QString notes) { return editNotes(run, std::move(notes)); };
    return e;
}

} // namespace glimmerpad::ticket
