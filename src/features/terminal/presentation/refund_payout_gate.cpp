/*
 * Asks a manager whether the guest got a card refund whose outcome is open, and settles a leftover
 * payout marker by the answer. askPayoutGate builds the view-model, has the ui show it and then
 * reads its answer. A received or not received press goes through decide(), which first needs a
 * manager's staff id, then close(), which stores one answer and signals it.
 * settleOrphanPayoutMarker runs the same gate with the received choice switched off.
 */
#include "features/terminal/presentation/refund_payout_gate.h"

#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::terminal {

QString payoutClearedText() {
    return tr3("Cleared. You can choose how to refund again.", "已清除，可重新選擇退款方式。",
               "已清除，可重新选择退款方式。");
}

// The texts are built on each read, so a language change only has to emit changed() for the
// bindings to fetch them again. The refusal code selects the wording; what may be decided depends
// on canReceive alone.
PayoutGateViewModel::PayoutGateViewModel(QString amountText, QString reference, RequireManager requireManager,
                                         bool canReceive, std::optional<std::string> refusalCode, QObject* parent)
    : QObject(parent), amountText_(std::move(amountText)), reference_(std::move(reference)),
      requireManager_(std::move(requireManager)), canReceive_(canReceive), refusalCode_(std::move(refusalCode)) {
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, &PayoutGateViewModel::changed);
}

PayoutGateViewModel::~PayoutGateViewModel() { *alive_ = false; }

QString PayoutGateViewModel::title() const {
    if (refusalCode_)
        return tr3("Finish pending refund", "完成待處理退款", "完成待处理退款");
    return tr3("Card refund not confirmed", "刷卡退款未確認", "刷卡退款未确认");
}

QString PayoutGateViewModel::body() const {
    if (refusalCode_) {
        // The three-argument arg() fills all places in one pass, so a percent sign inside the
        // refusal code is not taken for a placeholder. Here %2 is the code and %3 the order; in
        // the text below, %2 is the order.
        return tr3("The card refund of %1 went through on the terminal, but the main device refused to record it (%2, "
                   "order %3). "
                   "A manager must confirm whether the guest received it.",
                   "%1 的刷卡退款已在終端機完成，但主機拒絕記錄（%2，訂單 %3）。須由主管確認客人是否已收到退款。",
                   "%1 的刷卡退款已在终端机完成，但主机拒绝记录（%2，订单 %3）。须由主管确认客人是否已收到退款。")
            .arg(amountText_, QString::fromStdString(*refusalCode_), reference_);
    }
    return tr3("The card refund of %1 could not be confirmed. Check the terminal receipt or history, or the card "
               "processor's "
               "portal, for order %2. A manager must confirm whether the guest received it.",
               "無法確認 %1 的刷卡退款。請查看終端機收據或紀錄，或收單商戶後台的訂單 "
               "%2。須由主管確認客人是否已收到退款。",
               "无法确认 %1 的刷卡退款。请查看终端机收据或记录，或收单商户后台的订单 "
               "%2。须由主管确认客人是否已收到退款。")
        .arg(amountText_, reference_);
}

QString PayoutGateViewModel::laterLabel() const {
    return tr3("Decide later", "稍後再決定", "稍后再决定");
}
QString PayoutGateViewModel::notReceivedLabel() const {
    return tr3("Guest did NOT receive it", "客人沒有收到", "客人没有收到");
}
QString PayoutGateViewModel::receivedLabel() const {
    return tr3("Guest received it", "客人已收到", "客人已收到");
}

// The first answer stands, and a second call emits nothing. The answer is stored before the signal
// so that a handler of closed() can already read it.
void PayoutGateViewModel::close(PayoutGateAnswer answer) {
    if (answer_)
        return;
    answer_ = answer;
    emit closed();
}

void PayoutGateViewModel::decideLater() {
    if (!busy_)
        close({PayoutGateChoice::later, 0});
}

void PayoutGateViewModel::decideNotReceived() {
    if (!busy_)
        decide(PayoutGateChoice::notReceived);
}

void PayoutGateViewModel::decideReceived() {
    if (!busy_ && canReceive_)
        decide(PayoutGateChoice::received);
}

// The buttons drop the returned task. The coroutine runs at once up to its first wait, so busy_ is
// set before the button call returns and further presses are ignored.
QCoro::Task<> PayoutGateViewModel::decide(PayoutGateChoice choice) {
    const std::shared_ptr<bool> alive = alive_;
    busy_ = true;
    emit changed();
    std::optional<std::int64_t> managerId;
    try {
        if (requireManager_)
            managerId = co_await requireManager_();
    } catch (...) {
        // An error counts as a refusal, so the buttons come back below instead of staying busy for
        // good.
        managerId.reset();
    }
    // The flag must be tested before answer_: the view-model may have been destroyed during the
    // wait, and only the local copy of the flag outlives it.
    if (!*alive || answer_)
        co_return;
    busy_ = false;
    emit changed();
    // Without an id the gate stays open for another try or for "Decide later".
    if (managerId)
        close({choice, *managerId});
}

QCoro::Task<std::optional<std::int64_t>> requirePayoutManager(std::shared_ptr<PayoutStaff> staff) {
    if (staff->can(Permission::settleCardBatch))
        co_return staff->staffId();
    const auto askPrivilegeResult = co_await staff->askPrivilege(Permission::settleCardBatch);
    if (!askPrivilegeResult)
        co_return std::nullopt;
    const std::optional<std::int64_t> manager = staff->lastElevatedStaffId();
    // The elevation only names the manager: its token must not ride along on a later request.
    staff->takeToken();
    co_return manager;
}

QCoro::Task<std::optional<PayoutGateAnswer>> askPayoutGate(std::shared_ptr<RefundPayoutUi> ui,
                                                           std::shared_ptr<PayoutStaff> staff, QString amountText,
                                                           QString reference, bool canReceive,
                                                           std::optional<std::string> refusalCode) {
    PayoutGateViewModel gate(std::move(amountText), std::move(reference),
                             [staff] { return requirePayoutManager(staff); }, canReceive, std::move(refusalCode));
    co_await ui->showGate(gate);
    co_return gate.answer();
}

QCoro::Task<bool> settleOrphanPayoutMarker(std::shared_ptr<RefundPayoutUi> ui, std::shared_ptr<PayoutStaff> staff,
                                           std::shared_ptr<PendingSaleStore> store, PendingSale marker) {
    const QString amount = utils::formatMoney(Money::fromCents(marker.amountCents).dollars());
    const auto answer = co_await askPayoutGate(ui, staff, amount, QString::fromStdString(marker.mon), false, std::nullopt);
    // Deciding later, or a gate gone without an answer, leaves the marker in place.
    if (!answer || answer->choice != PayoutGateChoice::notReceived)
        co_return false;
    // Only the marker the gate was about: another operation may have marked since.
    if (auto current = store->read(); current && current->mon == marker.mon)
        store->clear();
    if (ui->mounted())
        ui->successToast(payoutClearedText());
    co_return true;
}

} // namespace glimmerpad::terminal
