/*
 * Holds the one ticket shown in the detail panel, turns it into the maps and lists the view
 * displays, and runs the edits made from it. show and reload raise generation_ and start load,
 * which stores the ticket and then starts the reads of the card reversal hold, the history and the
 * customers' packages. An edit usually gets an approval token first, goes out through edit, and
 * ends in invalidateAll, which reads the ticket again instead of patching it. After a wait the
 * code tests the shared alive flag, then the generation or the shown ticket, because either may
 * have changed. The outside abilities come in through ports_, and setPorts should run before the
 * first ticket is shown.
 */
#include "features/ticket/presentation/ticket_detail_view_model.h"

#include "core/models/ticket_queries.h"
#include "core/utils/date_time_text.h"

#include "core/utils/detach.h"
#include "core/utils/refusal_words.h"
#include "features/ticket/presentation/tip_resplit_view_model.h"

#include "core/models/payment_method_label.h"
#include "core/models/ticket_staff_names.h"
#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "core/printing/receipt_service.h"
#include "core/utils/money_format.h"
#include "features/checkout/data/egift_messages.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/ticket/data/ticket_picker_source.h"
#include "features/ticket/data/ticket_read_retry.h"
#include "features/ticket/presentation/add_service_dialog_view_model.h"
#include "features/ticket/presentation/reversal_card_step.h"
#include "features/ticket/presentation/ticket_audit_timeline.h"
#include "features/ticket/presentation/ticket_egift_section.h"
#include "features/ticket/presentation/ticket_line_sections.h"
#include "features/ticket/presentation/ticket_screen_logic.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QDebug>
#include <algorithm>
#include <QLocale>

namespace glimmerpad::ticket {

namespace {

QString money(Money m) {
    return utils::formatMoney(m.dollars());
}

QString notAvailable() {
    return tr3("This isn't available on this device yet.", "此裝置尚未提供這項功能。", "此设备尚未提供这项功能。");
}

// Status and refusal code of a failed request; never its headers or body.
void describeFailure(const std::exception_ptr& error, nlohmann::ordered_json& context, std::string& kind) {
    // The kind stays "unknown" for something thrown that is not a std::exception. The exception is
    // thrown again to sort it by type, and the specific handlers stand before std::exception
    // because the first match wins.
    kind = "unknown";
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        kind = network::apiErrorKindName(e.kind);
        // A failure without a reply, such as a lost connection, leaves the status key out.
        // reportFailure reads a missing status as 0 and so files it as an error.
        if (e.reply)
            context["status"] = e.reply->status;
        const std::string code = e.errorCode();
        if (!code.empty())
            context["code"] = code;
    } catch (const models::JsonDecodeError&) {
        kind = "decode";
    } catch (const std::exception&) {
        kind = "exception";
    } catch (...) {
    }
}

// Fits addService, which returns the id of the new line, to the write functions that edit takes,
// which return nothing. The task is a parameter by value so that it lives in this coroutine until
// it has finished; its exception passes through to edit.
QCoro::Task<> discardLineId(QCoro::Task<std::optional<std::int64_t>> added) {
    co_await std::move(added);
}

// A price of zero cents is what marks an open-priced line as not priced yet; once it is set to
// 25.00 the test is false. Redeemed lines are excluded since their price is not asked from anyone.
// The price text of a line and the gate in runCheckout both rest on this.
bool isOpenPriced(const models::TicketServiceDto& s) {
    return s.priceType == QLatin1String("open") && !s.isRedeemed() && s.price.cents() == 0;
}


// A return that failed at the reversal limit gets the explanation of that limit first, then a
// blank line, then the question itself.
QString payOutMessage(const QString& amount, const QString& label, bool reversalLimit) {
    const QString message = tr3("%1 leaves the cash drawer now, instead of going back to %2. This can be done only once.",
                                "%1 會從現金抽屜付出，不再退回 %2。只能處理一次。", "%1 会从现金抽屉付出，不再退回 %2。只能处理一次。")
                                .arg(amount, label);
    return reversalLimit ? egiftReversalLimitNote() + QStringLiteral("\n\n") + message : message;
}

QString payOutTitle(const QString& amount) {
    return tr3("Pay out %1 in cash?", "要付現金 %1 嗎？", "要付现金 %1 吗？").arg(amount);
}

QString paidOutText(const QString& amount) {
    return tr3("%1 paid out in cash.", "已付現金 %1。", "已付现金 %1。").arg(amount);
}

QString payOutLostText(const QString& amount) {
    // The text names the amount twice, and a single arg call fills both, because QString::arg
    // replaces each occurrence of the lowest-numbered marker.
    return tr3("No answer from the main device, so it isn't known whether the %1 cash pay-out was recorded. Check the ticket: hand over %1 only if it now shows \"Paid back in cash\".",
               "主機沒有回應，不確定 %1 的現金支出是否已記帳。請先查看這張單：只有顯示「已改付現金」時才交付 %1。",
               "主机没有回应，不确定 %1 的现金支出是否已记账。请先查看这张单：只有显示「已改付现金」时才交付 %1。")
        .arg(amount);
}

// The add-service picker's rows.
QVariantList detailServiceChoiceRows(const std::vector<PickerChoice>& services) {
    // The price goes out as a plain number of dollars because addService takes it back in that
    // form; priceText is for display only. An open-priced service shows words instead of its
    // catalogue price.
    QVariantList choices;
    for (const auto& c : services)
        choices << QVariantMap{{"id", QVariant::fromValue<qlonglong>(c.id)},
                               {"name", c.name},
                               {"price", c.price.dollars()},
                               {"priceText", c.openPriced ? tr3("Open price", "自訂價格", "自定义价格") : money(c.price)},
                               {"open", c.openPriced}};
    return choices;
}

} // namespace

// The helper models are given this object as parent and are destroyed with it. The bus
// subscription is named after this object's address, so two panels open at once hold separate
// subscriptions.
TicketDetailViewModel::TicketDetailViewModel(ScreenServices services, std::shared_ptr<TicketRepository> repository,
                                             QObject* parent)
    : QObject(parent), services_(std::move(services)), repository_(std::move(repository)) {
    services_.onLanguageChange(this, [this] { notify(); });
    // The client source captures a copy of the services, not this, because the e-gift client is
    // shared with running requests and may outlive the panel. The client is asked for at the time
    // of a request, not fixed here.
    const ScreenServices s = services_;
    egiftClient_ = std::make_shared<TicketEgiftClient>([s] { return s.requireClient(); });
    marks_ = new TicketReversalMarksViewModel(this);
    holdNote_ = new CardReversalHoldNoteModel(this);
    activeStaff_ = new QueryOf<std::vector<staff::StaffDto>>(QStringLiteral("ticketPanelActiveStaff"), this);
    activeStaff_->watch(services_, data::DataDomainSet{models::DataDomain::staff});
    // The arrival of the staff list changes whether the add-on buttons are enabled, so it has to
    // refresh the shown values like a change of the ticket.
    connect(activeStaff_, &Query::changed, this, &TicketDetailViewModel::notify);
    // The note keeps no catalogue of its own: its texts are read again when the panel's are.
    services_.onLanguageChange(holdNote_, [note = holdNote_] { emit note->changed(); });
    // A pending refund that was settled has changed the ticket, so it is read again. One left
    // unsettled only changes what this device knows, and computing the shown values anew is
    // enough.
    marks_->setOnFinished([this](bool resolved) {
        if (resolved)
            invalidateAll();
        else
            notify();
    });
    // A change of the shown ticket elsewhere (another device's edit, a card reversal hold taken or
    // cleared) is read again, as the lists of tickets are.
    if (data::DomainBus* bus = services_.bus.data())
        bus->subscribe(QStringLiteral("ticketDetail@") + QString::number(quintptr(this), 16),
                       data::DataDomainSet{models::DataDomain::tickets}, this, [this] { reload(); });
}

// The one place that refreshes the panel; call it after changing a member that the view shows. The
// marks are brought up to date before shownValues_, since actions() asks them whether a pending
// refund can be finished. Without a ticket they get a null pointer.
void TicketDetailViewModel::notify() {
    emit minuteTicked();
    marks_->update(ticket_ ? &*ticket_ : nullptr, payoutPending());
    shownValues_.update();
}

// Stores the panel's outside abilities and hands the helper models theirs. A port left empty
// switches its feature off or leads to a notice. The ticket is not read again here, so ports used
// while loading, such as the one for the hold, take effect with the next read.
void TicketDetailViewModel::setPorts(TicketDetailPorts ports) {
    ports_ = std::move(ports);
    activeStaff_->setFetch(ports_.activeStaff);
    marks_->setFinishPending(ports_.finishPendingRefund);
    CardReversalHoldNoteModel::Ports note;
    // The note's Retry, and a clear that went through, read the ticket and its hold again.
    note.refresh = [this] { reload(); };
    note.clear = ports_.clearCardReversalHold;
    note.deviceName = ports_.deviceName;
    holdNote_->setPorts(std::move(note));
    notify();
}

// Asked anew at each call and not cached, so the answer follows the device's own records. Without
// a ticket or without the port it is false.
bool TicketDetailViewModel::payoutPending() const {
    return ticket_ && ports_.refundPayoutPending && ports_.refundPayoutPending(ticket_->ticket.id);
}

// Works on a copy, so pending_ keeps what the last read found. A value without a state, because
// the hold is still being read or could not be read, is returned as it is: there is nothing to add
// the device's records to.
CardReversalBlockValue TicketDetailViewModel::blockValue() const {
    CardReversalBlockValue value = pending_;
    // The device's records are read live: finishing one shows at once, without a new read of the hold.
    if (value.state && payoutPending())
        value.state->refundPayoutPending = true;
    if (value.state && ticket_ && ports_.packageReversalPending && ports_.packageReversalPending(ticket_->ticket.id))
        value.state->packagePending = true;
    if (value.state && ticket_ && ports_.certificateRefundPending && ports_.certificateRefundPending(ticket_->ticket.id))
        value.state->certificatePending = true;
    return value;
}

// Fills in only the three records this device can answer for by itself. The hold and the gift card
// check need a request, so loadCardReversalHold sets those two on top of this result.
CardReversalBlockState TicketDetailViewModel::localPending(std::int64_t ticketId) const {
    CardReversalBlockState state;
    state.refundPayoutPending = ports_.refundPayoutPending && ports_.refundPayoutPending(ticketId);
    state.packagePending = ports_.packageReversalPending && ports_.packageReversalPending(ticketId);
    state.certificatePending = ports_.certificateRefundPending && ports_.certificateRefundPending(ticketId);
    return state;
}

void TicketDetailViewModel::startBlock(std::int64_t ticketId, quint64 generation) {
    if (!ticket_ || !ticketPaidByCard(*ticket_)) {
        // Nobody could have reversed a card payment of this ticket: the primary is not asked.
        pending_ = CardReversalBlockValue{false, localPending(ticketId)};
        holdNote_->showHold(std::nullopt);
        return;
    }
    // The loading note is shown only before the first answer. On a later read of the same ticket
    // the previous note stays until the new answer replaces it, so the note does not flicker with
    // each edit.
    if (!pending_.failed && !pending_.state)
        holdNote_->showLoading();
    loadCardReversalHold(ticketId, generation);
}

// Finds out whether a card payment of the ticket may be under reversal, from the hold and from the
// gift card check. There are two waits, and after each the generation is tested, so a slow answer
// for an earlier ticket cannot block or release the present one.
QCoro::Task<> TicketDetailViewModel::loadCardReversalHold(std::int64_t ticketId, quint64 generation) {
    const auto alive = alive_;
    const auto read = ports_.cardReversalHold;
    std::optional<models::CardReversalHoldDto> hold;
    // Without the port nobody can say whether there is a hold, and that counts as a failed read,
    // not as "no hold".
    bool failed = !read;
    if (read) {
        try {
            hold = co_await read(ticketId);
        } catch (...) {
            failed = true;
        }
    }
    if (!*alive || generation != generation_)
        co_return;
    // A gift card of the ticket refunded on the terminal and not recorded holds its card payment
    // too; a check that fails counts as such a record.
    bool giftCardPending = false;
    const auto giftCardCheck = ports_.giftCardRefundPending;
    if (!failed && giftCardCheck && ticket_) {
        // The check gets its own copy of the ticket because ticket_ may be replaced or reset while
        // it runs.
        const models::TicketWithDetails shown = *ticket_;
        try {
            giftCardPending = co_await giftCardCheck(shown);
        } catch (...) {
            giftCardPending = true;
        }
        if (!*alive || generation != generation_)
            co_return;
    }
    if (failed) {
        qDebug().noquote() << "[TicketLiveDetailPanel] card reversal hold unknown for ticket" << ticketId;
        pending_ = CardReversalBlockValue{true, std::nullopt};
        holdNote_->showFailed();
    } else {
        // The device's records are read here, after the waits, so the state holds their latest
        // value. The hold is moved into the note last, as hasHold has to be taken from it first.
        CardReversalBlockState state = localPending(ticketId);
        state.hasHold = hold.has_value();
        state.giftCardPending = giftCardPending;
        pending_ = CardReversalBlockValue{false, state};
        holdNote_->showHold(std::move(hold));
    }
    notify();
}

// Decides whether the note about a card reversal hold is shown. A closed ticket shows it whatever
// the block value says, while an open one needs both a card payment and an actual block.
bool TicketDetailViewModel::showHoldNote() const {
    if (!ticket_)
        return false;
    const CardReversalBlockValue value = blockValue();
    // A record of this device explains the block better, in the panel's own note.
    if (cardReversalLocalPendingNote(value.state) || payoutPending())
        return false;
    if (ticket_->isClosed())
        return true;
    return ticketPaidByCard(*ticket_) && cardReversalBlocked(value);
}

// Switches the panel to another ticket, or to none when the id is empty. The same id again changes
// nothing, so a repeated tap does not clear the panel; use reload to read the same ticket anew.
void TicketDetailViewModel::show(std::optional<std::int64_t> ticketId) {
    if (ticketId == shown_)
        return;
    shown_ = ticketId;
    ticket_.reset();
    pending_ = CardReversalBlockValue{};
    holdNote_->showLoading();
    audit_.clear();
    auditState_ = QStringLiteral("loading");
    errorText_.clear();
    // Raising the number cuts off the reads still running. With ticket 10 loading as generation 4,
    // showing ticket 11 makes it 5; when the answer for 10 arrives, 4 no longer matches and it is
    // dropped. The number goes up even when no ticket follows, for the same reason.
    ++generation_;
    if (ticketId)
        load(*ticketId, generation_, true);
    notify();
}

// Reads the shown ticket again without clearing it, so the view stays on "ready" with the old
// content until the answer arrives. It also raises the generation, so of several reloads in a row
// only the last one's answer is used.
void TicketDetailViewModel::reload() {
    if (shown_)
        load(*shown_, ++generation_, false);
}

void TicketDetailViewModel::close() {
    if (onClose_)
        onClose_();
    emit closeRequested();
}

// Reads the ticket and then starts the reads that depend on it. It may be started again before it
// ends; the generation passed in tells the newest run from the others.
QCoro::Task<> TicketDetailViewModel::load(std::int64_t ticketId, quint64 generation, bool showLoading) {
    const auto alive = alive_;
    const auto repo = repository_;
    if (showLoading) {
        loading_ = true;
        notify();
    }
    try {
        // Named first: GCC mishandles a lambda converted in a co_await expression.
        std::function<QCoro::Task<models::TicketWithDetails>()> read = [repo, ticketId] { return repo->fetchTicket(ticketId); };
        const utils::TimerFactory timers = services_.timers;
        auto fresh = co_await withTicketReadRetry<models::TicketWithDetails>(std::move(read), timers);
        if (!*alive || generation != generation_)
            co_return;
        // The whole ticket is replaced, so pointers and iterators into its lists are no longer
        // valid from here on. That is why the edit methods copy what they need from a line before
        // they wait.
        ticket_ = std::move(fresh);
        errorText_.clear();
        watchActiveStaff();
        // This and the two reads below run on their own and are not awaited, so the ticket shows
        // at once and a slow or failed one does not hold it back. They start after ticket_ is set
        // because they look into it, and each gets the same generation.
        startBlock(ticketId, generation);
        // The history is read with every read of the ticket, so each change shows in it.
        loadAudit(ticketId, generation);
        loadPackages(ticketId, generation);
    } catch (...) {
        if (!*alive || generation != generation_)
            co_return;
        const auto error = std::current_exception();
        qDebug().noquote() << "[TicketLiveDetailPanel] ticket load failed:" << QString::fromStdString(obs::failureText(error));
        reportFailure(QStringLiteral("ticket_load"), error);
        // A failed read clears the ticket even when an earlier one was on display. state() looks
        // at the ticket first, so it would otherwise go on saying "ready" and the error text would
        // not be reached.
        ticket_.reset();
        errorText_ = tr3("Couldn't load this ticket. Please try again.", "無法載入此訂單，請再試一次。",
                         "无法载入此订单，请再试一次。");
    }
    // Reached after success and after a failure of the newest read. A read that has been overtaken
    // returns earlier and leaves the flag to the newer one.
    loading_ = false;
    notify();
}

// The rows already on display stay until the new ones arrive, since only show sets the state back
// to "loading". A failure clears them, so an old history is not shown beside a newer ticket.
QCoro::Task<> TicketDetailViewModel::loadAudit(std::int64_t ticketId, quint64 generation) {
    const auto alive = alive_;
    const auto repo = repository_;
    try {
        auto rows = co_await repo->fetchAuditLog(ticketId);
        if (!*alive || generation != generation_)
            co_return;
        audit_ = std::move(rows);
        auditState_ = QStringLiteral("ready");
    } catch (...) {
        // A history that cannot be read is left out; the rest of the panel stands.
        if (!*alive || generation != generation_)
            co_return;
        audit_.clear();
        auditState_ = QStringLiteral("failed");
    }
    notify();
}

QVariantList TicketDetailViewModel::audit() const {
    return auditTimelineRows(audit_);
}

// The order of the tests matters: a ticket wins over an error text, and "loading" is what is left
// when there is neither. It depends on show clearing both for a new ticket.
QString TicketDetailViewModel::state() const {
    if (!shown_)
        return QStringLiteral("none");
    if (ticket_)
        return QStringLiteral("ready");
    if (!errorText_.isEmpty())
        return QStringLiteral("failed");
    return QStringLiteral("loading");
}

// The number in the services title is 0 for a ticket that only sells certificates, to match
// services(), which returns no lines for it.
QVariantMap TicketDetailViewModel::texts() const {
    return {
        // "SERVICES (3)", as the other sections are titled.
        {"services", tr3("Services", "服務項目", "服务项目").toUpper() + QStringLiteral(" (") +
                         QString::number(ticket_ && !ticket_->isCertificateOnly() ? ticket_->services.size() : 0) + QLatin1Char(')')},
        {"products", tr3("Products", "商品", "商品")},
        {"other", tr3("Other items", "其他項目", "其他项目")},
        {"summary", tr3("Summary", "摘要", "摘要")},
        {"notes", tr3("Notes", "備註", "备注")},
        {"notesPlaceholder", tr3("Add a note for this ticket", "為這張工單加上備註", "为这张工单加上备注")},
        {"saveNotes", tr3("Save", "儲存", "保存")},
        {"start", tr3("Start", "開始", "开始")},
        {"complete", tr3("Complete", "完成", "完成")},
        {"remove", tr3("Remove", "移除", "移除")},
        {"redeemVoucher", tr3("Redeem Gift Certificate", "核銷服務券", "核销服务券")},
        {"addOns", tr3("Add-ons", "加購", "加购")},
        {"close", tr3("Close", "關閉", "关闭")},
        {"egift", tr3("E-gift card", "電子禮品卡", "电子礼品卡")},
        {"addServiceTitle", tr3("Add service", "新增服務", "新增服务")},
        {"empty", tr3("Select a ticket to view details", "點選工單查看詳情", "点选工单查看详情")},
        {"noLines", tr3("No services yet", "尚無服務", "尚无服务")},
        // Chinese has no case: the upper-casing leaves it as it is.
        {"history", tr3("History", "記錄", "记录").toUpper()},
    };
}

// Builds the top of the panel. The banner is chosen by the first case that fits, and the refund
// mark has to come first: a refunded ticket can still count as paid and would otherwise just say
// "Paid".
QVariantMap TicketDetailViewModel::header() const {
    if (!ticket_)
        return {};
    const auto& t = *ticket_;
    // The pill colours are looked up twice, and both sets go to the view under separate keys. It
    // can then switch between the light and dark theme without asking for the header again.
    const auto [bg, fg] = ticketStatusPillColors(t.ticket.status, false);
    const auto [dbg, dfg] = ticketStatusPillColors(t.ticket.status, true);
    const QString name = t.customers.empty() ? tr3("Guest", "訪客", "访客") : t.displayName();
    const QString refundMark = ticketRefundMark(t);
    QString banner;
    QString tone = QStringLiteral("accent");
    if (!refundMark.isEmpty()) {
        // Money went back: the mark and what the customer paid net of it, at the top of the panel.
        banner = refundMark + QStringLiteral(" · ") +
                 tr3("Net paid %1", "實付 %1", "实付 %1").arg(money(ticketNetPaid(t)));
        tone = QStringLiteral("warning");
    } else if (t.isPaid()) {
        banner = tr3("Paid", "已付款", "已付款");
        tone = QStringLiteral("success");
    } else if (t.ticket.status == QLatin1String("ready")) {
        banner = tr3("Ready for checkout", "待結帳", "待结账");
    } else if (t.isVoided()) {
        const QString reason = t.ticket.voidReason.value_or(QString()).trimmed();
        banner = reason.isEmpty() ? tr3("Voided", "已作廢", "已作废")
                                  : tr3("Voided · %1", "已作廢 · %1", "已作废 · %1").arg(reason);
        tone = QStringLiteral("error");
    } else if (t.isMerged() && !t.ticket.mergedIntoTicketId) {
        // A merged ticket names its target in the merged banner, which leads to it.
        banner = tr3("Merged into another ticket", "已併入其他工單", "已并入其他工单");
    }
    // The creation time is formatted with the English pattern in each language, unlike the labels
    // around it.
    return {
        {"number", tr3("Ticket ", "工單 ", "工单 ") + ticketNumberText(t.ticket.orderNumber, t.ticket.id, t.ticket.sessionNumber)},
        {"customer", name},
        {"phone", t.customers.empty() ? QString() : t.customers.front().phone.value_or(QString())},
        {"status", t.ticket.status},
        {"statusLabel", ticketShownStatusLabel(t).toUpper()},
        {"pillBackground", bg}, {"pillText", fg}, {"pillBackgroundDark", dbg}, {"pillTextDark", dfg},
        {"created", dateTimeText(t.ticket.createdAt, DateTimePattern::MonthDayTime, AppLanguage::English)},
        {"banner", banner},
        {"bannerTone", tone},
    };
}

// The statuses in which a visit is still going on. elapsed lets its clock run for these, and
// tickMinute uses the same test, so the two cannot disagree about which tickets need a tick.
static bool countsMinutes(const QString& status) {
    return status == QLatin1String("waiting") || status == QLatin1String("in_service") || status == QLatin1String("ready");
}

QString TicketDetailViewModel::elapsed() const {
    if (!ticket_)
        return {};
    const auto& t = ticket_->ticket;
    // Under way the clock runs; a closed ticket keeps the time it took.
    const QDateTime end = countsMinutes(t.status) ? services_.now() : t.updatedAt;
    // Whole minutes, with the rest dropped: 119 seconds count as 1 minute. From 60 on the text has
    // hours too, so 59 gives "59m", 60 gives "1h 0m" and 135 gives "2h 15m".
    const qint64 minutes = t.createdAt.msecsTo(end) / 60000;
    if (minutes > 59)
        return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
    return QStringLiteral("%1m").arg(minutes);
}

// Keyed by line id as text, with entries only for lines in service. It stands apart from
// services() so that the minute tick can refresh these texts without building the line rows again.
QVariantMap TicketDetailViewModel::lineProgress() const {
    QVariantMap out;
    if (!ticket_)
        return out;
    const QDateTime now = services_.now();
    for (const auto& s : ticket_->services) {
        if (!s.isInService())
            continue;
        // A line in service without a recorded start shows 0 minutes instead of being left out.
        // Otherwise the minutes are cut off, not rounded: 4 minutes 50 seconds reads as 4.
        const qint64 minutes = s.startedAt ? s.startedAt->msecsTo(now) / 60000 : 0;
        out.insert(QString::number(s.id), tr3("In Progress · Started %1m ago", "服務中 · %1 分鐘前開始", "服务中 · %1 分钟前开始")
                                              .arg(minutes));
    }
    return out;
}

// Emits nothing unless some shown time is running, so a closed ticket costs no refresh each
// minute. A line still in service counts even when the ticket's own status does not.
void TicketDetailViewModel::tickMinute() {
    if (!ticket_)
        return;
    const bool inService = std::any_of(ticket_->services.begin(), ticket_->services.end(),
                                       [](const auto& s) { return s.isInService(); });
    if (countsMinutes(ticket_->ticket.status) || inService)
        emit minuteTicked();
}

// Whether an open line that takes add-ons has a staff member, whose add-ons need the staff list.
static bool addOnLineHasStaff(const models::TicketWithDetails& t) {
    if (t.isClosed())
        return false;
    return std::any_of(t.services.begin(), t.services.end(),
                       [](const auto& s) { return !s.addOnOfLineId && !s.assignments.empty(); });
}

void TicketDetailViewModel::watchActiveStaff() {
    // The staff list is fetched only when an add-on button will need it, and only while the query
    // has never run. load calls this after each read of the ticket, and without the Idle test each
    // edit would fetch the list once more.
    if (ticket_ && ports_.offerAddOns && addOnLineHasStaff(*ticket_) && activeStaff_->status() == Query::Status::Idle)
        activeStaff_->reload();
}

bool TicketDetailViewModel::addOnStaffReady() const {
    return activeStaff_->value().has_value();
}

// One row per service line, with what may be done to it already decided, so the view only shows or
// hides controls. The run methods repeat the main tests, because a tap can arrive after the ticket
// has changed.
QVariantList TicketDetailViewModel::services() const {
    QVariantList out;
    if (!ticket_ || ticket_->isCertificateOnly())
        return out;
    const bool open = !ticket_->isClosed();
    // Staff can be changed on an open ticket, and on a closed one only if the panel was set up to
    // allow it. A voided ticket stays closed to this even then.
    const bool staffEditable = !ticket_->isVoided() && (open || allowClosedStaffEdit_);
    for (const auto& s : ticket_->services) {
        QVariantList staff;
        for (const auto& a : s.assignments)
            staff << QVariantMap{{"id", QVariant::fromValue<qlonglong>(a.staffId)}, {"name", a.staffName}};
        // On a party's ticket each line says whose service it is.
        QString owner;
        if (ticket_->showLineOwners)
            if (const auto name = models::ticketLineOwnerName(
                    s, [](std::int64_t n) { return tr3("Guest ", "客人 ", "客人 ") + QString::number(n); }))
                owner = tr3("For: ", "對象：", "对象：") + *name;
        // The three status flags exclude one another: a waiting line can be started or removed, a
        // line in service can only be completed, and a completed line offers none of these. On a
        // closed ticket all of them are false.
        out << QVariantMap{
            {"id", QVariant::fromValue<qlonglong>(s.id)},
            {"name", s.serviceName},
            {"owner", owner},
            // Line rows drop the cents of whole dollars; an open ticket's unpriced open-priced line says so.
            {"price", s.isRedeemed() && s.packageName ? *s.packageName
                      : open && isOpenPriced(s)       ? tr3("Open Price", "開放定價", "开放定价")
                                                      : shortMoneyText(s.price)},
            {"status", s.status},
            {"statusLabel", s.isInService() ? tr3("In Service", "服務中", "服务中")
                            : s.isComplete() ? tr3("Completed", "已完成", "已完成")
                                             : tr3("Waiting", "等候中", "等候中")},
            {"staff", staff},
            {"canStart", open && !s.isInService() && !s.isComplete()},
            {"canComplete", open && s.isInService()},
            {"canRemove", open && !s.isInService() && !s.isComplete()},
            // A redeemed line's price is the package's or the certificate's.
            {"priceEditable", open && !s.isRedeemed()},
            {"staffEditable", staffEditable},
            {"redeemChip", redeemChip(s)},
            {"canRedeemVoucher", open && !s.isRedeemed()},
            {"resource", s.resourceName.value_or(QString())},
            {"resourceTappable", staffEditable && s.resourceName.has_value()},
            {"addOns", open && !s.addOnOfLineId && static_cast<bool>(ports_.offerAddOns)},
            {"addOnsBusy", addOnBusy_.contains(s.id)},
            // A line with staff waits for the staff list, which says who may take its add-ons.
            {"addOnsEnabled", !addOnBusy_.contains(s.id) && (s.assignments.empty() || addOnStaffReady())},
        };
    }
    return out;
}

// Gathers the lines other than services, in a fixed order of kinds; a kind without lines gets no
// section. The kind string put into each section is the same word that runRemoveLine and
// runEditLinePrice compare against, so the two have to stay in step.
QVariantList TicketDetailViewModel::lineSections() const {
    QVariantList out;
    if (!ticket_)
        return out;
    const auto& t = *ticket_;
    const bool editable = !t.isClosed();
    auto add = [&out](const char* kind, QVariantMap section) {
        section.insert(QStringLiteral("kind"), QString::fromLatin1(kind));
        out << section;
    };
    // A product line exchanged away still shows its header, with nothing left under it.
    if (!t.products.empty())
        add("product", productSection(t, editable));
    if (!t.giftCards.empty())
        add("giftCard", giftCardSection(t, editable));
    if (!t.packages.empty())
        add("package", packageSection(t, editable));
    if (!t.vouchers.empty())
        add("voucher", voucherSection(t, editable));
    return out;
}

QVariantMap TicketDetailViewModel::egift() const {
    // The rows key is there even without a ticket, so the view can read its length without a test.
    if (!ticket_)
        return {{"rows", QVariantList()}};
    return egiftSection(*ticket_);
}

QVariantList TicketDetailViewModel::summary() const {
    QVariantList out;
    if (!ticket_)
        return out;
    const auto& t = ticket_->ticket;
    // A value that is absent adds no row. The callers leave out a discount, surcharge or tip of
    // zero themselves, while the subtotal and the tax are shown even at zero if they are known.
    auto row = [&](const QString& label, std::optional<Money> value, bool strong = false) {
        if (value)
            out << QVariantMap{{"label", label}, {"value", money(*value)}, {"strong", strong}};
    };
    row(tr3("Subtotal", "小計", "小计"), t.displaySubtotal);
    if (t.summaryDiscount && t.summaryDiscount->cents() != 0)
        row(tr3("Discount", "折扣", "折扣"), -*t.summaryDiscount);
    row(tr3("Tax", "稅額", "税额"), t.summaryTax);
    if (t.summarySurcharge && t.summarySurcharge->cents() != 0)
        row(tr3("Card surcharge", "刷卡附加費", "刷卡附加费"), t.summarySurcharge);
    if (t.summaryTip && t.summaryTip->cents() != 0)
        row(tr3("Tip", "小費", "小费"), t.summaryTip);
    // The display amount wins when there is one, and the plain total fills in for it, so the total
    // row is never missing.
    row(tr3("Total", "總計", "总计"), t.displayAmount ? t.displayAmount : std::optional<Money>(t.total), true);
    // Money given back is one movement: the legs that paid it out are named on the refunded row, not
    // listed again beside it, and what the customer paid net of it closes the summary.
    const bool refunded = ticket_->refundedTotal.isPositive();
    QStringList givenBackBy;
    for (const auto& p : ticket_->payments) {
        const QString method = utils::paymentMethodLabel(activeLanguage(), p.method);
        // Once money has gone back, a negative payment gives only its method name to the refunded
        // row. With 80.00 by card and 30.00 returned in cash, the list shows the card payment,
        // then "Refunded · Cash" with -30.00. Without a refund total, a negative payment stays a
        // row of its own.
        if (refunded && p.amount.isNegative()) {
            // Two returns by the same method name it once.
            if (!givenBackBy.contains(method))
                givenBackBy << method;
            continue;
        }
        out << QVariantMap{{"label", QStringLiteral("  ") + method}, {"value", money(p.amount)}, {"strong", false}};
    }
    if (refunded) {
        QString label = tr3("Refunded", "已退款", "已退款");
        if (!givenBackBy.isEmpty())
            label += QStringLiteral(" · ") + givenBackBy.join(QStringLiteral(", "));
        row(label, -ticket_->refundedTotal);
        row(tr3("Net paid", "實付", "实付"), ticketNetPaid(*ticket_), true);
    }
    return out;
}

// Explains why a closed ticket cannot be voided, if the gate has a reason to give. It asks the
// same paidVoidGate as actions(), with the live block value.
QString TicketDetailViewModel::gateNote() const {
    if (!ticket_ || !ticket_->isClosed())
        return {};
    const auto gate = paidVoidGate(*ticket_, false, blockValue());
    return gate.note.value_or(QString());
}

// Lists the footer buttons that make sense at present, each under the key that act understands.
// Open and closed tickets have separate sets. A new key needs a branch in act, or the tap is
// ignored.
QVariantList TicketDetailViewModel::actions() const {
    QVariantList out;
    if (!ticket_)
        return out;
    const auto& t = *ticket_;
    auto add = [&](const char* key, const QString& label, bool primary = false) {
        out << QVariantMap{{"key", QString::fromLatin1(key)}, {"label", label}, {"primary", primary}, {"enabled", !busy_}};
    };
    const bool payoutWaits = payoutPending();
    if (!t.isClosed()) {
        add("addService", QStringLiteral("+ ") + tr3("Add service", "新增服務", "新增服务"), true);
        add("addItems", QStringLiteral("+ ") + tr3("Add Items", "加入項目", "加入项目"));
        // An unfinished card refund payout is settled before the ticket is voided or paid, and a
        // card payment that may be being reversed elsewhere is not voided meanwhile.
        const bool footerHold = payoutWaits || (ticketPaidByCard(t) && cardReversalBlocked(blockValue()));
        // The void button is left out, not greyed, while a payout waits or a card payment may be
        // under reversal. The split and merge buttons below depend on the vouchers instead: a
        // ticket that has any is offered neither.
        if (!footerHold)
            add("void", tr3("Void Ticket", "作廢工單", "作废工单"));
        if (t.vouchers.empty() && !t.ticket.partyGuests.empty())
            add("split", tr3("Split by guest", "按客人拆帳單", "按客人拆账单"));
        if (t.vouchers.empty())
            add("merge", tr3("Merge in other tickets…", "併入其他工單…", "并入其他工单…"));
        add("checkout", tr3("Go To Payments", "前往付款", "前往付款"), true);
        if (payoutWaits) {
            // The checkout button is the last one added, so it can be taken off the list, disabled
            // and put back. It has to be replaced because the list holds copies, and editing the
            // map alone would change nothing.
            QVariantMap checkout = out.takeLast().toMap();
            checkout.insert(QStringLiteral("enabled"), false);
            out << checkout;
        }
        return out;
    }
    add("reprint", tr3("Reprint", "重印收據", "重印收据"));
    if (payoutWaits && marks_->canFinish())
        add("finishPendingRefund", tr3("Finish pending refund", "完成待處理退款", "完成待处理退款"));
    const CardReversalBlockValue pending = blockValue();
    const bool blocked = cardReversalBlocked(pending);
    const bool completed = t.isPaid();
    // True when a certificate sale is on the ticket and there are no services or products. Such a
    // ticket is not offered a refund, and the gate for voiding is told about it.
    const bool saleOnly = t.hasCertificateSale() && t.services.empty() && t.products.empty();
    if (completed && !t.isFullyRefunded() && !saleOnly && !blocked)
        add("refund", tr3("Refund", "退款", "退款"));
    if (completed && !t.products.empty() && t.vouchers.empty() && !blocked)
        add("exchange", tr3("Exchange", "換貨", "换货"));
    // Voiding a paid ticket needs the gate's consent, and one with a certificate sale is not
    // offered it even then.
    const auto gate = paidVoidGate(t, false, pending, saleOnly);
    if (gate.enabled && !(completed && t.hasCertificateSale()))
        add("void", tr3("Void Ticket", "作廢工單", "作废工单"));
    if (resplitTipTotal(t) && !t.refusesCertificateTip())
        add("tipSplit", tr3("Split tip", "分配小費", "分配小费"));
    return out;
}

// Runs the footer action of the given key. Nothing happens without a ticket or while an edit is
// under way, which also covers a tap made just before the buttons were disabled. A key not named
// here is ignored.
void TicketDetailViewModel::act(const QString& action) {
    if (!ticket_ || busy_)
        return;
    const auto id = ticket_->ticket.id;
    if (action == QLatin1String("checkout")) {
        runCheckout();
    } else if (action == QLatin1String("reprint")) {
        runReprint();
    } else if (action == QLatin1String("addItems")) {
        runAddItems();
    } else if (action == QLatin1String("addService")) {
        runOpenAddService();
    } else if (action == QLatin1String("finishPendingRefund")) {
        marks_->finishPendingRefund();
    } else if (action == QLatin1String("refund") || action == QLatin1String("exchange") || action == QLatin1String("void") ||
               action == QLatin1String("tipSplit") || action == QLatin1String("merge") ||
               action == QLatin1String("split")) {
        if (!ports_.openReversal) {
            emit notice(QStringLiteral("error"), notAvailable());
            return;
        }
        // The values are passed as parameters and not captured, because a coroutine copies its
        // parameters into its own frame, while captures stay in the lambda object, which may be
        // gone by the time the wait ends. A failure arrives in the second function, as nobody
        // awaits this task.
        utils::detach(
            [](TicketDetailViewModel* self, std::int64_t ticketId, QString flow,
               std::shared_ptr<bool> alive) -> QCoro::Task<> {
                const bool done = co_await self->ports_.openReversal(ticketId, flow);
                if (!*alive || !self->stillShowing(ticketId))
                    co_return;
                // The ticket is read again even if the flow says it was not finished, since it may
                // have changed something on the way. Only a finished void also closes the panel;
                // the other flows return to it.
                self->invalidateAll();
                if (done && flow == QLatin1String("void"))
                    self->close();
            }(this, id, action, alive_),
            [this, id, alive = alive_](std::exception_ptr failure) {
                if (*alive && stillShowing(id))
                    showError(failure);
            });
    }
}

// The other screens learn of the write from the primary's reply; the detail reads again by its id.
void TicketDetailViewModel::invalidateAll() {
    if (!*alive_)
        return;
    reload();
}

// Files a failed operation under its reason, with the kind, status and refusal code that
// describeFailure finds. The message reads, for example, "order op: edit_notes (decode)". It shows
// nothing to the user; showError does that.
void TicketDetailViewModel::reportFailure(const QString& reason, const std::exception_ptr& error) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    std::string kind;
    nlohmann::ordered_json context = nlohmann::ordered_json::object();
    context["reason"] = reason.toStdString();
    context["screen"] = "ticket_detail";
    if (shown_)
        context["ticketId"] = *shown_;
    describeFailure(error, context, kind);
    // A missing status is read as 0 and falls on the error side. Only 409, a conflict with the
    // present state of the ticket, is lowered to a warning.
    draft.severity = context.value("status", 0) == 409 ? obs::ObsSeverity::warning : obs::ObsSeverity::error;
    draft.message = "order op: " + reason.toStdString() + " (" + kind + ")";
    draft.context = std::move(context);
    services_.file(std::move(draft));
}

void TicketDetailViewModel::showError(const std::exception_ptr& error) {
    RefusalOptions options;
    options.roster = ports_.deviceName;
    // The flag for a certificate sale depends on whether the ticket sells packages. Without
    // packages a certificate sale is enough; with packages at least one voucher has to be redeemed
    // already. The wording of the refusal is chosen with it.
    options.voucherSale = ticket_ && (ticket_->packages.empty()
                                          ? ticket_->hasCertificateSale()
                                          : std::any_of(ticket_->vouchers.begin(), ticket_->vouchers.end(), [](const auto& v) {
                                                return v.status == QLatin1String("redeemed");
                                            }));
    emit notice(QStringLiteral("error"), ticketEditErrorMessage(error, options));
}

// The result has three meanings, and callers have to keep them apart. No value means the approval
// was not given, and the action stops. An empty string means go on without a token. A text is the
// token of the person who approved and is sent along. Callers turn the empty string into no token
// before they send.
QCoro::Task<std::optional<std::string>> TicketDetailViewModel::tokenFor(Permission permission) {
    if (ports_.can && ports_.can(permission))
        co_return std::optional<std::string>(std::string());
    // Without a prompt the signed-in staff's own token goes, and the route answers for it.
    if (!ports_.privilegeToken)
        co_return std::optional<std::string>(std::string());
    co_return co_await ports_.privilegeToken(permission);
}

void TicketDetailViewModel::logOperation(const QString& operation, const QString& text) const {
    if (!ports_.operation)
        return;
    // A breadcrumb never fails the change it describes.
    try {
        ports_.operation(operation, text);
    } catch (...) {
    }
}

// The common path of the ticket edits: marks the panel busy, writes, logs, reads the ticket again,
// and reports and shows a failure. Both functions are taken by value so that they live in this
// coroutine until the write has ended. An exception of the write does not leave this method.
QCoro::Task<> TicketDetailViewModel::edit(QString reason, std::function<QCoro::Task<>(std::int64_t)> write,
                                          std::function<void(std::int64_t)> done) {
    if (!ticket_)
        co_return;
    // The write goes to whatever ticket is shown at this moment. A caller that has waited for an
    // approval or a dialog must therefore test stillShowing first, or its change would land on
    // another ticket.
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    busy_ = true;
    notify();
    try {
        co_await write(id);
        // The log entry depends only on the panel being alive, while the new read also needs the
        // same ticket on display: the change was made even if the user has gone on to another
        // ticket.
        if (*alive && done)
            done(id);
        if (*alive && stillShowing(id))
            invalidateAll();
    } catch (...) {
        if (*alive) {
            reportFailure(reason, std::current_exception());
            if (stillShowing(id))
                showError(std::current_exception());
        }
    }
    // Clears the busy state after success and failure alike, as the exception has been dealt with
    // above. Without this step the footer would stay disabled and act would ignore each tap.
    if (*alive) {
        busy_ = false;
        notify();
    }
}

void TicketDetailViewModel::saveNotes(const QString& notes) {
    runSaveNotes(notes);
}

// Notes can still be changed on a paid ticket; only a voided one refuses them. The text is taken
// by value because the caller's string may be gone while the approval is awaited.
QCoro::Task<> TicketDetailViewModel::runSaveNotes(QString notes) {
    if (!ticket_ || ticket_->isVoided())
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    // Notes go through the route's own check of the action token: ask for the privilege first
    // when the signed-in staff may not edit the order.
    const auto token = co_await editToken();
    if (!*alive || !token || !stillShowing(id))
        co_return;
    const auto repo = repository_;
    const std::optional<std::string> sent = token->empty() ? std::nullopt : token;
    std::function<QCoro::Task<>(std::int64_t)> write = [repo, notes, sent](std::int64_t ticketId) {
        return repo->editNotes(ticketId, notes, sent);
    };
    const QString reason = QStringLiteral("edit_notes");
    co_await edit(reason, std::move(write));
}

void TicketDetailViewModel::startService(qlonglong lineId) {
    runStartService(lineId);
}

// Starts a service line after an optional look at the customer's notes. The wait for that look is
// why the shown ticket is tested again before edit takes its id.
QCoro::Task<> TicketDetailViewModel::runStartService(std::int64_t lineId) {
    if (!ticket_)
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    // Without the port the start goes out at once. With it, a normal return says nothing about the
    // notes themselves: the line is started in each case, unless the panel has gone or moved to
    // another ticket meanwhile.
    if (ports_.beforeStart) {
        // The lookup only advises: its failure is a warning and the service still starts.
        try {
            co_await ports_.beforeStart(id, lineId);
        } catch (...) {
            if (!*alive)
                co_return;
            obs::ObsEventDraft draft;
            draft.type = "warning";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "ticket detail: start-service advisory lookup failed";
            draft.context["screen"] = "ticket_detail";
            draft.context["ticketId"] = id;
            services_.file(std::move(draft));
            emit notice(QStringLiteral("info"), tr3("Couldn't check the customer's notes. The service was started anyway.",
                                                    "無法查看顧客備註，服務仍已開始。", "无法查看顾客备注，服务仍已开始。"));
        }
        if (!*alive || !stillShowing(id))
            co_return;
    }
    const auto repo = repository_;
    std::function<QCoro::Task<>(std::int64_t)> write = [repo, lineId](std::int64_t ticketId) {
        return repo->startService(ticketId, lineId);
    };
    const QString reason = QStringLiteral("start_service");
    co_await edit(reason, std::move(write));
}

// Calls edit without waiting for it. A QCoro task starts at once and goes on when its handle is
// dropped, so these plain methods can start coroutines from the view. Starting and completing a
// line ask for no approval, unlike the other edits of a line.
void TicketDetailViewModel::completeService(qlonglong lineId) {
    const auto repo = repository_;
    edit(QStringLiteral("complete_service"),
         [repo, lineId](std::int64_t ticketId) { return repo->completeService(ticketId, lineId); });
}

void TicketDetailViewModel::removeService(qlonglong lineId) {
    runRemoveLine(QStringLiteral("service"), lineId);
}

// Asks before a removal that would leave the ticket empty. True means go ahead: either no question
// was needed, or it was confirmed with the panel still on the same ticket.
QCoro::Task<bool> TicketDetailViewModel::confirmIfLastLine(std::int64_t ticketId) {
    if (!ticket_)
        co_return false;
    const auto& t = *ticket_;
    // All five kinds of lines count together. One service and nothing else makes 1 and brings the
    // question; one service and one product make 2 and need none. A new kind of line has to be
    // added to this sum.
    const auto lines = t.services.size() + t.products.size() + t.giftCards.size() + t.packages.size() + t.vouchers.size();
    if (lines != 1 || !ports_.confirmDanger)
        co_return true;
    const auto alive = alive_;
    const QString title = tr3("Remove the last item?", "移除最後一個項目？", "移除最后一个项目？");
    const QString message = tr3("This will leave the ticket empty.", "這會讓這張單變成空的。", "这会让这张单变成空的。");
    const QString confirmLabel = tr3("Remove", "移除", "移除");
    const bool confirmed = co_await ports_.confirmDanger(title, message, confirmLabel);
    co_return confirmed && *alive && stillShowing(ticketId);
}

void TicketDetailViewModel::removeLine(const QString& kind, qlonglong lineId) {
    runRemoveLine(kind, lineId);
}

QCoro::Task<> TicketDetailViewModel::runRemoveLine(QString kind, std::int64_t lineId) {
    if (!ticket_ || ticket_->isClosed())
        co_return;
    static const QStringList kinds{QStringLiteral("service"), QStringLiteral("product"), QStringLiteral("giftCard"),
                                   QStringLiteral("package"), QStringLiteral("voucher")};
    // Unknown kinds have to stop here, because the last branch below takes whatever is left as a
    // voucher line.
    if (!kinds.contains(kind))
        co_return;
    // A line that holds a gift certificate is never kept back for later sending.
    const bool holdsVoucher = kind == QLatin1String("service") &&
                              std::any_of(ticket_->services.begin(), ticket_->services.end(), [lineId](const auto& s) {
                                  return s.id == lineId && s.voucherId.has_value();
                              });
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    // Removing a line needs the right to edit the order: without it a manager approves first, and
    // their token goes with the removal.
    const auto token = co_await editToken();
    if (!*alive || !token || !stillShowing(id))
        co_return;
    // The question comes after the approval, so a user who may not remove the line is not asked to
    // confirm it. The answer is stored first and the alive flag tested with it, before anything
    // else of the panel is used.
    const auto confirmIfLastLineResult = co_await confirmIfLastLine(id);
    if (!confirmIfLastLineResult || !*alive)
        co_return;
    const auto repo = repository_;
    const std::optional<std::string> sent = token->empty() ? std::nullopt : token;
    // One write function is built for the kind and handed to edit, so the five removals share one
    // path. Only a service also says whether it holds a certificate; that was read before the
    // waits, while the line was surely the one tapped.
    std::function<QCoro::Task<>(std::int64_t)> write;
    if (kind == QLatin1String("service"))
        write = [repo, lineId, holdsVoucher, sent](std::int64_t ticketId) {
            return repo->removeService(ticketId, lineId, holdsVoucher, sent);
        };
    else if (kind == QLatin1String("product"))
        write = [repo, lineId, sent](std::int64_t ticketId) { return repo->removeProduct(ticketId, lineId, sent); };
    else if (kind == QLatin1String("giftCard"))
        write = [repo, lineId, sent](std::int64_t ticketId) { return repo->removeGiftCardLine(ticketId, lineId, sent); };
    else if (kind == QLatin1String("package"))
        write = [repo, lineId, sent](std::int64_t ticketId) { return repo->removePackageLine(ticketId, lineId, sent); };
    else
        write = [repo, lineId, sent](std::int64_t ticketId) { return repo->removeVoucherLine(ticketId, lineId, sent); };
    // Most reasons are made from the kind, as in "remove_product_failed". The gift card has its
    // own text because its kind is spelled giftCard, which would not fit the underscores of the
    // others.
    const QString reason = kind == QLatin1String("giftCard") ? QStringLiteral("remove_gift_card_failed")
                                                             : QStringLiteral("remove_") + kind + QStringLiteral("_failed");
    co_await edit(reason, std::move(write));
}

void TicketDetailViewModel::staffTapped(qlonglong staffId, const QString& name) {
    if (onStaffTap_)
        onStaffTap_(staffId, name);
}

// Opens the add-service dialog for the ticket and keeps its model alive until it closes. The
// approval is obtained before the dialog opens. The dialog does its own writes and calls back
// through deps.changed.
QCoro::Task<> TicketDetailViewModel::runOpenAddService() {
    if (!ticket_ || ticket_->isClosed())
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    // The grant spans the whole dialog: its writes go out under the approving staff's token.
    const auto token = co_await editToken();
    // ticket_ is tested once more because a failed read during the wait resets it, and the list of
    // owners is built from it just below.
    if (!*alive || !token || !stillShowing(id) || !ticket_)
        co_return;
    if (!ports_.showAddService) {
        emit notice(QStringLiteral("error"), notAvailable());
        co_return;
    }
    AddServiceDialogViewModel::Deps deps;
    deps.ticketId = id;
    deps.owners = models::ticketLineOwners(
        *ticket_, [](std::int64_t n) { return tr3("Guest ", "客人 ", "客人 ") + QString::number(n); },
        tr3("Guest", "訪客", "访客"));
    deps.repository = repository_;
    const ScreenServices services = services_;
    deps.loadServices = [services]() { return fetchServiceChoices(services.requireClient()); };
    // The port is copied so that the prompt does not reach back into the panel. Without the port
    // promptOpenPrice stays unset. The prompt starts from a zero amount, as an open-priced service
    // has no price yet.
    const auto askAmount = ports_.askAmount;
    if (askAmount)
        deps.promptOpenPrice = [askAmount](QString serviceName) {
            return askAmount(tr3("Open Price", "開放定價", "开放定价"), serviceName, Money());
        };
    deps.offerAddOns = ports_.offerAddOns;
    // The dialog may outlast the panel, so the callback tests the shared flag before it touches
    // the view model.
    deps.changed = [this, alive] {
        if (*alive)
            invalidateAll();
    };
    // Only a real token is handed over; an empty one means no approval was needed, and grantToken
    // is then left as it is.
    if (!token->empty())
        deps.grantToken = *token;
    deps.takeHeldToken = ports_.takeHeldToken;
    deps.report = [services](obs::ObsEventDraft draft) { services.file(std::move(draft)); };
    deps.errorToast = [this, alive, services](QString text) {
        if (services.toast)
            services.toast->error(text);
        else if (*alive)
            emit notice(QStringLiteral("error"), text);
    };
    auto* dialog = new AddServiceDialogViewModel(std::move(deps));
    services.onLanguageChange(dialog, [dialog] { emit dialog->changed(); });
    dialog->load();
    // Returns when the dialog is done. From here on only the dialog is used, not the panel, so
    // nothing has to be tested. It was made without a parent and is disposed of here.
    co_await ports_.showAddService(dialog);
    dialog->close();
    dialog->deleteLater();
}

// The keys come from the rows of the e-gift section. returnId matters only for a pay-out, which
// concerns one return of a deduction; the other two act on the whole deduction. Another key does
// nothing.
void TicketDetailViewModel::egiftAction(const QString& key, qlonglong deductionId, qlonglong returnId) {
    if (key == QLatin1String("retry"))
        runEgiftRetry(deductionId);
    else if (key == QLatin1String("release"))
        runEgiftRelease(deductionId);
    else if (key == QLatin1String("payOut"))
        runEgiftPayOut(deductionId, returnId);
}

void TicketDetailViewModel::reportEgift(const char* operation, std::exception_ptr failure) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::string("TicketEgiftSection.") + operation + " failed";
    draft.context = nlohmann::ordered_json{{"ticketId", shown_.value_or(0)}};
    draft.error = std::move(failure);
    services_.file(std::move(draft));
}

// Wraps an e-gift request: one at a time, with the busy state shown and the ticket read again
// afterwards. The new read follows a failure too, because a request whose answer was lost may
// still have been carried out.
QCoro::Task<> TicketDetailViewModel::runEgift(std::function<QCoro::Task<>()> action) {
    if (egiftBusy_)
        co_return;
    const auto alive = alive_;
    egiftBusy_ = true;
    notify();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    egiftBusy_ = false;
    notify();
    invalidateAll();
    // Thrown on only after the busy state is cleared and the new read has begun. The three actions
    // in this class catch their own errors, so this serves an action that does not.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> TicketDetailViewModel::runEgiftRetry(std::int64_t deductionId) {
    if (!ticket_ || egiftBusy_)
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    const auto client = egiftClient_;
    std::function<QCoro::Task<>()> action = [this, alive, client, deductionId, id] {
        // The inner coroutine gets its values as parameters, which are copied into its frame;
        // captures would be lost with the lambda object. It handles its own failure, so runEgift
        // sees a normal end.
        return [](TicketDetailViewModel* self, std::decay_t<decltype(alive)> alive, std::decay_t<decltype(client)> client,
                  std::int64_t deductionId, std::int64_t id) -> QCoro::Task<> {
            try {
                co_await client->retryOnTicket(id, deductionId);
            } catch (...) {
                if (!*alive)
                    co_return;
                self->reportEgift("retry", std::current_exception());
                if (self->stillShowing(id))
                    emit self->notice(QStringLiteral("error"), tr3("Couldn't reach the main device. Please try again.",
                                                                   "無法連線到主機，請再試一次。", "无法连接到主机，请再试一次。"));
            }
        }(this, alive, client, deductionId, id);
    };
    co_await runEgift(std::move(action));
}

// Gives back an e-gift deduction after a confirmation. The deduction is copied first, since the
// ticket may be read again while the question is open, and one no longer among the shown ones ends
// the method.
QCoro::Task<> TicketDetailViewModel::runEgiftRelease(std::int64_t deductionId) {
    if (!ticket_ || egiftBusy_)
        co_return;
    std::optional<models::TicketEgiftDto> deduction;
    for (const auto& d : ticket_->shownEgift())
        if (d.deductionId == deductionId)
            deduction = d;
    if (!deduction)
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    const QString amount = utils::formatCents(deduction->amountCents);
    const QString label = egiftLegLabel(deduction->maskedRef);
    // After a card payment was started the question says how to check out again without charging twice.
    std::optional<QString> pendingCard;
    if (ports_.pendingCardSale)
        if (const auto sale = ports_.pendingCardSale(id))
            pendingCard = utils::formatCents(sale->cents());
    // A device without the port counts as having no card terminal, and the question is worded for
    // that.
    const bool noTerminal = !ports_.hasCardTerminal || !ports_.hasCardTerminal();
    const QString message =
        checkout::egiftReleaseConfirmMessage(activeLanguage(), amount, label, pendingCard, deduction->cardStarted, noTerminal);
    // Without a way to ask, nothing is released. This is the opposite of confirmIfLastLine, which
    // goes ahead when it cannot ask, because here a payment is undone.
    if (!ports_.confirmDanger)
        co_return;
    const QString title = tr3("Release the e-gift payment?", "釋放電子禮品卡扣款？", "释放电子礼品卡扣款？");
    const QString confirmLabel = tr3("Release e-gift", "釋放電子禮品卡", "释放电子礼品卡");
    const bool confirmed = co_await ports_.confirmDanger(title, message, confirmLabel);
    if (!*alive || !confirmed || !stillShowing(id))
        co_return;
    const QString generic = tr3("Couldn't release the e-gift payment now. Please try again.",
                                "目前無法釋放電子禮品卡扣款，請再試一次。", "目前无法释放电子礼品卡扣款，请再试一次。");
    const auto client = egiftClient_;
    std::optional<std::string> token;
    // At most two attempts. The first goes without a token; if it is refused with 403 and a
    // manager approves, the second carries their token. A second 403 finds attempt at 1, skips the
    // prompt and ends with the message about the permission. The other outcomes leave the loop in
    // the first round.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::exception_ptr failure;
        // `failure` is this coroutine's own, which outlives the call it awaits.
        std::function<QCoro::Task<>()> action = [client, deductionId, token, &failure] {
            return [](std::decay_t<decltype(client)> client, std::int64_t deductionId, std::optional<std::string> token,
                      std::exception_ptr* failure) -> QCoro::Task<> {
                try {
                    co_await client->release(deductionId, token);
                } catch (...) {
                    *failure = std::current_exception();
                }
            }(client, deductionId, token, &failure);
        };
        co_await runEgift(std::move(action));
        if (!*alive)
            co_return;
        if (!failure) {
            if (stillShowing(id))
                emit notice(QStringLiteral("info"), tr3("The e-gift payment was released.", "已釋放電子禮品卡扣款。",
                                                        "已释放电子礼品卡扣款。"));
            co_return;
        }
        // A status of 0 means no reply came back. There is no refusal to explain then, so it is
        // reported and the general text is shown.
        const int status = network::replyStatus(failure);
        if (status == 0) {
            reportEgift("release", failure);
            if (stillShowing(id))
                emit notice(QStringLiteral("error"), generic);
            co_return;
        }
        if (!stillShowing(id))
            co_return;
        // The first refusal of the right asks a manager once; a second one is told.
        if (status == 403 && attempt == 0 && ports_.privilegeToken) {
            const auto approved = co_await ports_.privilegeToken(Permission::refundOrder);
            if (!*alive || !approved || !stillShowing(id))
                co_return;
            // An approval without a token of its own is sent as no token. The loop then builds a
            // new action, because the old one holds a copy of the earlier, empty token.
            token = approved->empty() ? std::nullopt : approved;
            continue;
        }
        reportEgift("release", failure);
        const std::string code = network::replyCode(failure);
        emit notice(QStringLiteral("error"),
                    status == 403 ? tr3("A manager with the Refund permission must approve this.", "需要有退款權限的管理者核准。",
                                        "需要有退款权限的管理者核准。")
                    : code == "egift_invalid_state"
                        ? *refusalWords(activeLanguage(), code, RefusalVoice::egiftRelease)
                        : generic);
        co_return;
    }
}

// Pays a failed e-gift return out of the cash drawer. The steps are a check of the return, a
// question naming the amount, the refund permission, and one single request. A failed request is
// not tried again from here.
QCoro::Task<> TicketDetailViewModel::runEgiftPayOut(std::int64_t deductionId, std::int64_t returnId) {
    if (!ticket_ || egiftBusy_)
        co_return;
    std::optional<models::TicketEgiftDto> deduction;
    std::optional<models::TicketEgiftReturnDto> giveBack;
    for (const auto& d : ticket_->shownEgift())
        if (d.deductionId == deductionId)
            for (const auto& r : d.returns)
                if (r.id == returnId) {
                    // Both values are set together, so testing giveBack below also covers the use
                    // of deduction further on.
                    deduction = d;
                    giveBack = r;
                }
    // Only a return that failed and is marked as payable in cash goes on. This is tested again
    // here because the row that was tapped may be older than the ticket now held.
    if (!giveBack || !giveBack->isFailed() || !giveBack->cashPayable)
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    const QString amount = utils::formatCents(giveBack->amountCents);
    const QString label = egiftLegLabel(deduction->maskedRef);
    const QString message = payOutMessage(amount, label, giveBack->isReversalLimit());
    if (!ports_.confirmDanger)
        co_return;
    const QString title = payOutTitle(amount);
    const QString confirmLabel = tr3("Pay out cash", "改付現金", "改付现金");
    const bool confirmed = co_await ports_.confirmDanger(title, message, confirmLabel);
    if (!*alive || !confirmed || !stillShowing(id))
        co_return;
    // The permission is settled before the request, unlike the release, which waits for a refusal
    // first. The panel is tested again after it, so the pay-out cannot start for a ticket no
    // longer shown.
    const auto token = co_await tokenFor(Permission::refundOrder);
    if (!*alive || !token || !stillShowing(id))
        co_return;
    const std::optional<std::string> sent = token->empty() ? std::nullopt : token;
    const auto client = egiftClient_;
    std::exception_ptr failure;
    // `failure` is this coroutine's own, which outlives the call it awaits.
    std::function<QCoro::Task<>()> action = [client, returnId, sent, &failure] {
        return [](std::decay_t<decltype(client)> client, std::int64_t returnId, std::optional<std::string> sent,
                  std::exception_ptr* failure) -> QCoro::Task<> {
            try {
                co_await client->resolveWithCash(returnId, sent);
            } catch (...) {
                *failure = std::current_exception();
            }
        }(client, returnId, sent, &failure);
    };
    co_await runEgift(std::move(action));
    // The cash session screens learn of the pay-out from the primary's reply, shown or not.
    if (!*alive)
        co_return;
    if (!failure) {
        if (stillShowing(id))
            emit notice(QStringLiteral("info"), paidOutText(amount));
        co_return;
    }
    reportEgift("payOut", failure);
    if (!stillShowing(id))
        co_return;
    const QString otherwise = tr3("Couldn't pay out now. Check the ticket, then try again.",
                                  "目前無法改付現金。請先查看這張單，再試一次。", "目前无法改付现金。请先查看这张单，再试一次。");
    const int status = network::replyStatus(failure);
    const std::string code = network::replyCode(failure);
    QString text = otherwise;
    // A lost answer has to be told apart first. The pay-out may have been recorded in that case,
    // and the general text, which invites another try, could lead to the cash being handed over
    // twice. The refused permission and the known refusal codes follow, and the general text is
    // left for the rest.
    if (TicketEgiftClient::isLostAnswer(failure))
        text = payOutLostText(amount);
    else if (status == 403)
        text = tr3("A manager with the Refund permission must approve this.", "需要有退款權限的管理者核准。",
                   "需要有退款权限的管理者核准。");
    else if (code == "egift_invalid_state" || code == "no_open_session")
        text = *refusalWords(activeLanguage(), code, RefusalVoice::egiftPayOut);
    emit notice(QStringLiteral("error"), text);
}

void TicketDetailViewModel::editLinePrice(const QString& kind, qlonglong lineId) {
    runEditLinePrice(kind, lineId);
}

// Changes the price of a product or service line. It needs the right to override prices, not the
// right to edit the order that most other line edits ask for.
QCoro::Task<> TicketDetailViewModel::runEditLinePrice(QString kind, std::int64_t lineId) {
    if (!ticket_ || ticket_->isClosed())
        co_return;
    const bool product = kind == QLatin1String("product");
    QString name;
    std::optional<Money> current;
    if (product) {
        for (const auto& p : ticket_->products)
            if (p.id == lineId) {
                name = p.name;
                current = p.price;
            }
    } else if (kind == QLatin1String("service")) {
        for (const auto& s : ticket_->services)
            if (s.id == lineId && !s.isRedeemed()) {
                name = s.serviceName;
                current = s.price;
            }
    }
    // current also tells whether the line was found. It stays empty for an unknown kind, for an id
    // no longer on the ticket and for a redeemed service, whose price is not open to editing. A
    // price of zero is still a value and passes.
    if (!current)
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    const auto token = co_await tokenFor(Permission::overridePrice);
    if (!*alive || !token || !stillShowing(id))
        co_return;
    if (!ports_.askAmount) {
        emit notice(QStringLiteral("error"), notAvailable());
        co_return;
    }
    const QString title = tr3("Edit Price", "修改金額", "修改金额");
    const Money start = *current;
    const auto amount = co_await ports_.askAmount(title, name, start);
    if (!*alive || !amount || !stillShowing(id))
        co_return;
    const auto repo = repository_;
    // The amount is copied into the write as it was entered; the old price only served as the
    // starting value of the prompt.
    const Money price = *amount;
    const std::optional<std::string> sent = token->empty() ? std::nullopt : token;
    std::function<QCoro::Task<>(std::int64_t)> write;
    if (product)
        write = [repo, lineId, price, sent](std::int64_t ticketId) {
            return repo->overrideProductLinePrice(ticketId, lineId, price, sent);
        };
    else
        write = [repo, lineId, price, sent](std::int64_t ticketId) {
            return repo->overrideServiceLinePrice(ticketId, lineId, price, sent);
        };
    const QString reason = product ? QStringLiteral("override_product_price_failed") : QStringLiteral("override_service_price_failed");
    co_await edit(reason, std::move(write));
}

void TicketDetailViewModel::reassignProductSeller(qlonglong lineId) {
    runReassignProductSeller(lineId);
}

// Lets the user pick another seller for a product line and hands the choice on. The present seller
// is copied before the picker opens because line points into the ticket's list.
QCoro::Task<> TicketDetailViewModel::runReassignProductSeller(std::int64_t lineId) {
    if (!ticket_ || ticket_->isClosed())
        co_return;
    const auto line = std::find_if(ticket_->products.begin(), ticket_->products.end(),
                                   [lineId](const auto& p) { return p.id == lineId; });
    if (line == ticket_->products.end())
        co_return;
    const std::optional<std::int64_t> current = line->sellerStaffId;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    if (!ports_.pickStaff) {
        emit notice(QStringLiteral("error"), notAvailable());
        co_return;
    }
    StaffPickRequest request;
    request.title = tr3("Reassign Staff", "更換服務員", "更换服务员");
    request.currentStaffId = current;
    request.anyLabel = tr3("Any", "任意", "任意");
    request.tagOffShift = true;
    // The answer is an optional inside an optional. No outer value means the picker was closed; an
    // outer value with nothing inside means "Any" and clears the seller. With seller 4 on the
    // line, closing changes nothing, "Any" clears it, and 4 again is ignored.
    const auto picked = co_await ports_.pickStaff(request);
    if (!*alive || !picked || !stillShowing(id))
        co_return;
    // The same seller again, or "Any" on a line without one, changes nothing.
    if (*picked == current)
        co_return;
    co_await runReassignProductStaff(lineId, *picked);
}

// Writes the new seller, or clears it when staffId is empty. The names are gathered only for the
// log entry: a product without a name appears as "product #12", an unknown staff member as "staff
// #4".
QCoro::Task<> TicketDetailViewModel::runReassignProductStaff(std::int64_t lineId, std::optional<std::int64_t> staffId) {
    if (!ticket_ || ticket_->isClosed())
        co_return;
    // Names are read before anything waits: the ticket may be read again meanwhile.
    QString productName = QStringLiteral("product #") + QString::number(lineId);
    for (const auto& p : ticket_->products)
        if (p.id == lineId && !p.name.isEmpty())
            productName = p.name;
    QString staffName;
    if (staffId) {
        const auto known = ports_.staffName ? ports_.staffName(*staffId) : std::nullopt;
        staffName = known.value_or(QStringLiteral("staff #") + QString::number(*staffId));
    }
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    const auto token = co_await editToken();
    if (!*alive || !token || !stillShowing(id))
        co_return;
    const auto repo = repository_;
    const std::optional<std::string> sent = token->empty() ? std::nullopt : token;
    std::function<QCoro::Task<>(std::int64_t)> write = [repo, lineId, staffId, sent](std::int64_t ticketId) {
        return repo->reassignProductStaff(ticketId, lineId, staffId, sent);
    };
    // Runs in edit after the write succeeded, so a refused change leaves no entry. It uses the
    // copied names, not the ticket, which may have been replaced by then.
    std::function<void(std::int64_t)> done = [this, productName, staffName, staffId](std::int64_t ticketId) {
        const QString ticketText = QStringLiteral(" on ticket #") + QString::number(ticketId);
        if (staffId)
            logOperation(QStringLiteral("product_staff_reassigned"),
                         QStringLiteral("Reassigned ") + productName + QStringLiteral(" to ") + staffName + ticketText);
        else
            logOperation(QStringLiteral("product_staff_reassigned"),
                         QStringLiteral("Cleared the staff on ") + productName + ticketText);
    };
    const QString reason = QStringLiteral("reassign_product_staff_failed");
    co_await edit(reason, std::move(write), std::move(done));
}

void TicketDetailViewModel::reassignServiceStaff(qlonglong lineId) {
    runReassignServiceStaff(lineId);
}

// Lets the user pick another staff member for a service line. Closed tickets are let through, as
// services() may offer this on them; only a voided ticket is refused.
QCoro::Task<> TicketDetailViewModel::runReassignServiceStaff(std::int64_t lineId) {
    // One picker at a time: a second tap while one is open is ignored.
    if (!ticket_ || reassignInFlight_ || ticket_->isVoided())
        co_return;
    const auto line = std::find_if(ticket_->services.begin(), ticket_->services.end(),
                                   [lineId](const auto& s) { return s.id == lineId; });
    if (line == ticket_->services.end())
        co_return;
    if (!ports_.pickStaff) {
        emit notice(QStringLiteral("error"), notAvailable());
        co_return;
    }
    // With several people on a line, only the first counts as the present one, both for the mark
    // in the picker and for the test whether anything changed.
    const std::optional<std::int64_t> current =
        line->assignments.empty() ? std::nullopt : std::optional<std::int64_t>(line->assignments.front().staffId);
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    reassignInFlight_ = true;
    StaffPickRequest request;
    request.title = tr3("Reassign Staff", "更換服務員", "更换服务员");
    request.currentStaffId = current;
    std::optional<std::optional<std::int64_t>> picked;
    try {
        picked = co_await ports_.pickStaff(request);
    } catch (...) {
        // The next tap must work again.
        if (*alive)
            reassignInFlight_ = false;
        // Passed on after the flag is cleared, so the failure itself is not swallowed here.
        throw;
    }
    if (!*alive)
        co_return;
    reassignInFlight_ = false;
    // A closed picker, a choice of nobody, the same person again or another ticket on display ends
    // this. A service line can therefore be given to someone else here but not left without staff,
    // unlike a product line.
    if (!picked || !*picked || **picked == current || !stillShowing(id))
        co_return;
    co_await runReassignStaff(lineId, **picked);
}

// Writes the new staff member of a service line. The actor is read together with the names, before
// the wait for the approval, and goes to the repository beside the token.
QCoro::Task<> TicketDetailViewModel::runReassignStaff(std::int64_t lineId, std::int64_t staffId) {
    if (!ticket_)
        co_return;
    // Names are read before anything waits: the ticket may be read again meanwhile.
    QString serviceName = QStringLiteral("service #") + QString::number(lineId);
    for (const auto& s : ticket_->services)
        if (s.id == lineId && !s.serviceName.isEmpty())
            serviceName = s.serviceName;
    const auto known = ports_.staffName ? ports_.staffName(staffId) : std::nullopt;
    const QString staffName = known.value_or(QStringLiteral("staff #") + QString::number(staffId));
    const std::optional<std::int64_t> actor = ports_.actor ? ports_.actor() : std::nullopt;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    const auto token = co_await editToken();
    if (!*alive || !token || !stillShowing(id))
        co_return;
    const auto repo = repository_;
    const std::optional<std::string> sent = token->empty() ? std::nullopt : token;
    std::function<QCoro::Task<>(std::int64_t)> write = [repo, lineId, staffId, actor, sent](std::int64_t ticketId) {
        return repo->reassignStaffUnder(ticketId, lineId, staffId, actor, sent);
    };
    std::function<void(std::int64_t)> done = [this, serviceName, staffName](std::int64_t ticketId) {
        logOperation(QStringLiteral("service_reassigned"), QStringLiteral("Reassigned ") + serviceName + QStringLiteral(" to ") +
                                                              staffName + QStringLiteral(" on ticket #") + QString::number(ticketId));
    };
    const QString reason = QStringLiteral("reassign_staff_failed");
    co_await edit(reason, std::move(write), std::move(done));
}

void TicketDetailViewModel::loadServiceChoices() {
    utils::detach(
        [](TicketDetailViewModel* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
            // The task is kept in a variable and awaited in a second step. The services are used
            // before the wait, while the view model surely exists; afterwards the alive flag has
            // to be tested before the result is stored.
            auto reading = fetchServiceChoices(self->services_.requireClient());
            const auto services = co_await std::move(reading);
            if (!*alive)
                co_return;
            self->serviceChoices_ = detailServiceChoiceRows(services);
            self->notify();
        }(this, alive_),
        [this, alive = alive_](std::exception_ptr failure) {
            if (*alive)
                showError(failure);
        });
}

// The view hands back the dollars it got from detailServiceChoiceRows, and they become Money at
// once, so from here on the price is no longer a floating-point number.
void TicketDetailViewModel::addService(qlonglong serviceId, const QString& name, double catalogueDollars, bool openPriced) {
    runAddService(serviceId, name, Money::fromDollars(catalogueDollars), openPriced);
}

// Adds a service to the ticket for its first customer, or for no customer if there is none. Unlike
// the dialog of runOpenAddService, it makes one write through edit.
QCoro::Task<> TicketDetailViewModel::runAddService(std::int64_t serviceId, QString name, std::optional<Money> catalogue,
                                                   bool openPriced) {
    if (!ticket_ || ticket_->isClosed())
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    const auto token = co_await editToken();
    if (!*alive || !token || !stillShowing(id))
        co_return;
    const std::optional<std::int64_t> customerId =
        ticket_->customers.empty() ? std::nullopt : std::optional<std::int64_t>(ticket_->customers.front().id);
    const auto repo = repository_;
    // An open-priced service starts at zero whatever the catalogue says. Zero is what isOpenPriced
    // looks for, so the line is priced later, at the latest by the gate in runCheckout.
    const Money price = openPriced ? Money() : catalogue.value_or(Money());
    AddServiceOptions options;
    if (!token->empty())
        options.actionToken = *token;
    std::function<QCoro::Task<>(std::int64_t)> write = [repo, customerId, price, serviceId, name, options](std::int64_t ticketId) {
        return discardLineId(repo->addService(ticketId, customerId, price, serviceId, name, options));
    };
    const QString reason = QStringLiteral("add_service");
    co_await edit(reason, std::move(write));
}

// Leads an open ticket to payment in three stages: prices for the open-priced lines, a shortcut
// for a ticket with nothing left to pay, then the checkout itself. Each stage can end the method,
// and the shown ticket is tested again after the waits.
QCoro::Task<> TicketDetailViewModel::runCheckout() {
    if (!ticket_ || ticket_->isClosed())
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    const auto repo = repository_;
    // Every open-priced line gets its price before the checkout opens; a cancelled gate writes nothing.
    std::vector<std::pair<std::int64_t, QString>> gate;
    for (const auto& s : ticket_->services)
        if (isOpenPriced(s))
            gate.emplace_back(s.id, s.serviceName);
    if (!gate.empty()) {
        if (!ports_.openPrice) {
            emit notice(QStringLiteral("error"), notAvailable());
            co_return;
        }
        std::vector<std::pair<std::int64_t, Money>> prices;
        // The prices are all collected before the first is written. With three open lines, closing
        // the second prompt leaves the first unpriced as well, so the ticket is not left half done
        // by a change of mind.
        for (const auto& [lineId, serviceName] : gate) {
            const auto price = co_await ports_.openPrice(serviceName);
            if (!*alive || !stillShowing(id) || !price)
                co_return;
            prices.emplace_back(lineId, *price);
        }
        std::optional<std::string> token;
        // A missing approval prompt ends the checkout here, whereas tokenFor would go on without a
        // token. No value from the prompt means the approval was declined and ends it too.
        if (!(ports_.can && ports_.can(Permission::overridePrice))) {
            if (!ports_.privilegeToken)
                co_return;
            token = co_await ports_.privilegeToken(Permission::overridePrice);
            if (!*alive || !token || !stillShowing(id))
                co_return;
        }
        try {
            for (const auto& [lineId, price] : prices)
                co_await repo->overrideServiceLinePrice(id, lineId, price, token);
        } catch (...) {
            if (*alive) {
                reportFailure(QStringLiteral("open_price_gate_price_failed"), std::current_exception());
                if (stillShowing(id))
                    showError(std::current_exception());
            }
            co_return;
        }
        if (!*alive || !stillShowing(id))
            co_return;
        // This starts a new read but does not wait for it, so ticket_ below may still be the one
        // from before the prices. That is enough here, since only redemptions are looked at, and
        // those were not changed.
        invalidateAll();
    }
    const bool redeemed = std::any_of(ticket_->services.begin(), ticket_->services.end(),
                                      [](const auto& s) { return s.isRedeemed(); });
    // The shortcut is tried only when a line is redeemed and both ports exist. The amount due
    // comes from the quote and is not worked out here.
    if (redeemed && ports_.zeroDueQuote && ports_.completeZeroDue) {
        std::optional<Money> due;
        try {
            due = co_await ports_.zeroDueQuote(id);
        } catch (...) {
            // A quote that fails leaves the amount empty, so the normal checkout opens as if there
            // were no shortcut. The failure is reported but not shown.
            if (*alive)
                reportFailure(QStringLiteral("zero_due_quote_failed"), std::current_exception());
        }
        if (!*alive || !stillShowing(id))
            co_return;
        // Whole cents: nothing due is zero cents (0.004 rounds to nothing, 0.005 to a cent).
        if (due && due->cents() <= 0) {
            try {
                const bool completed = co_await ports_.completeZeroDue(id);
                if (!*alive || !stillShowing(id))
                    co_return;
                if (completed) {
                    invalidateAll();
                    close();
                }
            } catch (...) {
                if (*alive) {
                    reportFailure(QStringLiteral("zero_due_complete_failed"), std::current_exception());
                    if (stillShowing(id))
                        showError(std::current_exception());
                }
            }
            // With nothing due the method ends here in each case, even if the completion was
            // declined or failed. The payment screen is not opened for an amount of zero.
            co_return;
        }
    }
    if (!ports_.openCheckout) {
        emit notice(QStringLiteral("error"), notAvailable());
        co_return;
    }
    bool completed = false;
    std::exception_ptr failure;
    checkingOut_ = true;
    notify();
    try {
        completed = co_await ports_.openCheckout(id);
    } catch (...) {
        // Kept until the checkout flag has been cleared and the panel refreshed; the error is
        // shown after that, if the ticket is still on display.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // A paid ticket's panel closes before the dialog holding it would come back into view.
    if (completed && stillShowing(id)) {
        invalidateAll();
        close();
    }
    // Cleared only after a completed ticket has asked for its panel to close. It is also cleared
    // after a failure or an unfinished checkout, so the panel comes back.
    checkingOut_ = false;
    notify();
    if (!stillShowing(id) || completed)
        co_return;
    // Reached when the checkout ended unfinished with the same ticket on display. A failure is
    // shown; a checkout that was just left may have changed the ticket, so it is read again.
    if (failure)
        showError(failure);
    else
        invalidateAll();
}

// Prints the receipt again without changing the ticket, so there is no approval, no busy state and
// no new read. The result is told even if another ticket is shown by then, because the notice is
// about the printer and not about the ticket.
QCoro::Task<> TicketDetailViewModel::runReprint() {
    if (!ticket_)
        co_return;
    const auto id = ticket_->ticket.id;
    const auto alive = alive_;
    if (!ports_.printReceipt) {
        emit notice(QStringLiteral("error"), notAvailable());
        co_return;
    }
    try {
        co_await ports_.printReceipt(id);
        if (*alive)
            emit notice(QStringLiteral("info"), tr3("Receipt sent to the printer.", "收據已送至印表機。", "收据已送至打印机。"));
    } catch (...) {
        if (*alive) {
            reportFailure(QStringLiteral("reprint"), std::current_exception());
            emit notice(QStringLiteral("error"), printing::printFailureText(activeLanguage(), std::current_exception()));
        }
    }
}

} // namespace glimmerpad::ticket
