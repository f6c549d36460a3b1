/*
 * Keeps the list of card operations held on this device and offers sending and clearing for its
 * rows. A reload gathers parked sales and refused writes, forgets those found settled, merges the
 * rest into ops_ and emits changed, from which the banner and rows are read again. A row number
 * from the view is an index into ops_, so send and clear copy the entry before they suspend and
 * finish with a reload. Reloads may overlap: generation_ lets the latest one win, and alive_ tells
 * a resumed reload whether the model still exists.
 */
#include "features/card_transactions/presentation/unrecorded_card_ops_model.h"

#include "core/observability/obs_logger.h"
#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "features/card_transactions/presentation/card_action_failure.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>
#include <QVariantMap>

#include <algorithm>

namespace glimmerpad::card_transactions {

QString unrecordedKindLabel(RefusedCardWriteKind kind) {
    switch (kind) {
    case RefusedCardWriteKind::sale:
        return tr3("SALE", "銷售", "销售");
    case RefusedCardWriteKind::voidSale:
        return tr3("VOID", "取消", "取消");
    case RefusedCardWriteKind::refund:
        return tr3("REFUND", "退款", "退款");
    case RefusedCardWriteKind::tipAdjust:
        return tr3("Adjust Tip", "調整小費", "调整小费");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a kind is added without a label.
    return {};
}

namespace {

// "sale", "voidSale", "refund" or "tipAdjust".
std::string kindName(RefusedCardWriteKind kind) {
    std::string name = sync::toString(kind);
    // Cuts a qualified name after its last dot: "Kind.refund" has the dot at index 4, so five
    // characters go and "refund" stays. A name without a dot is left as it is.
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(0, dot + 1);
    return name;
}

std::string reportStatusName(sync::UnbookedReportStatus status) {
    switch (status) {
    case sync::UnbookedReportStatus::done:
        return "done";
    case sync::UnbookedReportStatus::busy:
        return "busy";
    case sync::UnbookedReportStatus::unreachable:
        return "unreachable";
    case sync::UnbookedReportStatus::unsupported:
        return "unsupported";
    case sync::UnbookedReportStatus::refused:
        return "refused";
    }
    return {};
}

// An unknown amount becomes JSON null, which keeps the key in the breadcrumb and can't be mistaken
// for an amount of zero.
nlohmann::ordered_json amountJson(const UnrecordedCardOp& op) {
    return op.amountCents ? nlohmann::ordered_json(*op.amountCents) : nlohmann::ordered_json();
}

// Written for each send that returns a result, unsuccessful ones included, so it is the outcome
// field and not the operation name that tells how the send went.
void noteSentToQueue(obs::ObsLogger* logger, const UnrecordedCardOp& op, sync::UnbookedReportStatus status) {
    if (!logger)
        return;
    const std::string kind = kindName(op.kind);
    const std::string reference = op.reference();
    const std::string outcome = reportStatusName(status);
    logger->breadcrumb("terminal",
                       nlohmann::ordered_json{{"op", "unrecorded_card_sent_to_queue"},
                                              {"kind", kind},
                                              {"amountCents", amountJson(op)},
                                              {"merchantOrderNo", reference},
                                              {"outcome", outcome}},
                       "Unrecorded card " + kind + " " + reference + " sent to the owner queue: " + outcome);
}

void noteCleared(obs::ObsLogger* logger, const UnrecordedCardOp& op, std::int64_t manager) {
    if (!logger)
        return;
    const std::string kind = kindName(op.kind);
    const std::string reference = op.reference();
    logger->breadcrumb("terminal",
                       nlohmann::ordered_json{{"op", "unrecorded_card_cleared"},
                                              {"kind", kind},
                                              {"amountCents", amountJson(op)},
                                              {"merchantOrderNo", reference},
                                              {"managerStaffId", manager}},
                       "Unrecorded card " + kind + " " + reference + " cleared by manager " + std::to_string(manager));
}

} // namespace

// Building the list also changes what is stored: settled sales are unparked and booked refused
// writes are resolved. Doubt keeps an entry, as a lookup that fails never proves it settled.
// Parked sales go first because the refused writes are then checked against those that were kept.
// The ports are taken by value, so the callbacks stay valid across the awaits even if the caller
// is gone.
QCoro::Task<std::vector<UnrecordedCardOp>> buildUnrecordedCardOps(UnrecordedCardOpsPorts ports) {
    std::vector<sync::RefusedCardWrite> refused;
    // If the refused writes can't be read, the list is still built from the parked sales alone.
    if (ports.refusedWrites) {
        try {
            refused = co_await ports.refusedWrites();
        } catch (...) {
            qDebug() << "[unrecordedCardOps] refused rows unreadable:";
        }
    }
    std::vector<terminal::PendingSale> kept;
    // Iterates over its own copy, since unpark changes the store inside the loop.
    const std::vector<terminal::PendingSale> parked = ports.parked ? ports.parked->parked() : std::vector<terminal::PendingSale>{};
    for (const auto& sale : parked) {
        bool recorded = false;
        if (ports.saleRecorded)
            recorded = co_await ports.saleRecorded(sale);
        // Stays empty both when the queue doesn't know the sale and when the lookup throws. Either
        // way only the journal can then settle the sale.
        std::optional<UnbookedChargeState> state;
        if (ports.saleState) {
            try {
                state = co_await ports.saleState(sale.mon);
            } catch (...) {
                qDebug() << "[unrecordedCardOps] queue state unknown:";
            }
        }
        // An empty state equals neither value, so it counts as not closed. A sale that is refunded
        // but not in the journal is dropped with a note; one with no known state and no journal
        // row is kept.
        const bool closed = state == UnbookedChargeState::refunded || state == UnbookedChargeState::resolved;
        // A sale closed by the queue without a journal row would vanish from this device
        // unexplained, so it leaves a note. A recorded sale needs none, as the journal has it. The
        // terminal code has its own enumeration, hence the mapping.
        if (closed && !recorded)
            terminal::noteEarlierSaleDropped(ports.logger.get(), sale,
                                             state == UnbookedChargeState::refunded ? terminal::UnbookedChargeState::refunded
                                                                                    : terminal::UnbookedChargeState::resolved,
                                             "card_ops_list");
        // The store can't be null here: without one the list of parked sales is empty and the loop
        // body doesn't run.
        if (recorded || closed)
            ports.parked->unpark(sale.mon);
        else
            kept.push_back(sale);
    }
    std::vector<sync::RefusedCardWrite> open;
    for (const auto& write : refused) {
        const auto numbers = write.merchantOrderNos();
        // At first this only says that the write can be checked at all: a sale with a ticket, at
        // least one order number and a journal to ask. Voids, refunds and tip adjustments fail the
        // test and stay listed until a manager clears them.
        bool booked = write.kind() == RefusedCardWriteKind::sale && write.ticketId() && !numbers.empty() && ports.saleRecorded;
        // A number that is still parked was not found settled a moment ago, so the write stays
        // open without another lookup. With numbers A1 and A2 and A2 among the kept sales, booked
        // turns false.
        if (booked)
            for (const auto& n : numbers)
                if (std::any_of(kept.begin(), kept.end(), [&n](const terminal::PendingSale& s) { return s.mon == n; })) {
                    booked = false;
                    break;
                }
        // Each number has to be in the journal. If A1 is recorded and A2 is not, the whole write
        // stays open, and the first miss ends the lookups.
        if (booked)
            for (const auto& n : numbers) {
                // Only the order number and ticket are filled in; these are the two fields the
                // wired lookup reads.
                terminal::PendingSale probe;
                probe.mon = n;
                probe.ticketId = *write.ticketId();
                const bool recorded = co_await ports.saleRecorded(probe);
                if (!recorded) {
                    booked = false;
                    break;
                }
            }
        // No manager is named, because the write is forgotten for being recorded and not by
        // anyone's approval. Without a resolve callback it stays in the list.
        if (booked && ports.resolveRefused)
            co_await ports.resolveRefused(write.id, std::nullopt);
        else
            open.push_back(write);
    }
    std::vector<UnrecordedCardOp> ops = mergeUnrecordedCardOps(kept, open);
    // Unreadable entries come last, each with its raw text, which clearNow later hands back to the
    // store to say which one to remove.
    if (ports.parked)
        for (const auto& text : ports.parked->unreadableParked()) {
            UnrecordedCardOp op;
            op.unreadableEntry = text;
            ops.push_back(std::move(op));
        }
    co_return ops;
}

UnrecordedCardOpsModel::UnrecordedCardOpsModel(UnrecordedCardOpsPorts ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)) {
    // Subscribes before the first load, so a change arriving during that load starts another one.
    // Without a change source the list is refreshed only by reload, send and clear.
    if (ports_.changes)
        subscription_ = ports_.changes->onChanged([this] { reload(); });
    reload();
}

// Running coroutines hold their own reference to the flag, so they can still read it after the
// model is destroyed.
UnrecordedCardOpsModel::~UnrecordedCardOpsModel() { *alive_ = false; }

void UnrecordedCardOpsModel::reload() { utils::detach(reloadNow(), uncaughtCardActionFailure(ports_.report)); }

QCoro::Task<> UnrecordedCardOpsModel::reloadNow() {
    const auto alive = alive_;
    // Numbers this run so that a slower, older one can't overwrite newer results. If run 1 is
    // still waiting when run 2 starts, generation_ is 2 and run 1 drops its list when it resumes.
    const quint64 generation = ++generation_;
    std::vector<UnrecordedCardOp> ops = co_await buildUnrecordedCardOps(ports_);
    // The flag must be tested first, since generation_ belongs to the model and can't be read once
    // that is gone.
    if (!*alive || generation != generation_)
        co_return;
    // The first assignment also moves ops_ from "not loaded" to a list, possibly an empty one. If
    // building throws, the earlier list stays.
    ops_ = std::move(ops);
    emit changed();
}

// False before the first load. A loaded but empty list gives true, which has no effect on the
// banner because that is hidden then.
bool UnrecordedCardOpsModel::allReported() const {
    return ops_ && std::all_of(ops_->begin(), ops_->end(), [](const UnrecordedCardOp& o) { return o.reported; });
}

QString UnrecordedCardOpsModel::bannerText() const {
    if (!bannerShown())
        return {};
    // bannerShown has established that ops_ holds at least one entry. Unreported entries take
    // precedence: with three entries of which one is unreported, the text speaks of one payment
    // and leaves out the other two.
    const auto notReported = std::count_if(ops_->begin(), ops_->end(), [](const UnrecordedCardOp& o) { return !o.reported; });
    if (notReported > 0) {
        const QString n = QString::number(notReported);
        return tr3(notReported == 1 ? QStringLiteral("1 card payment went through on the terminal but is not recorded.")
                                    : n + QStringLiteral(" card payments went through on the terminal but are not recorded."),
                   "有 " + n + " 筆刷卡已在刷卡機上成功，但沒有記錄。", "有 " + n + " 笔刷卡已在刷卡机上成功，但没有记录。");
    }
    // Reached only when each entry is reported, so the full size is the count to show.
    const QString n = QString::number(ops_->size());
    return tr3(ops_->size() == 1 ? QStringLiteral("1 card payment is in the owner queue and still held on this device.")
                                 : n + QStringLiteral(" card payments are in the owner queue and still held on this device."),
               "有 " + n + " 筆刷卡已在店主佇列，仍保留在這台裝置。", "有 " + n + " 笔刷卡已在店主队列，仍保留在这台设备。");
}

// Keeps the order of ops_ and skips nothing, so a row's position is the index that send and clear
// expect. Before the first load the result is empty.
QVariantList UnrecordedCardOpsModel::rows() const {
    QVariantList out;
    if (!ops_)
        return out;
    for (const auto& op : *ops_) {
        QVariantMap row;
        const QString reference = QString::fromStdString(op.reference());
        row[QStringLiteral("reference")] = reference;
        row[QStringLiteral("sendable")] = op.canSendToOwnerQueue();
        // Nothing but the raw text is known here, so the heading is fixed and the status empty.
        // The row still has the same four keys as the others.
        if (op.unreadableEntry) {
            row[QStringLiteral("heading")] = tr3("A saved record on this device cannot be read. A manager can clear it.",
                                                 "這台裝置上有一筆紀錄無法讀取，經理可以清除。",
                                                 "这台设备上有一笔记录无法读取，经理可以清除。");
            row[QStringLiteral("status")] = QString();
            out.push_back(row);
            continue;
        }
        // A ticket id of zero or below is shown as a dash, like a missing one. For the amount only
        // a missing value gives a dash; zero is formatted as an amount.
        const QString ticket = op.ticketId && *op.ticketId > 0 ? QString::number(*op.ticketId) : QStringLiteral("—");
        const QString amount = op.amountCents ? utils::formatCents(*op.amountCents) : QStringLiteral("—");
        // In English, a void on ticket 42 with neither amount nor order number reads "VOID ·
        // Ticket #42 · — · ref —".
        row[QStringLiteral("heading")] = unrecordedKindLabel(op.kind) + tr3(" · Ticket #", " · 工單 #", " · 工单 #") +
                                         ticket + QStringLiteral(" · ") + amount + tr3(" · ref ", " · 單號 ", " · 单号 ") +
                                         (op.merchantOrderNos.empty() ? QStringLiteral("—") : reference);
        // The order of the tests decides: being in the owner queue outranks any refusal, the
        // restore refusal has to come before the general one, and "unconfirmed" is considered only
        // when there is no refusal.
        QString status;
        if (op.reported)
            status = tr3("In the owner queue on the main device. Kept here until the main device records it; a manager "
                         "can clear it once it has been dealt with.",
                         "已在主機的店主佇列。主機記帳前會保留在這裡；處理完後經理可以清除。",
                         "已在主机的店主队列。主机记账前会保留在这里；处理完后经理可以清除。");
        else if (op.refusal == "operation_applied_before_restore")
            status = tr3("The main device was restored after this ran, so it may no longer have it. Check it against the "
                         "terminal or merchant portal.",
                         "主機在這筆之後做過還原，可能已經沒有這筆記錄。請對照刷卡機或商戶後台核對。",
                         "主机在这笔之后做过还原，可能已经没有这笔记录。请对照刷卡机或商户后台核对。");
        else if (!op.refusal && op.unconfirmed)
            status = tr3("The terminal never confirmed it: it may or may not have gone through.",
                         "刷卡機沒有確認結果：可能扣款成功，也可能沒有。", "刷卡机没有确认结果：可能扣款成功，也可能没有。");
        else if (!op.refusal)
            status = tr3("The main device has not recorded it.", "主機沒有記錄。", "主机没有记录。");
        else {
            const QString code = QString::fromStdString(*op.refusal);
            status = tr3("The main device refused to record it (" + code + ").", "主機拒絕記錄（" + code + "）。",
                         "主机拒绝记录（" + code + "）。");
        }
        row[QStringLiteral("status")] = status;
        out.push_back(row);
    }
    return out;
}

// Detached forms for QML, which can't await them; exceptions go to the handler built from the
// report port. Code that needs the end of the action awaits sendNow or clearNow instead.
void UnrecordedCardOpsModel::send(int row) { utils::detach(sendNow(row), uncaughtCardActionFailure(ports_.report)); }
void UnrecordedCardOpsModel::clear(int row) { utils::detach(clearNow(row), uncaughtCardActionFailure(ports_.report)); }

QCoro::Task<> UnrecordedCardOpsModel::sendNow(int row) {
    // The row comes from the view and may be out of date, so it is checked against the present
    // list: with three entries, 3 and -1 both end here.
    if (!ops_ || row < 0 || row >= int(ops_->size()) || !ports_.sendParked || !ports_.parked)
        co_return;
    const auto alive = alive_;
    // A copy, because a reload during the wait replaces ops_ and would leave a reference dangling.
    const UnrecordedCardOp op = (*ops_)[std::size_t(row)];
    std::vector<terminal::PendingSale> sales;
    // Takes the sales from the store as it is now, not as it was when the list was built, and
    // leaves out those already reported so they aren't sent twice.
    for (const auto& s : ports_.parked->parked())
        if (!s.reportedAt &&
            std::find(op.merchantOrderNos.begin(), op.merchantOrderNos.end(), s.mon) != op.merchantOrderNos.end())
            sales.push_back(s);
    const sync::UnbookedReportResult result = co_await ports_.sendParked(std::move(sales));
    noteSentToQueue(ports_.logger.get(), op, result.status);
    if (!*alive)
        co_return;
    // Rebuilds the list before any message is shown. The model may go away during this wait as
    // well, hence the second test of the flag.
    co_await reloadNow();
    if (!*alive)
        co_return;
    // One sale sent is enough for success, even if others of the same entry were held back: sent 1
    // with otherStore 1 shows the success message.
    if (result.sent >= 1) {
        if (ports_.successToast)
            ports_.successToast(tr3("Sent to the owner's queue on the main device.", "已送到主機的店主佇列。",
                                    "已送到主机的店主队列。"));
        co_return;
    }
    // The first matching reason is the one shown, so a store mismatch is named ahead of a general
    // refusal: otherStore 1 with status refused gives the text about the other store.
    QString text;
    if (result.status == sync::UnbookedReportStatus::unsupported)
        text = tr3("The main device needs an update before it can take this. Nothing was sent.",
                   "主機需要更新才能接收，沒有送出。", "主机需要更新才能接收，没有送出。");
    else if (result.otherStore >= 1)
        text = tr3("This charge was taken under another store, so it was not sent.", "這筆刷卡屬於另一家店，沒有送出。",
                   "这笔刷卡属于另一家店，没有送出。");
    else if (result.noStore >= 1)
        text = tr3("This device cannot tell which store this charge was taken in, so it was not sent. Check it on the "
                   "terminal or merchant portal.",
                   "這台裝置無法判斷這筆刷卡屬於哪家店，沒有送出。請對照刷卡機或商戶後台核對。",
                   "这台设备无法判断这笔刷卡属于哪家店，没有送出。请对照刷卡机或商户后台核对。");
    else if (result.status == sync::UnbookedReportStatus::refused) {
        const QString code = result.firstRefusal ? QString::fromStdString(*result.firstRefusal) : QStringLiteral("—");
        text = tr3("The main device did not accept it (" + code + ").", "主機沒有接受（" + code + "）。",
                   "主机没有接受（" + code + "）。");
    } else
        text = tr3("Could not reach the main device. Nothing was sent; try again.", "無法連到主機，沒有送出，請再試一次。",
                   "无法连到主机，没有送出，请再试一次。");
    if (ports_.errorToast)
        ports_.errorToast(text);
}

QCoro::Task<> UnrecordedCardOpsModel::clearNow(int row) {
    if (!ops_ || row < 0 || row >= int(ops_->size()) || !ports_.manager)
        co_return;
    const auto alive = alive_;
    // Copied before the manager is asked, so the entry cleared is the one that was chosen, even if
    // the list is reloaded while the prompt is open.
    const UnrecordedCardOp op = (*ops_)[std::size_t(row)];
    const std::optional<std::int64_t> manager = co_await ports_.manager();
    // Nothing has been removed up to here, so a declined approval leaves the entry untouched.
    if (!manager || !*alive)
        co_return;
    // Read once, so all records removed for this entry carry the same time.
    const QDateTime now = ports_.clock ? ports_.clock() : QDateTime::currentDateTime();
    if (op.unreadableEntry && ports_.parked)
        ports_.parked->clearUnreadableParked(*op.unreadableEntry, now, *manager);
    if (op.kind == RefusedCardWriteKind::sale && ports_.parked)
        for (const auto& n : op.merchantOrderNos) {
            ports_.parked->clearParked(n, now, *manager);
            // Besides the parked sales, the store holds a single pending marker. It is cleared
            // only if it is a sale with this same number; while A1 is being cleared, a marker for
            // A2 or for another kind of operation remains.
            if (const auto marker = ports_.parked->read(); marker && marker->kind == terminal::kPendingKindSale && marker->mon == n)
                ports_.parked->clear();
        }
    // An entry may stand for several refused writes; each is resolved under the approving
    // manager's id, unlike the automatic resolving during a reload.
    for (std::int64_t id : op.refusedRowIds)
        if (ports_.resolveRefused)
            co_await ports_.resolveRefused(id, *manager);
    // Comes after the removals, so if resolving a row throws, no breadcrumb claims that the entry
    // was cleared.
    noteCleared(ports_.logger.get(), op, *manager);
    if (!*alive)
        co_return;
    co_await reloadNow();
    if (*alive && ports_.successToast)
        ports_.successToast(tr3("Cleared from this device.", "已從這台裝置清除。", "已从这台设备清除。"));
}

} // namespace glimmerpad::card_transactions
