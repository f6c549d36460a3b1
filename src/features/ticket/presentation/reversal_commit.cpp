/*
 * Prepares and reports the steps around recording a refund or void: the guard that decides on
 * retries, the filing of failures with the words staff see, the instruction for card money given
 * back by hand, and the check before a payout starts. Nothing here keeps state, as each function
 * works from the ports and values passed in. A record that fails after card money moved goes
 * through tellRecordFailedAfterCard, which files it with reportReversalFailure before staff are
 * told.
 */
#include "features/ticket/presentation/reversal_commit.h"

#include "core/network/http/api_error.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::ticket {

// askOnlyWhileShowing keeps its default of false, so the retry question may come up after the
// panel is gone. With cardMoved true, mayContinue skips the showing check too, because money that
// went back on the terminal still needs its record.
ReversalCommitGuard reversalCommitGuard(const ReversalFlowPorts& ports, std::optional<std::int64_t> actor, bool cardMoved,
                                        QString question) {
    ReversalCommitGuard guard;
    guard.showing = ports.card.showing;
    guard.signedIn = ports.actor;
    // The id is fixed here while signedIn is called at each check, so mayContinue answers false
    // once somebody else signs in.
    guard.actor = actor;
    guard.cardMoved = cardMoved;
    guard.askRetry = ports.askRetry;
    guard.question = std::move(question);
    return guard;
}

void reportReversalFailure(const std::function<void(obs::ObsEventDraft)>& report, const std::string& reason,
                           std::int64_t ticketId, std::exception_ptr error, bool moneyRisk,
                           const nlohmann::ordered_json& extra) {
    if (!report)
        return;
    obs::ObsEventDraft draft;
    // A 409 with moneyRisk false is a warning; the same 409 with moneyRisk true is an error, and
    // so is a 500 either way.
    draft.severity =
        moneyRisk || network::replyStatus(error) != 409 ? obs::ObsSeverity::error : obs::ObsSeverity::warning;
    draft.message = "order op: " + reason;
    draft.context = nlohmann::ordered_json{{"reason", reason}, {"screen", "ticket_detail"}, {"ticketId", ticketId}};
    if (moneyRisk)
        draft.context["moneyRisk"] = true;
    // Extra is merged last, so a key it shares with the context, such as "reason", replaces the
    // value set above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        draft.context[it.key()] = it.value();
    draft.error = error;
    report(std::move(draft));
}

QString recordingFailedAfterCardText() {
    return tr3(QStringLiteral("Reversed on the terminal, but recording failed — contact support"),
               QStringLiteral("終端機已反向，但記錄失敗 — 請聯絡支援"), QStringLiteral("终端机已反向，但记录失败 — 请联系支持"));
}

void tellRecordFailedAfterCard(const ReversalFlowPorts& ports, const std::string& reason, std::int64_t ticketId,
                               std::exception_ptr error) {
    // Filed before the toast and without asking ports.card.showing. A refusal with its own words
    // takes the place of the general text.
    reportReversalFailure(ports.report, reason, ticketId, error, true);
    ports.toast(QStringLiteral("error"), cardReversalRecordRefusal(error).value_or(recordingFailedAfterCardText()));
}

QString recordUnconfirmedText() {
    return tr3(QStringLiteral("The main device could not confirm whether this was recorded. Check the ticket before doing it "
                              "again."),
               QStringLiteral("主機無法確認這筆是否已記錄。請先檢查這張單，再決定是否重做。"),
               QStringLiteral("主机无法确认这笔是否已记录。请先检查这张单，再决定是否重做。"));
}

// The arguments are taken by value because the coroutine keeps them across the wait for staff to
// tap, when the caller's own copies may be gone.
QCoro::Task<> tellCardsByHand(CardStepPorts card, std::function<void(obs::ObsEventDraft)> report, std::int64_t ticketId,
                              CardsByHand byHand, bool isVoid) {
    obs::ObsEventDraft draft;
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "no single card sale covers the reversal";
    draft.context["reason"] = "card_reversal_by_hand";
    draft.context["ticketId"] = ticketId;
    draft.context["cards"] = byHand.cards.size();
    draft.context["isVoid"] = isVoid;
    // The event is filed whether or not the panel still shows the ticket; this field tells the two
    // cases apart.
    draft.context["shown"] = card.showing();
    if (report)
        report(std::move(draft));
    if (card.showing())
        co_await card.acknowledge(cardsByHandMessage(byHand, isVoid));
}

RefundPayoutPreview payoutPreviewOf(const models::RefundPayoutPreview& p) {
    RefundPayoutPreview out;
    out.moneyTotal = p.moneyTotal;
    for (const auto& m : p.methods)
        out.methods << m;
    out.cardAvailable = p.cardAvailable;
    for (const auto& m : p.customMethods)
        out.customMethods << m;
    return out;
}

// The panel is checked first, so a payout that comes too late ends silently instead of raising the
// missing driver toast over another screen.
bool payoutMayStart(const std::function<bool()>& showing, bool hasDriver,
                    const std::function<void(QString kind, QString text)>& toast) {
    if (!showing())
        return false;
    if (hasDriver)
        return true;
    // No payout driver on this device: say so rather than leave staff waiting on nothing.
    toast(QStringLiteral("error"), tr3(QStringLiteral("This isn't available on this device yet."),
                                       QStringLiteral("此裝置尚未提供這項功能。"), QStringLiteral("此设备尚未提供这项功能。")));
    return false;
}

} // namespace glimmerpad::ticket
