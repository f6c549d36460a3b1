// The dialog's side of changing the sale while it is paid: lines, redemptions, the customer, the
// note and points. The dialog writes nothing itself; every change goes through the opener's
// callback, whose answer (the sale's whole new lines) replaces the working copy and is re-priced.
// While a callback runs the tenders are locked, and an answer that arrives once money is moving
// is dropped rather than applied to a sale being paid.

#include "core/network/http/api_error.h"
#include "core/utils/detach.h"
#include "core/utils/name_utils.h"
#include "features/checkout/data/checkout_messages.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <set>

namespace glimmerpad::checkout {

namespace {

// Runs the edits a cashier makes to the open sale and folds the answers back into the view model.
// Entry points such as removeLine() check that the opener supplied the callback, then pass it to a
// shared coroutine, runLineEdit() or runCertificateEdit(), which raises the in-flight count,
// awaits the answer and lowers the count. New lines go through applyLineRefresh(), which trims
// whatever no longer fits them and asks for a new quote. Coroutines copy alive_ before waiting and
// test it before touching members again, then check open_ and the payment flags before applying
// lines.
template <typename E>
bool failureIs(const std::exception_ptr& failure) {
    // An exception_ptr can be examined by type only by throwing it again. The pointer must not be
    // null, since rethrowing a null one is undefined. Types derived from E match as well.
    try {
        std::rethrow_exception(failure);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Copies the exception into the caller's store, because the caught reference need not outlive the
// catch block. The returned pointer is good for as long as store is, and null means a failure of
// another type.
const CheckoutCallbackException* callbackFailure(const std::exception_ptr& failure, CheckoutCallbackException& store) {
    try {
        std::rethrow_exception(failure);
    } catch (const CheckoutCallbackException& e) {
        store = e;
        return &store;
    } catch (...) {
    }
    return nullptr;
}

// The text of a failed ticket or certificate write, first match wins.
QString certificateWriteFailure(const std::exception_ptr& failure) {
    // The opener's own message comes first, since it was worded for this very refusal.
    CheckoutCallbackException held{QString()};
    if (const auto* e = callbackFailure(failure, held))
        return e->message;
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        using K = network::ApiErrorKind;
        // The missing reply is required as well as the kind: a request that did get an answer is
        // not told as a lost connection.
        if (!e.reply && (e.kind == K::connectionError || e.kind == K::connectionTimeout || e.kind == K::sendTimeout ||
                         e.kind == K::receiveTimeout))
            return tr3("Redeeming a Gift Certificate needs the main device. Reconnect to redeem.",
                       "核銷服務券需要連線主機，請重新連線後再核銷。", "核销服务券需要连接主机，请重新连接后再核销。");
        if (e.reply && e.reply->status == 403)
            return tr3("Your role can't edit this order. Ask a manager to approve it.",
                       "你的角色沒有編輯這張單的權限，請找主管授權。", "你的角色没有编辑这张单的权限，请找主管授权。");
    } catch (...) {
    }
    // Reached by other exceptions and also by an ApiError that matched neither case above.
    return checkoutFailureMessage(activeLanguage(), failure);
}

} // namespace

// No entry means zero. releaseRedemption() erases an entry instead of leaving it at zero.
int CheckoutDialogViewModel::pendingRedemptions(const QString& key) const {
    const auto it = edits_.pendingRedemptions.find(key);
    return it == edits_.pendingRedemptions.end() ? 0 : it->second;
}

QVariantMap CheckoutDialogViewModel::lineEditControls() const {
    // Line edits in flight are not part of this test, so one edit may start while another runs.
    // That is why the progress fields are counters and not flags.
    const bool idle = !processing_ && !tenderInFlight_;
    const auto& e = in_.edits;
    // The note stays editable while a payment runs, as runSaveNote() does not look at the payment
    // flags either. Attaching needs a customer picker besides the callback, and a sale without a
    // customer. This whole map is part of the snapshot in itemsInputs(), so a change in it makes
    // the item rows be built again.
    return {{"remove", idle && (e.onRemoveLine || e.onRemoveLines)},
            {"quantity", idle && bool(e.onSetLineQuantity)},
            {"duplicate", idle && bool(e.onDuplicateLine)},
            {"redemption", idle && bool(e.onToggleRedemption)},
            {"redeemCertificate", idle && bool(e.onRedeemVoucher)},
            {"removeCertificate", idle && bool(e.onRemoveVoucher)},
            {"attachCustomer", idle && bool(e.onAttachCustomer) && bool(svc_.pickCustomer) && !in_.customerId},
            {"removeCustomer", idle && canRemoveCustomer()},
            {"note", bool(e.onEditNotes)},
            {"savingNote", edits_.savingNote},
            {"noteError", edits_.noteError},
            {"attaching", edits_.attachesInFlight > 0},
            {"editing", edits_.lineEditsInFlight > 0}};
}

void CheckoutDialogViewModel::lineEditFailed(const std::exception_ptr& failure) {
    // API failures have their own ticket wording; the rest get a general sentence followed by the
    // reason.
    if (failureIs<network::ApiError>(failure)) {
        toast(ticket::ticketEditErrorMessage(failure), true);
        return;
    }
    toast(tr3("Couldn't update the item. ", "項目更新失敗。", "项目更新失败。") + checkoutErrorReason(failure), true);
}

// Takes over a whole new set of lines, then corrects the choices made for the old set, and redraws
// and asks for a quote last so that both see the corrected state. The caller must already have
// checked that the dialog is open and no payment is running.
void CheckoutDialogViewModel::applyLineRefresh(const models::CheckoutLines& lines, const std::function<void()>& also) {
    ++editGeneration_;
    lines_ = lines;
    // Without this the items card would keep its old rows, since itemsInputs() compares the
    // counter and not the lines.
    ++linesGeneration_;
    // Runs with the new lines in place but before the redraw, so data that came with them appears
    // in the same rebuild().
    if (also)
        also();
    if (taxExempt_ && mixesCertificate())
        taxExempt_ = false;
    // A sale of gift certificates only takes no tip.
    if (lines_.services.empty() && !lines_.vouchers.empty()) {
        tipRate_.reset();
        customTip_ = Money();
        tipSplit_.reset();
    }
    // Points are lowered here and not raised: with 500 chosen and a maximum of 300, 300 remain.
    // Without a quote they stay as they are.
    if (const auto q = quote(); q && redeemPoints_ > q->maxRedeemablePoints)
        redeemPoints_ = q->maxRedeemablePoints;
    // A tip split holds only while each person in it still has a line. Services, products and
    // packages count for this; gift cards and vouchers do not. With a split between staff 7 and 9,
    // removing the last line of 9 drops the whole split, not just that share.
    if (tipSplit_) {
        std::set<std::int64_t> staff;
        for (const auto& s : lines_.services)
            if (s.staffId)
                staff.insert(*s.staffId);
        for (const auto& p : lines_.products)
            if (p.staffId)
                staff.insert(*p.staffId);
        for (const auto& p : lines_.packages)
            if (p.staffId)
                staff.insert(*p.staffId);
        for (const auto& entry : *tipSplit_)
            if (!staff.count(entry.staffId)) {
                tipSplit_.reset();
                // Must follow the reset at once, because the reset destroys the list this loop is
                // walking.
                break;
            }
    }
    // Comes after the lines are replaced and before the redraw, so the discount shown is already
    // measured against the new sale.
    clampDiscountToBase();
    rebuild();
    requestQuote(true);
}

// Compares counts only and does not check that the keys belong to the sale. Repeated keys count
// once: "a" given twice against two lines is 1 of 2, so the ticket is not emptied. A product is
// one line here whatever its quantity, unlike in the header's item count.
bool CheckoutDialogViewModel::wouldEmptyTicket(const std::vector<QString>& keys) const {
    const std::set<QString> distinct(keys.begin(), keys.end());
    const std::size_t total = lines_.services.size() + lines_.products.size() + lines_.giftCards.size() +
                              lines_.packages.size() + lines_.vouchers.size();
    return distinct.size() >= total;
}

namespace {

// One key: onRemoveLine; several: onRemoveLines when given, else onRemoveLine for each key in turn,
// answering what the last call answered.
QCoro::Task<models::CheckoutLines> removeKeys(CheckoutLineEdits edits, std::vector<QString> keys,
                                              models::CheckoutLines current) {
    // A single key prefers onRemoveLine, and the batch callback takes it only when that one is
    // absent. At least one of the two must be set, which removeLine() and removeLines() check
    // beforehand.
    if (edits.onRemoveLines && (keys.size() > 1 || !edits.onRemoveLine)) {
        auto task = edits.onRemoveLines(keys);
        models::CheckoutLines answer = co_await std::move(task);
        co_return answer;
    }
    // One call at a time, each awaited before the next. No keys at all gives back the lines passed
    // in.
    for (const QString& key : keys) {
        auto task = edits.onRemoveLine(key);
        current = co_await std::move(task);
    }
    co_return current;
}

} // namespace

// Removes lines, asking first when nothing would be left. The callbacks and the lines are copied
// before any wait, so the later steps do not depend on the model for them.
QCoro::Task<models::CheckoutLines> CheckoutDialogViewModel::gatedRemoveLines(std::vector<QString> keys) {
    const CheckoutLineEdits edits = in_.edits;
    const models::CheckoutLines current = lines_;
    if (!wouldEmptyTicket(keys)) {
        auto task = removeKeys(edits, keys, current);
        models::CheckoutLines answer = co_await std::move(task);
        co_return answer;
    }
    auto alive = alive_;
    QVariantMap question{{"title", tr3("Remove the last item?", "移除最後一個項目？", "移除最后一个项目？")},
                         {"message", tr3("This empties the whole ticket and closes checkout.",
                                         "這會清空整張單並關閉結帳。", "这会清空整张单并关闭结账。")},
                         {"confirm", tr3("Remove", "移除", "移除")},
                         {"cancel", tr3("Cancel", "取消", "取消")}};
    question.insert(QStringLiteral("danger"), true);
    auto asked = ask(QStringLiteral("removeLast"), std::move(question));
    const QVariant reply = co_await std::move(asked);
    const bool confirmed = reply.toBool();
    // Declining answers with the unchanged lines, not an error, so runLineEdit() finishes in the
    // usual way and shows no failure.
    if (!*alive || !open_ || !confirmed)
        co_return current;
    auto task = removeKeys(edits, keys, current);
    models::CheckoutLines answer = co_await std::move(task);
    // Closes only after the removal has answered. If it throws, this is skipped and the dialog
    // stays open with the error shown by runLineEdit().
    if (*alive && open_)
        closeDialog();
    co_return answer;
}

// The shared frame for plain line edits. The edit is taken by value so that it lives in the
// coroutine for the whole wait, together with whatever it captured.
QCoro::Task<> CheckoutDialogViewModel::runLineEdit(std::function<QCoro::Task<models::CheckoutLines>()> edit) {
    if (processing_ || tenderInFlight_)
        co_return;
    auto alive = alive_;
    ++edits_.lineEditsInFlight;
    // Raised when the edit starts and again when its answer is applied, so work tied to an earlier
    // generation can be told apart at both points.
    ++editGeneration_;
    rebuild();
    std::exception_ptr failure;
    try {
        auto pending = edit();
        models::CheckoutLines answer = co_await std::move(pending);
        if (!*alive)
            co_return;
        // The flags are tested again because a payment may have begun during the wait. An answer
        // that comes too late is dropped without a message.
        if (open_ && !processing_ && !tenderInFlight_)
            applyLineRefresh(answer);
    } catch (...) {
        // Kept for later so that success and failure share the single liveness check and the
        // single lowering of the count below.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        CheckoutCallbackException held{QString()};
        const auto* callback = callbackFailure(failure, held);
        // A refusal from the callback is an expected answer and goes to the cashier alone; other
        // failures are reported too.
        if (!callback)
            reportError("line_edit_failed", failure, "warning");
        if (open_) {
            // A refusal can carry the sale's current lines. They are applied before the message,
            // so the cashier reads it next to the real state.
            if (callback && callback->lines && !processing_ && !tenderInFlight_)
                applyLineRefresh(*callback->lines);
            lineEditFailed(failure);
        }
    }
    if (open_) {
        // Reached after success and failure alike, pairing with the raise above. The rebuild that
        // follows brings the controls up to date.
        --edits_.lineEditsInFlight;
        rebuild();
    }
}

void CheckoutDialogViewModel::removeLine(const QString& key) {
    if (!in_.edits.onRemoveLine && !in_.edits.onRemoveLines)
        return;
    // Even a single key goes through the gate, since it may be the sale's last line.
    runLineEdit([this, key] { return gatedRemoveLines({key}); });
}

void CheckoutDialogViewModel::removeLines(const QStringList& keys) {
    // An empty list stops here, before the in-flight count is raised or a question can be asked.
    if ((!in_.edits.onRemoveLine && !in_.edits.onRemoveLines) || keys.isEmpty())
        return;
    std::vector<QString> all(keys.begin(), keys.end());
    runLineEdit([this, all] { return gatedRemoveLines(all); });
}

void CheckoutDialogViewModel::setLineQuantity(const QString& key, int quantity) {
    if (!in_.edits.onSetLineQuantity)
        return;
    // The callback is copied so that the edit does not reach back into in_ once it runs. The
    // quantity is passed on as given, with no range check here.
    auto call = in_.edits.onSetLineQuantity;
    runLineEdit([call, key, quantity] { return call(key, quantity); });
}

void CheckoutDialogViewModel::duplicateLine(const QString& key) {
    if (!in_.edits.onDuplicateLine)
        return;
    auto call = in_.edits.onDuplicateLine;
    runLineEdit([call, key] { return call(key); });
}

void CheckoutDialogViewModel::releaseRedemption(const QString& key) {
    auto it = edits_.pendingRedemptions.find(key);
    if (it == edits_.pendingRedemptions.end())
        return;
    // Two overlapping toggles on one key go from 2 to 1 and then to no entry, so the line stays
    // marked until the last one ends.
    if (it->second <= 1)
        edits_.pendingRedemptions.erase(it);
    else
        --it->second;
}

// Answers nullopt when the list could not be read or there is no customer, which tells the caller
// to keep what it has. An empty list is a real answer and replaces the old one.
QCoro::Task<std::optional<std::vector<models::CustomerPackageDto>>> CheckoutDialogViewModel::reloadCustomerPackages() {
    if (!in_.customerId || !svc_.customerPackages)
        co_return std::nullopt;
    auto alive = alive_;
    try {
        auto task1 = svc_.customerPackages(*in_.customerId);
        co_return co_await std::move(task1);
    } catch (...) {
        // The failure ends here: the redemption itself has already gone through, so it is reported
        // but not thrown on to the toggle.
        if (*alive) {
            qDebug().noquote() << "[CheckoutDialog] reload customer packages failed:"
                               << QString::fromStdString(failureTypeName(std::current_exception()));
            reportError("redemption_packages_reload_failed", std::current_exception());
        }
    }
    co_return std::nullopt;
}

void CheckoutDialogViewModel::toggleRedemption(const QString& key, qlonglong customerPackageId) {
    // A negative id means no package, which takes the redemption off. Zero is passed on as an id.
    runToggleRedemption(key, customerPackageId < 0 ? std::nullopt : std::optional<std::int64_t>(customerPackageId));
}

QCoro::Task<> CheckoutDialogViewModel::runToggleRedemption(QString key, std::optional<std::int64_t> customerPackageId) {
    if (!in_.edits.onToggleRedemption || processing_ || tenderInFlight_)
        co_return;
    auto alive = alive_;
    const auto call = in_.edits.onToggleRedemption;
    std::optional<QString> packageName;
    // Looked up before the wait, while the list is still the one the cashier chose from. The name
    // serves only the action log, and an unknown id is logged as "#" and the number.
    if (customerPackageId)
        for (const auto& p : edits_.customerPackages)
            if (p.id == *customerPackageId)
                packageName = p.name;
    ++edits_.lineEditsInFlight;
    ++editGeneration_;
    // The subscript creates a missing entry at zero, so a first toggle on a key leaves it at 1.
    ++edits_.pendingRedemptions[key];
    rebuild();
    std::exception_ptr failure;
    try {
        auto pending = call(key, customerPackageId);
        models::CheckoutLines answer = co_await std::move(pending);
        if (!*alive)
            co_return;
        // Logged as soon as the callback has accepted the change, even if the dialog has closed or
        // the lines are then not applied.
        userAction(customerPackageId ? "package_redemption_applied" : "package_redemption_removed",
                   customerPackageId ? std::optional<std::string>(
                                           (packageName ? *packageName : "#" + QString::number(*customerPackageId))
                                               .toStdString())
                                     : std::nullopt);
        if (open_ && !processing_ && !tenderInFlight_) {
            // The packages are fetched before the lines are applied, so a line's redemption and
            // the customer's package list change in one redraw.
            auto reloaded = co_await reloadCustomerPackages();
            if (!*alive)
                co_return;
            // The reload was a second wait, so the same conditions are tested once more. Capturing
            // the local by reference is sound because applyLineRefresh() calls the function before
            // it returns.
            if (open_ && !processing_ && !tenderInFlight_)
                applyLineRefresh(answer, [this, &reloaded] {
                    if (reloaded)
                        edits_.customerPackages = std::move(*reloaded);
                });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        if (!failureIs<CheckoutCallbackException>(failure)) {
            nlohmann::ordered_json extra = nlohmann::ordered_json::object();
            if (customerPackageId)
                extra["customerPackageId"] = *customerPackageId;
            reportError("toggle_redemption_failed", failure, "warning", extra);
        }
        if (open_)
            toast(tr3("Couldn't update the package redemption. ", "套票折抵更新失敗。", "套票折抵更新失败。") +
                      checkoutErrorReason(failure),
                  true);
    }
    if (open_) {
        // Undoes both raises, the edit count and the key's pending count, before one redraw shows
        // them together.
        --edits_.lineEditsInFlight;
        releaseRedemption(key);
        rebuild();
    }
}

QCoro::Task<bool> CheckoutDialogViewModel::ensureRedeemApproval() {
    // Four ways in, cheapest first: the opener's own check decides alone when given, then the
    // user's permission, then a recent approval, and last a prompt.
    if (in_.ensureRedeemApproval) {
        auto task2 = in_.ensureRedeemApproval();
        co_return co_await std::move(task2);
    }
    if (svc_.can && svc_.can(Permission::editOrderItems))
        co_return true;
    const QDateTime now = svc_.clock();
    // An approval serves again for less than 180 seconds: at 179 it still holds, at 180 the prompt
    // returns. This spares a second prompt when several certificates are handled in a row.
    if (edits_.redeemToken && edits_.redeemTokenAt && edits_.redeemTokenAt->secsTo(now) < 180)
        co_return true;
    if (!svc_.askApproval)
        co_return false;
    auto alive = alive_;
    auto task3 = svc_.askApproval(Permission::editOrderItems);
    auto token = co_await std::move(task3);
    // An approval that arrives after the dialog has closed is not kept.
    if (!*alive || !open_ || !token)
        co_return false;
    edits_.redeemToken = std::move(token);
    // The clock is read again because the prompt may have stood open for a while; the time counts
    // from the grant, not from the question.
    edits_.redeemTokenAt = svc_.clock();
    co_return true;
}

QCoro::Task<std::optional<QString>> CheckoutDialogViewModel::runCertificateEdit(
    std::function<QCoro::Task<models::CheckoutLines>()> edit) {
    // A text answer means refused, and nullopt means there is nothing to show, either because the
    // edit went through or because the model is gone. Unlike runLineEdit(), this leaves showing
    // the text to the caller, so that the serial prompt can display it.
    if (processing_ || tenderInFlight_)
        co_return tr3("Wait for the payment in progress to finish, then redeem the Gift Certificate.",
                      "請等目前的收款完成後，再核銷服務券。", "请等当前的收款完成后，再核销服务券。");
    auto alive = alive_;
    ++edits_.lineEditsInFlight;
    ++editGeneration_;
    rebuild();
    std::optional<QString> shown;
    try {
        auto pending = edit();
        models::CheckoutLines answer = co_await std::move(pending);
        if (!*alive)
            co_return std::nullopt;
        if (open_ && !processing_ && !tenderInFlight_)
            applyLineRefresh(answer);
    } catch (...) {
        const auto failure = std::current_exception();
        if (!*alive)
            co_return std::nullopt;
        CheckoutCallbackException held{QString()};
        const auto* callback = callbackFailure(failure, held);
        // A refusal that may still have saved something makes the current quote doubtful, so a new
        // one is requested. Other failures are reported instead.
        if (!callback)
            reportError("certificate_edit_failed", failure, "warning");
        else if (callback->mayHaveSaved && open_)
            requestQuote(true);
        shown = certificateWriteFailure(failure);
    }
    if (open_) {
        --edits_.lineEditsInFlight;
        rebuild();
    }
    co_return shown;
}

void CheckoutDialogViewModel::redeemCertificate() {
    runRedeemCertificate();
}

QCoro::Task<> CheckoutDialogViewModel::runRedeemCertificate() {
    if (!in_.edits.onRedeemVoucher || processing_ || tenderInFlight_)
        co_return;
    auto alive = alive_;
    // Approval comes before the serial prompt, so nobody types a serial only to be turned away.
    const auto ensureRedeemApprovalResult = co_await ensureRedeemApproval();
    if (!ensureRedeemApprovalResult || !*alive || !open_)
        co_return;
    const auto call = in_.edits.onRedeemVoucher;
    QString error;
    // The serial prompt stays until a redemption lands or the cashier cancels it; a refusal is shown in it.
    for (;;) {
        // The prompt words itself in the active language; only the opener's refusal travels.
        QVariantMap data{{"error", error}};
        const QVariant serial = co_await ask(QStringLiteral("certificate"), std::move(data));
        // A dismissed prompt and a blank serial both end the attempt. Trimming is for this test
        // alone; the serial goes to the callback as typed.
        if (!*alive || !open_ || !serial.isValid() || serial.toString().trimmed().isEmpty())
            co_return;
        const QString text = serial.toString();
        std::function<QCoro::Task<models::CheckoutLines>()> edit = [call, text] { return call(text); };
        auto task = runCertificateEdit(std::move(edit));
        const auto refused = co_await std::move(task);
        // No refusal text means the redemption went through, which ends the loop.
        if (!*alive || !refused)
            co_return;
        // Carried into the next round, where the prompt opens again with this text.
        error = *refused;
    }
}

void CheckoutDialogViewModel::removeCertificate(const QString& key) {
    runRemoveCertificate(key);
}

QCoro::Task<> CheckoutDialogViewModel::runRemoveCertificate(QString key) {
    if (!in_.edits.onRemoveVoucher || processing_ || tenderInFlight_)
        co_return;
    const auto line = std::find_if(lines_.services.begin(), lines_.services.end(),
                                   [&](const auto& s) { return s.key == key; });
    // Only a service line paid by a voucher qualifies. The iterator must not be used after a wait,
    // because applyLineRefresh() may replace lines_ in the meantime.
    if (line == lines_.services.end() || !line->voucherId)
        co_return;
    auto alive = alive_;
    // A redemption only staged in the cart is the cart's to drop; one on the ticket needs approval.
    if (!line->isNew) {
        const bool approved = co_await ensureRedeemApproval();
        if (!approved || !*alive || !open_)
            co_return;
    }
    // Approval is settled by now, so the edit needs nothing but the callback and the key.
    const auto call = in_.edits.onRemoveVoucher;
    std::function<QCoro::Task<models::CheckoutLines>()> edit = [call, key] { return call(key); };
    auto task = runCertificateEdit(std::move(edit));
    const auto refused = co_await std::move(task);
    if (*alive && refused)
        toast(*refused, true);
}

// A customer can come off only while nothing in the sale depends on them: no points applied, no
// money collected, no package being sold. Without a quote the first two cannot be judged and only
// the package rule decides.
bool CheckoutDialogViewModel::canRemoveCustomer() const {
    if (!in_.edits.onDetachCustomer || !in_.customerId)
        return false;
    if (const auto q = quote()) {
        if (q->pointsAlreadyApplied && q->pointsAlreadyApplied->isPositive())
            return false;
        if (q->netCollected && q->netCollected->isPositive())
            return false;
    }
    return lines_.packages.empty();
}

void CheckoutDialogViewModel::openAttachCustomer() {
    if (!svc_.pickCustomer)
        return;
    // The model and its alive flag are passed as parameters, not captured. The coroutine keeps its
    // parameters, whereas a lambda's captures would vanish with the temporary lambda at the first
    // wait.
    utils::detach(
        [](CheckoutDialogViewModel* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
            auto task4 = self->svc_.pickCustomer();
            auto chosen = co_await std::move(task4);
            if (*alive && self->open_ && chosen) {
                auto task5 = self->runAttachCustomer(*chosen);
                co_await std::move(task5);
            }
        }(this, alive_),
        // The attach failed and the cashier hears so.
        [this, alive = alive_](std::exception_ptr failure) {
            // The failure may arrive after the model is gone, and both calls below need it.
            if (!*alive)
                return;
            reportError("attach_customer_failed", failure);
            if (open_)
                toast(tr3("Couldn't attach the customer. Check the connection and try again.",
                          "無法綁定顧客，請檢查連線後再試一次。", "无法绑定顾客，请检查连接后再试一次。"),
                      true);
        });
}

QCoro::Task<> CheckoutDialogViewModel::runAttachCustomer(models::CustomerDto customer) {
    if (!in_.edits.onAttachCustomer || processing_ || tenderInFlight_)
        co_return;
    auto alive = alive_;
    const auto call = in_.edits.onAttachCustomer;
    ++edits_.lineEditsInFlight;
    ++editGeneration_;
    ++edits_.attachesInFlight;
    rebuild();
    // Shared by the ways out below. It tests open_ itself, but the caller must test the alive flag
    // first, since it works on the model.
    auto lower = [this] {
        if (open_) {
            --edits_.lineEditsInFlight;
            --edits_.attachesInFlight;
            rebuild();
        }
    };
    std::optional<CheckoutCustomerBundle> bundle;
    try {
        auto pending = call(customer);
        bundle = co_await std::move(pending);
    } catch (const network::MoneyFailureReported&) {
        // This failure type ends the attach without a further message; only the counts are put
        // back.
        if (*alive)
            lower();
        co_return;
    } catch (...) {
        if (*alive)
            lower();
        // Passed on to the handler in openAttachCustomer(), which reports it and tells the
        // cashier. The counts are already lowered by then.
        throw;
    }
    if (!*alive)
        co_return;
    // An empty answer means the customer was not attached, and the fields of the sale stay
    // untouched.
    if (!bundle) {
        if (open_)
            toast(tr3("Couldn't attach the customer. Check the connection and try again.",
                      "無法綁定顧客，請檢查連線後再試一次。", "无法绑定顾客，请检查连接后再试一次。"),
                  true);
    } else if (open_ && !processing_ && !tenderInFlight_) {
        in_.customerId = bundle->id;
        in_.customerName = bundle->name;
        in_.initials = bundle->initials;
        edits_.tier = bundle->tier;
        edits_.customerPackages = bundle->packages;
        // The customer is shown and a quote requested before the lines are rebuilt, so the dialog
        // does not wait on that second call.
        rebuild();
        requestQuote(true);
        if (in_.edits.rebuildLines) {
            auto task6 = in_.edits.rebuildLines();
            const auto rebuilt = co_await std::move(task6);
            if (!*alive)
                co_return;
            // An empty answer keeps the present lines. The payment flags are tested again because
            // rebuilding them was another wait.
            if (rebuilt && open_ && !processing_ && !tenderInFlight_)
                applyLineRefresh(*rebuilt);
        }
    }
    lower();
}

void CheckoutDialogViewModel::confirmDetachCustomer() {
    runConfirmDetachCustomer();
}

QCoro::Task<> CheckoutDialogViewModel::runConfirmDetachCustomer() {
    // Checked before the question, so the cashier is not asked about a removal the sale does not
    // allow.
    if (!canRemoveCustomer())
        co_return;
    auto alive = alive_;
    QVariantMap question{{"title", tr3("Remove customer?", "移除顧客？", "移除顾客？")},
                         {"message", tr3("This sale will be treated as a guest with no account, so it will not earn "
                                         "loyalty points.",
                                         "移除後，這張單會當成沒有會員帳號的散客單，不累積積分。",
                                         "移除后，这张单会当成没有会员账号的散客单，不累积积分。")},
                         {"confirm", tr3("Remove customer", "移除顧客", "移除顾客")},
                         {"cancel", tr3("Cancel", "取消", "取消")}};
    const auto askResult = co_await ask(QStringLiteral("detachCustomer"), std::move(question));
    const bool confirmed = askResult.toBool();
    if (!*alive || !open_ || !confirmed)
        co_return;
    // runDetachCustomer() looks at the payment flags itself, which may have changed while the
    // question stood open.
    co_await runDetachCustomer();
}

QCoro::Task<> CheckoutDialogViewModel::runDetachCustomer() {
    if (!in_.edits.onDetachCustomer || !in_.customerId || processing_ || tenderInFlight_)
        co_return;
    auto alive = alive_;
    const auto call = in_.edits.onDetachCustomer;
    ++edits_.lineEditsInFlight;
    ++editGeneration_;
    rebuild();
    // Two flags tell three endings apart: done, failed with a message due, and failed with the
    // message withheld. A plain false from the callback counts as the second.
    bool done = false;
    bool quiet = false;
    try {
        auto pending = call();
        done = co_await std::move(pending);
    } catch (const network::MoneyFailureReported&) {
        quiet = true;
    } catch (...) {
        if (*alive)
            reportError("checkout_detach_customer_failed", std::current_exception());
    }
    if (!*alive)
        co_return;
    if (done && open_) {
        const QString guest = tr3("Guest", "訪客", "访客");
        in_.customerId.reset();
        // A dialog opened with a customer falls back to "Guest". One opened without a customer
        // returns to the name and initials the opener gave it.
        in_.customerName = edits_.openedWithCustomer ? guest : edits_.openerName;
        in_.initials = edits_.openedWithCustomer ? utils::initialsOf(guest) : edits_.openerInitials;
        edits_.tier.reset();
        edits_.customerPackages.clear();
        // Points belong to the customer who just left, so they are cleared before the new quote is
        // requested.
        redeemPoints_ = 0;
        rebuild();
        requestQuote(true);
        // Optional second step: the customer is already off, and this brings the lines in step
        // with that.
        if (in_.edits.rebuildLines) {
            auto task7 = in_.edits.rebuildLines();
            const auto rebuilt = co_await std::move(task7);
            if (!*alive)
                co_return;
            if (rebuilt && open_ && !processing_ && !tenderInFlight_)
                applyLineRefresh(*rebuilt);
        }
    } else if (!done && !quiet && open_) {
        toast(tr3("Couldn't remove the customer. Nothing was changed.", "無法移除顧客，沒有任何變更。",
                  "无法移除顾客，没有任何变更。"),
              true);
    }
    // Lowers the count after success and refusal alike, with the outcome already applied or shown.
    if (open_) {
        --edits_.lineEditsInFlight;
        rebuild();
    }
}

void CheckoutDialogViewModel::saveNote(const QString& text) {
    runSaveNote(text);
}

QCoro::Task<> CheckoutDialogViewModel::runSaveNote(QString text) {
    // The payment flags are not consulted, because a note changes neither lines nor amounts here.
    // For the same reason there is no new quote afterwards.
    if (!in_.edits.onEditNotes)
        co_return;
    auto alive = alive_;
    edits_.savingNote = true;
    // The old error goes as the new attempt starts, so it does not stand beside the saving state.
    edits_.noteError.clear();
    rebuild();
    // Stays false both when the callback answers no and when it throws, so the two share one
    // message. Only the throw is reported.
    bool saved = false;
    try {
        auto task8 = in_.edits.onEditNotes(text);
        saved = co_await std::move(task8);
    } catch (...) {
        if (*alive)
            reportError("edit_notes_failed", std::current_exception());
    }
    if (!*alive || !open_)
        co_return;
    edits_.savingNote = false;
    if (saved)
        toast(tr3("Note saved", "備註已儲存", "备注已保存"), false);
    else
        edits_.noteError = tr3("Couldn't save the note. Check the connection and try again.",
                               "備註儲存失敗，請檢查連線後再試一次。", "备注保存失败，请检查连接后再试一次。");
    rebuild();
}

void CheckoutDialogViewModel::applyRedeem(int points) {
    // Negative input becomes 0, and a quote caps the rest: 500 points against a maximum of 300
    // give 300. Without a quote the number stands until applyLineRefresh() finds one to measure it
    // against.
    std::int64_t wanted = std::max(points, 0);
    if (const auto q = quote())
        wanted = std::min<std::int64_t>(wanted, q->maxRedeemablePoints);
    redeemPoints_ = wanted;
    rebuild();
    requestQuote();
}

} // namespace glimmerpad::checkout
