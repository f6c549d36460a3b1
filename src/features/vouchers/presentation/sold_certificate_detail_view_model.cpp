/*
 * Loads one sold certificate and works out what may be done with it. Each change of the detail
 * query copies the load error and starts a read of the sale ticket and then of its card reversal
 * block, and actions() combines these with this device's pending refund records. Display values
 * are computed when read, so emitting changed is enough to update the page. Refund and void both
 * go through runAction, which lets one run at a time and reloads everything afterwards. The
 * coroutines hold a copy of alive_ and check it after waiting, before they touch the object again.
 */
#include "features/vouchers/presentation/sold_certificate_detail_view_model.h"

#include "core/models/data_domain.h"
#include "core/network/http/api_error.h"
#include "core/utils/date_time_text.h"
#include "core/utils/detach.h"
#include "features/ticket/presentation/paid_void_gate.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/vouchers/data/voucher_columns.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <algorithm>

namespace glimmerpad::vouchers {

namespace {

// A 404 has two meanings here: with the code voucher_not_found the certificate does not exist,
// while without it the main register is taken to be too old to offer details.
QString detailLoadError(const std::exception_ptr& failure) {
    if (network::replyStatus(failure) == 404) {
        if (network::replyCode(failure) == "voucher_not_found")
            return tr3("This Gift Certificate was not found.", "找不到這張服務券。", "找不到这张服务券。");
        return tr3("Update the main register to see Gift Certificate details.", "請更新主機版本以查看服務券詳情。",
                   "请更新主机版本以查看服务券详情。");
    }
    return tr3("Couldn't load this Gift Certificate.", "無法載入這張服務券。", "无法载入这张服务券。");
}

// Hands the error text over through a shared string, because the query's changed handler reads it
// once the load ends. Success clears the old text; failure writes the new one and rethrows, so
// that the query still counts as failed.
QCoro::Task<VoucherDetailDto> readDetail(std::shared_ptr<VoucherRepository> repository, std::int64_t id,
                                         std::shared_ptr<QString> error) {
    try {
        auto reading = repository->detail(id);
        VoucherDetailDto detail = co_await std::move(reading);
        error->clear();
        co_return detail;
    } catch (...) {
        *error = detailLoadError(std::current_exception());
        throw;
    }
}

QString historyTypeLabel(const QString& type) {
    if (type == QLatin1String("sale"))
        return tr3("Sold", "售出", "售出");
    if (type == QLatin1String("redeem"))
        return tr3("Redeemed", "核銷", "核销");
    if (type == QLatin1String("redeem_reversal"))
        return tr3("Redemption reversed", "撤銷核銷", "撤销核销");
    if (type == QLatin1String("void"))
        return tr3("Sale voided", "銷售作廢", "销售作废");
    if (type == QLatin1String("refund"))
        return tr3("Refunded", "退款", "退款");
    // An unknown type is shown as it came, so the history entry is not lost.
    return type;
}

QVariantMap fieldLine(const QString& key, const QString& label, const QString& value) {
    QVariantMap m;
    m.insert(QStringLiteral("key"), key);
    m.insert(QStringLiteral("label"), label);
    m.insert(QStringLiteral("value"), value.isEmpty() ? QStringLiteral("—") : value);
    return m;
}

const char* columnKey(VoucherCol c) {
    switch (c) {
    case VoucherCol::serial: return "serial";
    case VoucherCol::service: return "service";
    case VoucherCol::price: return "price";
    case VoucherCol::tax: return "tax";
    case VoucherCol::sold: return "sold";
    case VoucherCol::presentedBy: return "presentedBy";
    case VoucherCol::recipient: return "recipient";
    case VoucherCol::status: return "status";
    case VoucherCol::redeemedBy: return "redeemedBy";
    case VoucherCol::redeemedOn: return "redeemedOn";
    case VoucherCol::ticket: return "ticket";
    case VoucherCol::saleTicket: return "saleTicket";
    case VoucherCol::soldBy: return "soldBy";
    }
    // Reached only for a value without a case above; a new column needs its own key there.
    return "";
}

} // namespace

SoldCertificateDetailViewModel::SoldCertificateDetailViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)),
      detail_(new QueryOf<VoucherDetailDto>(QStringLiteral("soldCertificateDetail"), this)) {
    // The fetch captures this string, the repository and the id instead of the view model, so a
    // load still running after destruction has nothing of the object to touch.
    auto error = std::make_shared<QString>();
    std::shared_ptr<VoucherRepository> repository = deps_.repository;
    const std::int64_t id = deps_.certificateId;
    detail_->setFetch([repository, id, error]() { return readDetail(repository, id, error); });
    detail_->watch(deps_.services, data::DataDomainSet{data::DataDomain::vouchers, data::DataDomain::tickets});
    connect(detail_, &Query::changed, this, [this, error] {
        loadError_ = *error;
        if (detail_->failed())
            qDebug().noquote() << "[SoldCertificateDetailScreen] load failed:" << loadError_;
        // The ticket id comes with the certificate, so the sale can only be read once the detail
        // is there.
        if (const auto& value = detail_->value())
            loadSale(value->voucher.ticketId);
        emit changed();
    });
    if (deps_.onPendingChanged)
        deps_.onPendingChanged(this, [this] { emit changed(); });
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
    // Comes last, so that the fetch is set and the handler connected before the first load starts.
    detail_->reload();
}

// Running coroutines share this flag and can still read it after the object is gone; they then
// stop before using any member.
SoldCertificateDetailViewModel::~SoldCertificateDetailViewModel() { *alive_ = false; }

// A failure wins over a value that is still held, so the page shows the error and not the earlier
// data.
QString SoldCertificateDetailViewModel::pageState() const {
    if (detail_->value() && !detail_->failed())
        return QStringLiteral("data");
    return detail_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
}

QVariantMap SoldCertificateDetailViewModel::header() const {
    QVariantMap h;
    if (!detail_->value())
        return h;
    const VoucherDto& v = detail_->value()->voucher;
    h.insert(QStringLiteral("serial"), v.code);
    h.insert(QStringLiteral("name"), v.name);
    h.insert(QStringLiteral("status"), v.status);
    h.insert(QStringLiteral("refunded"), v.refunded);
    h.insert(QStringLiteral("statusLabel"), voucherStatusLabel(activeLanguage(), v.status, v.refunded));
    return h;
}

QVariantList SoldCertificateDetailViewModel::fields() const {
    QVariantList out;
    if (!detail_->value())
        return out;
    const AppLanguage l = activeLanguage();
    const VoucherDto& v = detail_->value()->voucher;
    const QStringList headers = voucherListHeaders(l);
    const QStringList cells = voucherListCells(l, v);
    // Headers and cells are indexed by the enum's number, so the order of VoucherCol has to match
    // the lists built by voucherListHeaders and voucherListCells.
    const auto line = [&](VoucherCol c, std::optional<QString> label = std::nullopt) {
        out << fieldLine(QString::fromLatin1(columnKey(c)), label.value_or(headers[int(c)]), cells[int(c)]);
    };
    for (const VoucherCol c : {VoucherCol::price, VoucherCol::tax, VoucherCol::sold, VoucherCol::soldBy,
                               VoucherCol::presentedBy, VoucherCol::recipient, VoucherCol::saleTicket})
        line(c);
    // The ticket column serves two cases: for a redeemed certificate it gets its own label, and
    // for one staged on a ticket it keeps the column's header. Otherwise it is left out.
    if (v.isRedeemed()) {
        line(VoucherCol::ticket, tr3("Redeemed on ticket", "核銷單號", "核销单号"));
        line(VoucherCol::redeemedBy);
        line(VoucherCol::redeemedOn);
    } else if (v.stagedOnTicketNumber) {
        line(VoucherCol::ticket);
    }
    return out;
}

QVariantList SoldCertificateDetailViewModel::history() const {
    QVariantList out;
    if (!detail_->value())
        return out;
    for (const VoucherHistoryDto& h : detail_->value()->history) {
        QStringList parts;
        // The time is converted to the device's zone and written in English whatever the app
        // language: 14:05 local time reads 2:05 PM.
        parts << QLocale(QLocale::English).toString(h.createdAt.toLocalTime(), QStringLiteral("MM/dd/yyyy h:mm AP"));
        if (h.staffName && !h.staffName->isEmpty())
            parts << *h.staffName;
        if (h.orderNumber)
            parts << QStringLiteral("#") + QString::number(*h.orderNumber);
        QVariantMap m;
        m.insert(QStringLiteral("title"), historyTypeLabel(h.type));
        m.insert(QStringLiteral("line"), parts.join(QStringLiteral(" · ")));
        out << m;
    }
    return out;
}

// Decides for both buttons whether they are shown, whether they are enabled and which notes
// explain them. Until the detail has loaded the map is empty, without even the shown flags.
QVariantMap SoldCertificateDetailViewModel::actions() const {
    QVariantMap a;
    if (!detail_->value())
        return a;
    const VoucherDto& v = detail_->value()->voucher;
    bool pendingHere = false;
    for (const std::int64_t id : deps_.records->storedIds(card_transactions::CardRefundKind::certificate))
        pendingHere = pendingHere || id == v.id;
    const bool unreachable = deps_.primaryUnreachable && deps_.primaryUnreachable();
    // A pending record keeps the refund button visible after the certificate has stopped being
    // unused, since that button is also the way to record the refund.
    const bool refundShown = v.isUnused() || pendingHere;
    // Void without a refund means the sale itself was already voided, so the void action is not
    // offered again.
    const bool plainlyVoid = v.isVoid() && !v.refunded;
    // While the sale is unread the void button is shown but disabled. Once read, the sale must be
    // paid and hold at least one voucher for the button to stay.
    const bool voidShown = bool(deps_.voidSale) && !plainlyVoid &&
                           (!sale_ || (sale_->isPaid() && !sale_->vouchers.empty()));
    const bool blockKnown = blockRead_;
    const std::optional<QString> localNote =
        block_.state ? cardReversalLocalPendingNote(block_.state) : std::optional<QString>();
    // A refund pending on this device is exempt from the block, because a hold on the sale must
    // not stop that refund from being recorded.
    const bool refundBlocked = !pendingHere && blockKnown && cardReversalBlocked(block_);
    const bool refundNotes = refundShown && !pendingHere && !unreachable;
    bool voidMayRun = false;
    std::optional<QString> voidReason;
    // The gate needs both the sale and its block. Until both are in, voidMayRun stays false and
    // the gate gives no reason.
    if (sale_ && blockKnown) {
        const ticket::VoidGate gate = ticket::paidVoidGate(*sale_, unreachable, block_, true);
        voidMayRun = gate.enabled;
        voidReason = gate.note;
    }
    // Covers the case where the gate gave no note, for instance because the sale could not be read
    // while the main device is unreachable.
    if (voidShown && !voidReason && unreachable)
        voidReason = tr3("The main device can't be reached, so a Gift Certificate sale can't be voided right now.",
                         "目前連不上主機，含服務券的單暫時無法作廢。", "目前连不上主机，含服务券的单暂时无法作废。");
    const bool held = blockKnown && cardReversalHeld(block_);

    QStringList refundLines;
    if (refundShown) {
        if (unreachable)
            refundLines << tr3("Refunding a Gift Certificate needs the main device. Reconnect to refund.",
                               "退服務券需要連上主機。請重新連線後再退款。", "退服务券需要连上主机。请重新连接后再退款。");
        if (pendingHere && !busy_) {
            // The record's id is listed but its content cannot be read, so the text warns against
            // a second refund instead of asking for the button to be pressed.
            if (!deps_.records->peek(card_transactions::CardRefundKind::certificate, v.id))
                refundLines << tr3("A card refund record for this certificate on this device could not be read. Do not "
                                   "refund this certificate again. Contact a manager.",
                                   "這台裝置上這張服務券的刷卡退款紀錄讀不出來。請不要再退這張服務券，聯絡管理者。",
                                   "这台设备上这张服务券的刷卡退款纪录读不出来。请不要再退这张服务券，联系管理者。");
            else
                refundLines << tr3("A card refund for this certificate was started on this device and is not recorded "
                                   "yet. Press the button to record it.",
                                   "這張服務券在這台裝置上有一筆刷卡退款還沒記帳。請按按鈕補記。",
                                   "这张服务券在这台设备上有一笔刷卡退款还没记账。请按按钮补记。");
        }
        if (refundNotes && !busy_) {
            if (localNote)
                refundLines << *localNote;
            else if (held)
                refundLines << tr3("A card refund of this sale is under way or can't be checked now. Refund stays off "
                                   "until it is settled.",
                                   "這筆銷售有刷卡退款正在進行或暫時無法確認，完成前無法退款。",
                                   "这笔销售有刷卡退款正在进行或暂时无法确认，完成前无法退款。");
        }
    }
    QStringList voidLines;
    if (voidShown && !busy_) {
        // Leaves the reason out when the refund notes already show the very same text, so the page
        // does not say it twice.
        if (voidReason && !(refundNotes && localNote && *voidReason == *localNote))
            voidLines << *voidReason;
        if (block_.state && block_.state->refundPayoutPending) {
            const QString number = sale_ && sale_->ticket.orderNumber ? QString::number(*sale_->ticket.orderNumber)
                                                                       : QString::number(v.ticketId);
            voidLines << tr3("Finish it on ticket #" + number + ".", "請到工單 #" + number + " 完成它。",
                             "请到工单 #" + number + " 完成它。");
        }
        // Only needed when the refund side shows no notes, as the hold is otherwise explained
        // there.
        if (!refundNotes && !localNote && held)
            voidLines << tr3("A card refund of this sale is under way or can't be checked now.",
                             "這筆銷售有刷卡退款正在進行或暫時無法確認。", "这笔销售有刷卡退款正在进行或暂时无法确认。");
    }
    a.insert(QStringLiteral("refundShown"), refundShown);
    // Shown without being unused, the certificate can only be here through a pending record, hence
    // the other label.
    a.insert(QStringLiteral("refundLabel"), v.isUnused() ? tr3("Refund certificate", "退服務券", "退服务券")
                                                         : tr3("Unrecorded card refund", "未記帳的刷卡退款", "未记账的刷卡退款"));
    a.insert(QStringLiteral("refundEnabled"), refundShown && !unreachable && !refundBlocked && !busy_ && bool(deps_.refund));
    a.insert(QStringLiteral("refundNotes"), refundLines);
    a.insert(QStringLiteral("voidShown"), voidShown);
    a.insert(QStringLiteral("voidEnabled"), voidShown && !busy_ && voidMayRun);
    a.insert(QStringLiteral("voidNotes"), voidLines);
    return a;
}

void SoldCertificateDetailViewModel::retry() { detail_->reload(); }

// Forgets the sale and its block before reloading, so the void button stays disabled until both
// have been read again. Clearing only the detail would leave actions() judging by the old sale.
void SoldCertificateDetailViewModel::refresh() {
    sale_.reset();
    blockRead_ = false;
    block_ = CardReversalBlockValue{};
    saleRequested_.reset();
    detail_->reload();
    emit changed();
}

void SoldCertificateDetailViewModel::loadSale(std::int64_t ticketId) {
    // Query changes can come repeatedly for the same ticket, and a sale in hand is not read again.
    // After a failed read sale_ is empty, so the next change tries once more.
    if (saleRequested_ == ticketId && sale_)
        return;
    saleRequested_ = ticketId;
    utils::detach(readSale(ticketId), {});
}

// Reads the sale first and the block second, each with its own catch, so a failed sale read still
// lets the block be read.
QCoro::Task<> SoldCertificateDetailViewModel::readSale(std::int64_t ticketId) {
    const std::shared_ptr<bool> alive = alive_;
    std::optional<models::TicketWithDetails> sale;
    try {
        if (deps_.fetchTicket) {
            auto reading = deps_.fetchTicket(ticketId);
            sale = co_await std::move(reading);
        }
    } catch (...) {
        qDebug().noquote() << "[SoldCertificateDetailScreen] sale ticket load failed";
    }
    if (!*alive)
        co_return;
    // Set before the block is known; blockRead_ is what tells actions() that the pair is complete.
    sale_ = sale;
    CardReversalBlockValue block;
    try {
        if (deps_.blockState) {
            auto blocking = deps_.blockState(ticketId);
            block.state = co_await std::move(blocking);
        }
    } catch (...) {
        // Keeps a block that could not be determined distinct from a sale without one.
        block.failed = true;
    }
    if (!*alive)
        co_return;
    block_ = block;
    blockRead_ = true;
    emit changed();
}

void SoldCertificateDetailViewModel::refund() {
    if (!detail_->value() || !deps_.refund)
        return;
    // Copied, since a reload may replace the query's value while the refund is still running.
    const VoucherDto v = detail_->value()->voucher;
    auto action = deps_.refund;
    utils::detach(runAction([action, v]() { return action(v.code, v.ticketId, v.id); }), {});
}

void SoldCertificateDetailViewModel::setCheckingSale(bool checking) {
    if (checkingSale_ == checking)
        return;
    checkingSale_ = checking;
    emit changed();
}

void SoldCertificateDetailViewModel::voidSale() {
    if (!detail_->value() || !deps_.voidSale)
        return;
    const std::int64_t ticketId = detail_->value()->voucher.ticketId;
    auto action = deps_.voidSale;
    utils::detach(runAction([action, ticketId]() { return action(ticketId); }), {});
}

// There is no suspension between the busy check and setting the flag, so a second press returns at
// once and does nothing. The failure is held back until busy_ is cleared and the reload has begun,
// and only then rethrown; if the object is gone by then, it is dropped.
QCoro::Task<> SoldCertificateDetailViewModel::runAction(std::function<QCoro::Task<>()> action) {
    if (busy_)
        co_return;
    busy_ = true;
    emit changed();
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        auto running = action();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    busy_ = false;
    refresh();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace glimmerpad::vouchers
