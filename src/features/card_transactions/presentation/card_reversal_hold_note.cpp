/*
 * Explains an unrecorded card refund that holds a sale and runs the manager's clearing of a stale
 * hold. cardReversalHoldNotePorts connects a repository to the model, which reads the hold, turns
 * it into a status and, after a successful clear, reads again. A generation counter lets a newer
 * state win over a read still under way. The coroutines can outlast the screen that started them,
 * so they check that it is still there before touching it.
 */
#include "features/card_transactions/presentation/card_reversal_hold_note.h"

#include "core/network/client/api_client.h"
#include "core/utils/english_date_format.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/money_commit.h"

namespace glimmerpad {

namespace {

const QString kHoldNoteDash = QStringLiteral("—");

// True only for a 409 reply with this exact code. An ApiError without a reply, or any other
// exception, counts as an ordinary failure.
bool holdClearRefusedAsActive(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        return e.reply && e.reply->status == 409 && e.errorCode() == "card_reversal_hold_active";
    } catch (...) {
        return false;
    }
}

obs::ObsEventDraft holdClearFailedEvent(bool active, std::int64_t ticketId, std::exception_ptr failure) {
    obs::ObsEventDraft event;
    event.type = "error";
    event.severity = obs::ObsSeverity::warning;
    event.message = "card reversal hold: manager clear failed";
    event.context = {{"reason", active ? "card_reversal_hold_active" : "card_reversal_hold_clear_failed"},
                     {"ticketId", ticketId}};
    event.error = std::move(failure);
    return event;
}

} // namespace

QString cardReversalHoldMessage(const CardReversalHoldDto& hold, const DeviceNameLookup& deviceName, bool note,
                                const QDateTime& now) {
    QString device = kHoldNoteDash;
    // The lookup may be an empty function, and calling that would throw, so it is tested first.
    // The device falls back from a non-empty roster name to its id and then to the dash.
    if (const auto named = deviceName ? deviceName(hold.deviceId) : std::nullopt; named && !named->isEmpty())
        device = *named;
    else if (!hold.deviceId.isEmpty())
        device = hold.deviceId;
    const QString staff = hold.staffName.isEmpty() ? kHoldNoteDash : hold.staffName;
    QString time = kHoldNoteDash;
    if (hold.acquiredAt) {
        const QDateTime local = hold.acquiredAt->toLocalTime();
        // Both days are compared in local time. A hold taken at 23:50 and read at 00:10 shows its
        // date too, while one from earlier the same day shows only the time.
        time = local.date() == now.toLocalTime().date() ? utils::formatEnglishTime(local)
                                                        : utils::formatEnglishDateTime(local);
    }
    const QString en = QStringLiteral("A card refund for this sale was started on ") + device + QStringLiteral(" by ") +
                       staff + QStringLiteral(" at ") + time + QStringLiteral(" and is not recorded yet.") +
                       (note ? QString() : QStringLiteral(" Nothing was refunded now."));
    const QString hant = QStringLiteral("這筆刷卡交易已有一筆刷卡退款於 ") + time + QStringLiteral(" 由 ") + staff +
                         QStringLiteral(" 在 ") + device + QStringLiteral(" 開始，但還沒記帳。") +
                         (note ? QString() : QStringLiteral("這次沒有退款。"));
    const QString hans = QStringLiteral("这笔刷卡交易已有一笔刷卡退款于 ") + time + QStringLiteral(" 由 ") + staff +
                         QStringLiteral(" 在 ") + device + QStringLiteral(" 开始，但还没记账。") +
                         (note ? QString() : QStringLiteral("这次没有退款。"));
    return tr3(en, hant, hans);
}

std::optional<CardReversalHoldDto> cardReversalHoldForTicket(const std::vector<CardReversalHoldDto>& holds,
                                                             std::int64_t ticketId) {
    for (const auto& h : holds) {
        if (h.ticketId == ticketId)
            return h;
    }
    return std::nullopt;
}

// The order is attestation, then permission, then the request. The arguments are taken by value so
// that the coroutine owns them while it is suspended.
QCoro::Task<bool> clearCardReversalHold(ClearHoldPorts ports, CardReversalHoldDto hold) {
    // A missing `mounted` port counts as still mounted.
    const auto mounted = [&ports] { return !ports.mounted || ports.mounted(); };
    const bool attested =
        co_await ports.confirm(cardReversalHoldMessage(hold, ports.deviceName, true),
                               MoneyCommitTexts::holdSaleReference(hold.origMerchantOrderNo, hold.ticketId));
    if (!attested || !mounted())
        co_return false;
    // Missing ports work the other way here: without canSettleCardBatch the right is taken as
    // absent, and without `elevate` it cannot be granted, so the hold stays.
    if (!ports.canSettleCardBatch || !ports.canSettleCardBatch()) {
        bool granted = false;
        if (ports.elevate)
            granted = co_await ports.elevate();
        if (!granted || !mounted())
            co_return false;
    }
    // The failure is kept and handled after the try block, so an exception from holdsChanged or
    // the toast is not mistaken for a failed clear.
    std::exception_ptr failure;
    try {
        co_await ports.clear(hold.ticketId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The hold is already cleared at this point, so the result stays true even though nobody
        // is left to notify.
        if (!mounted())
            co_return true;
        if (ports.holdsChanged)
            ports.holdsChanged();
        if (ports.toast)
            ports.toast->success(tr3("Hold cleared. Refund and Void are available again.",
                                     "已清除鎖定，可以再使用退款與作廢。", "已清除锁定，可以再使用退款与作废。"));
        co_return true;
    }
    const bool active = holdClearRefusedAsActive(failure);
    // Reported even when the screen is gone; only the toast below depends on it.
    if (ports.report)
        ports.report(holdClearFailedEvent(active, hold.ticketId, failure));
    if (mounted() && ports.toast) {
        ports.toast->error(active
                               ? tr3("This card refund started less than 10 minutes ago and may still be running. Try "
                                     "again later.",
                                     "這筆刷卡退款開始還不到 10 分鐘，可能仍在進行中。請稍後再試。",
                                     "这笔刷卡退款开始还不到 10 分钟，可能仍在进行中。请稍后再试。")
                               : tr3("Couldn't clear the hold. Try again.", "無法清除鎖定，請再試一次。",
                                     "无法清除锁定，请再试一次。"));
    }
    co_return false;
}

// load() is started without being awaited. With no loadHold port it returns at once, and the
// status stays as it was until the screen calls one of the show functions.
void CardReversalHoldNoteModel::setPorts(Ports ports) {
    ports_ = std::move(ports);
    load();
}

// Raising the generation makes a read still in progress drop its result instead of overwriting
// this state.
void CardReversalHoldNoteModel::present(Status status, std::optional<CardReversalHoldDto> hold) {
    ++generation_;
    status_ = status;
    hold_ = std::move(hold);
    emit changed();
}

void CardReversalHoldNoteModel::showLoading() {
    present(Status::Loading, std::nullopt);
}

void CardReversalHoldNoteModel::showFailed() {
    present(Status::Failed, std::nullopt);
}

void CardReversalHoldNoteModel::showHold(std::optional<CardReversalHoldDto> hold) {
    // Worked out before `hold` is moved away on the next line.
    const Status status = !hold ? Status::None : hold->stale ? Status::Stale : Status::Held;
    present(status, std::move(hold));
}

QString CardReversalHoldNoteModel::message() const {
    // The status has to be checked as well, because load() leaves the previous hold in place while
    // it is Loading.
    if (!hold_ || (status_ != Status::Held && status_ != Status::Stale))
        return {};
    return cardReversalHoldMessage(*hold_, ports_.deviceName, true);
}

QString CardReversalHoldNoteModel::failedText() const {
    return tr3("Can't check with the main register whether a card refund for this sale is in progress, so "
               "Refund and Void are hidden for now.",
               "無法向主機確認這筆刷卡交易是否有退款正在進行，退款與作廢先暫時隱藏。",
               "无法向主机确认这笔刷卡交易是否有退款正在进行，退款与作废先暂时隐藏。");
}

QString CardReversalHoldNoteModel::retryLabel() const {
    return tr3("Retry", "重試", "重试");
}

QString CardReversalHoldNoteModel::clearLabel() const {
    return tr3("Clear (manager)", "清除（管理者）", "清除（管理者）");
}

void CardReversalHoldNoteModel::showSample(int status) {
    ++generation_;
    CardReversalHoldDto hold;
    hold.ticketId = 57;
    // The markup in the name shows whether a view prints it literally or renders it as rich text.
    hold.staffName = QStringLiteral("<b>Mia</b>");
    hold.deviceId = QStringLiteral("front-desk-2");
    hold.acquiredAt = QDateTime::currentDateTime().addSecs(-15 * 60);
    hold.stale = status == int(Status::Stale);
    hold_ = hold;
    status_ = Status(status);
    emit changed();
}

void CardReversalHoldNoteModel::reload() {
    if (ports_.refresh)
        ports_.refresh();
    else
        load();
}

QCoro::Task<> CardReversalHoldNoteModel::load() {
    if (!ports_.loadHold)
        co_return;
    // The model may be destroyed during the wait; the QPointer then turns null.
    QPointer<CardReversalHoldNoteModel> self(this);
    const int generation = ++generation_;
    // A local copy keeps the function alive if setPorts replaces the ports during the wait.
    auto loadHold = ports_.loadHold;
    status_ = Status::Loading;
    emit changed();
    std::optional<CardReversalHoldDto> hold;
    bool failed = false;
    try {
        hold = co_await loadHold();
    } catch (...) {
        failed = true;
    }
    // `self` is tested first because generation_ belongs to the model. If this read took number 3
    // and showHold has since made it 4, the late result is dropped.
    if (!self || generation != generation_)
        co_return;
    hold_ = hold;
    // Failure is tested first: `hold` is empty then too, and would otherwise pass for a sale
    // without a hold.
    status_ = failed ? Status::Failed : !hold ? Status::None : hold->stale ? Status::Stale : Status::Held;
    emit changed();
}

void CardReversalHoldNoteModel::clearHold() {
    runClear();
}

QCoro::Task<> CardReversalHoldNoteModel::runClear() {
    // busy_ stops a second press from starting another clear, and a hold that is not stale never
    // reaches the port.
    if (busy_ || status_ != Status::Stale || !hold_ || !ports_.clear)
        co_return;
    QPointer<CardReversalHoldNoteModel> self(this);
    auto clear = ports_.clear;
    // Copied because a show call or a reload can replace hold_ while the dialogs are open.
    const CardReversalHoldDto hold = *hold_;
    busy_ = true;
    emit changed();
    bool cleared = false;
    try {
        cleared = co_await clear(hold);
    } catch (...) {
        cleared = false;
    }
    if (!self)
        co_return;
    busy_ = false;
    emit changed();
    // False covers a declined dialog, a denied right and a failed request alike; the note then
    // stays as it is.
    if (cleared)
        reload();
}

CardReversalHoldNoteModel::Ports
cardReversalHoldNotePorts(std::shared_ptr<card_transactions::CardReversalHoldRepository> repository,
                          std::int64_t ticketId, ClearHoldPorts clearPorts) {
    CardReversalHoldNoteModel::Ports ports;
    ports.deviceName = clearPorts.deviceName;
    ports.loadHold = [repository, ticketId]() {
        // The inner lambda captures nothing and takes its values as parameters, which live in the
        // coroutine's frame. Captures would belong to the temporary lambda and be gone after the
        // first suspension.
        return [](std::decay_t<decltype(repository)> repository,
                  std::decay_t<decltype(ticketId)> ticketId) -> QCoro::Task<std::optional<CardReversalHoldDto>> {
            const auto listResult = co_await repository->list();
            co_return cardReversalHoldForTicket(listResult, ticketId);
        }(repository, ticketId);
    };
    // Replaces any `clear` the caller set, and must come before ports.clear below, which captures
    // clearPorts by copy.
    clearPorts.clear = [repository](std::int64_t id) {
        return [](std::decay_t<decltype(repository)> repository, std::int64_t id) -> QCoro::Task<> {
            co_await repository->clear(id);
        }(repository, std::move(id));
    };
    ports.clear = [clearPorts](CardReversalHoldDto hold) {
        return [](std::decay_t<decltype(clearPorts)> clearPorts, CardReversalHoldDto hold) -> QCoro::Task<bool> {
            co_return co_await clearCardReversalHold(clearPorts, std::move(hold));
        }(clearPorts, std::move(hold));
    };
    return ports;
}

} // namespace glimmerpad
