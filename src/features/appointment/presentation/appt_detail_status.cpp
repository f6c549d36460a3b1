// The detail sheet's footer and the flows behind its buttons: check-in, cancellation (with its
// reason, the series scope and the deposit decision), no-show, completion, back to scheduled, and
// the refund of a kept online deposit with the check of one whose outcome is unknown.

#include "core/utils/detach.h"
#include "features/appointment/data/appointment_refusal_texts.h"
#include "features/appointment/presentation/appt_detail_view_model.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::appointment {

namespace {

// Takes 1 to 12 and indexes from zero, so 3 gives "Mar". Anything else, such as the month 0 of an
// invalid date, gives an empty string instead of reading outside the table.
QString statusMonthAbbreviation(int month) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

// Sorts a stored exception by rethrowing it here. The four listed types are answers the primary
// may give in normal use; anything else counts as a real error. The pointer must not be null,
// since rethrowing a null one is undefined.
bool isExpectedStatusRefusal(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppointmentConflictException&) {
        return true;
    } catch (const ResourceConflictException&) {
        return true;
    } catch (const AppointmentRefusalException&) {
        return true;
    } catch (const AppointmentMoveUnsupportedException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Works on a copy because replace changes the string in place: "no_show" is logged as "no show".
QString statusSpaced(const QString& status) {
    QString s = status;
    return s.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString genericActionFailure() {
    return tr3("Couldn't complete that action. Please try again.", "操作失敗，請再試一次。", "操作失败，请再试一次。");
}

// Filed, and the flags of the sheet cleared: what a flow passed on ends here.
utils::DetachedFailure flowFailure(QPointer<ApptDetailViewModel> self, std::string reason) {
    // Captures the guarded pointer and the reason by value, since the handler may run after the
    // sheet has been destroyed.
    return [self, reason](std::exception_ptr failure) {
        if (!self)
            return;
        self->reportError(reason, failure);
        // The deposit flag is cleared even when the sheet has closed; the busy flag only while it
        // is still open.
        self->setDepositBusy(false);
        if (self->isOpen())
            self->setBusy(false);
    };
}

// A status flow that failed: filed unless the primary refused as expected, and told on the sheet
// while it is still shown.
void statusFlowFailed(const QPointer<ApptDetailViewModel>& self, const char* reason, const std::exception_ptr& failure) {
    if (!self)
        return;
    // An expected refusal skips only the report. The toast below is still shown, because staff
    // must learn why nothing changed.
    if (!isExpectedStatusRefusal(failure))
        self->reportError(reason, failure);
    if (!self->isOpen())
        return;
    self->setBusy(false);
    self->toast(ApptToastKind::error, appointmentErrorMessage(failure, self->language(), self->use24h()));
}

// Carries out one status change. Check-in goes through the appointment client, which may create a
// ticket; every other status goes through the onStatusChange callback. Success closes the sheet,
// failure goes to statusFlowFailed.
QCoro::Task<> actFlow(QPointer<ApptDetailViewModel> self, QString status, std::optional<QString> reason,
                      std::optional<std::int64_t> refund) {
    // Tested again here because the cancel and no-show flows arrive after their dialogs. Those
    // flows must leave the busy flag unset, or this test would end the change without a word.
    if (!self || self->busy())
        co_return;
    // Ports, callbacks and item are copied before the first wait, so the rest of the flow can use
    // them even when the view model is gone by then.
    const ApptDetailPorts ports = self->ports();
    const ApptDetailCallbacks callbacks = self->callbacks();
    const ApptItemPtr item = self->itemPtr();
    const bool checkIn = status == QLatin1String("checked_in");
    std::map<std::int64_t, Money> prices;
    if (checkIn && ports.checkInPrices) {
        // Lets the price question find out, while it runs, whether the sheet is still there.
        const std::function<bool()> shown = [self] { return self && self->isOpen(); };
        // No answer means the check-in was given up. Busy is not set yet, so returning needs no
        // cleanup. An empty map is an answer and goes on.
        const std::optional<std::map<std::int64_t, Money>> asked = co_await ports.checkInPrices(item->services, shown);
        if (!asked || !self || !self->isOpen())
            co_return;
        prices = *asked;
    }
    // Set only after the price question, directly before the writing starts; from here each
    // failure has to pass statusFlowFailed to clear it.
    self->setBusy(true);
    std::exception_ptr failure;
    try {
        if (checkIn) {
            // A missing client takes the same path as a failed call: it is caught below, filed and
            // told on the sheet.
            if (!ports.appointments)
                throw std::logic_error("no appointment client");
            const CheckInOutcome outcome = co_await ports.appointments->checkIn(item->appointmentId, prices);
            const QString id = QString::number(item->appointmentId);
            const QString sentence =
                outcome.ticketId ? QStringLiteral("Checked in appointment #%1 and created ticket #%2").arg(id).arg(*outcome.ticketId)
                                 : QStringLiteral("Checked in appointment #%1").arg(id);
            // The check-in is done at this point, so the log entry and onCheckedIn come before the
            // test for an open sheet. The callback is from the local copy and runs even if the
            // view model is gone.
            if (self)
                self->logAppt("appointment_checked_in", sentence, outcome.ticketId);
            if (callbacks.onCheckedIn)
                callbacks.onCheckedIn();
            if (!self || !self->isOpen())
                co_return;
            // Closing comes first; the toast goes through the ports and does not need an open
            // sheet.
            self->requestClose();
            if (outcome.ticketId) {
                // The order number is preferred and the ticket id stands in for it: order 12 on
                // ticket 345 reads "#12", without an order number it reads "#345".
                const QString number = QString::number(outcome.orderNumber.value_or(*outcome.ticketId));
                self->toast(ApptToastKind::success,
                            tr3(QStringLiteral("Checked in \u00b7 Ticket #%1 created").arg(number),
                                QStringLiteral("已報到 \u00b7 已建立服務單 #%1").arg(number),
                                QStringLiteral("已报到 \u00b7 已建立服务单 #%1").arg(number)));
            }
            // Shown after the sheet has asked to close, from the copied ports. A failure in this
            // notice still reaches the catch below, where it can be filed but no longer toasted,
            // as the sheet is not open.
            if (!outcome.fallbacks.empty() && ports.showPackageFallbacks)
                co_await ports.showPackageFallbacks(outcome.fallbacks);
            co_return;
        }
        if (!callbacks.onStatusChange)
            throw std::logic_error("no status writer");
        // A refusal arrives as an exception, so the lines after this wait run only when the change
        // was accepted. The refund is none when no deposit decision was needed.
        co_await callbacks.onStatusChange(status, reason, refund);
        const QString id = QString::number(item->appointmentId);
        // Logging needs the view model, but not an open sheet: a change that finished after
        // closing is still recorded.
        if (self) {
            if (status == QLatin1String("cancelled"))
                self->logAppt("appointment_cancelled", QStringLiteral("Cancelled appointment #%1").arg(id));
            else
                self->logAppt("appointment_status_changed",
                              QStringLiteral("Marked appointment #%1 as %2").arg(id, statusSpaced(status)));
        }
        // Busy is left set on success, so the footer offers nothing new while the sheet goes away.
        if (self && self->isOpen())
            self->requestClose();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only through the catch, since both successful paths return inside the try.
    statusFlowFailed(self, "status_change", failure);
}

// None: stop. An inner none: no decision is needed.
QCoro::Task<std::optional<std::optional<std::int64_t>>> askDepositFlow(QPointer<ApptDetailViewModel> self,
                                                                       ApptDepositKind kind) {
    using Decision = std::optional<std::optional<std::int64_t>>;
    // Finds out how much of a deposit to refund before a cancellation or no-show. It writes
    // nothing itself; the caller hands the answer to actFlow.
    if (!self)
        co_return Decision();
    const ApptItem& a = self->item();
    const std::int64_t amount = a.depositAmountCents.value_or(0);
    bool ask = false;
    // The primary's flag decides when it was sent. Otherwise a deposit status with an amount above
    // zero does. With the flag true and 2000 cents the question is asked; with the flag true and
    // no amount it is not; with no flag, a status and 0 cents it is not either.
    if (a.needsDepositDecision)
        // Without the amount nothing can be asked: the primary's own rule applies.
        ask = *a.needsDepositDecision && a.depositAmountCents.has_value();
    else
        ask = a.depositStatus.has_value() && amount > 0;
    // The outer optional is filled and the inner one empty, so the caller goes on and sends no
    // refund amount. A plain Decision() would stop it.
    if (!ask)
        co_return Decision(std::optional<std::int64_t>());
    const ApptDetailPorts ports = self->ports();
    // A decision is needed but cannot be asked for, so the whole change stops instead of going on
    // without one.
    if (!ports.askDepositRefund)
        co_return Decision();
    // Status and amount are copied before the wait, because `a` refers into the sheet's item and
    // must not be used once the sheet may be gone.
    const QString status = a.depositStatus.value_or(QString());
    const std::optional<std::int64_t> cents = co_await ports.askDepositRefund(amount, status, kind);
    if (!cents || !self || !self->isOpen())
        co_return Decision();
    // Refunding 0 cents needs no permission. Any amount above that needs refundOrder, and a
    // missing `holds` counts as not held, which leads to the elevation request.
    if (*cents > 0 && !(ports.holds && ports.holds(Permission::refundOrder))) {
        if (!ports.elevate)
            co_return Decision();
        // The sheet can close during this wait too, so a granted elevation counts only while it is
        // still open.
        const bool granted = co_await ports.elevate(Permission::refundOrder);
        if (!granted || !self || !self->isOpen())
            co_return Decision();
    }
    co_return Decision(cents);
}

// One line for the confirm dialogs: customer, service and time. A nameless customer on March 5
// gives a dash, the service name, then "Mar 5, " and the start time in the sheet's clock style.
QString statusSummaryLine(const ApptDetailViewModel& sheet) {
    const ApptItem& a = sheet.item();
    const QString customer = a.customerName.isEmpty() ? QStringLiteral("\u2014") : a.customerName;
    const QString when = QStringLiteral("%1 %2, %3")
                             .arg(statusMonthAbbreviation(a.date.month()))
                             .arg(a.date.day())
                             .arg(formatApptTime(a.startMinuteOfDay(), sheet.use24h()));
    return customer + QStringLiteral("  \u00b7  ") + a.serviceName + QStringLiteral("  \u00b7  ") + when;
}

// A checked-in visit's ticket: the check-in answers the live one (writing nothing) or gives the visit
// a new one when its ticket was voided; an open-priced line is priced on the ticket.
QCoro::Task<> openTicketFlow(QPointer<ApptDetailViewModel> self) {
    // Uses the sheet without a null test, so it must be started while the sheet exists, as
    // openTicket() does by passing itself.
    const ApptDetailPorts ports = self->ports();
    const ApptItemPtr item = self->itemPtr();
    if (!ports.appointments || !ports.openTicket)
        co_return;
    self->setBusy(true);
    std::exception_ptr failure;
    try {
        // No prices are sent with this check-in, hence the empty map.
        std::map<std::int64_t, Money> samePrices;
        const CheckInOutcome outcome = co_await ports.appointments->checkIn(item->appointmentId, std::move(samePrices));
        // Without a ticket there is nothing to open, so this is treated as a failure: filed, told
        // on the sheet, and the sheet stays open.
        if (!outcome.ticketId)
            throw std::runtime_error("the check-in answered no ticket");
        // If the user closed the sheet while waiting, the ticket is not opened over whatever they
        // moved on to.
        if (!self || !self->isOpen())
            co_return;
        // The sheet closes before the ticket opens. The id and the ports are local, so the second
        // step does not depend on the view model.
        self->requestClose();
        ports.openTicket(*outcome.ticketId);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    statusFlowFailed(self, "open_ticket", failure);
}

// Confirm, then the deposit decision, then the change. Stopping at either question leaves the
// appointment untouched, because nothing is written before actFlow.
QCoro::Task<> noShowFlow(QPointer<ApptDetailViewModel> self) {
    if (!self || self->busy())
        co_return;
    const ApptDetailPorts ports = self->ports();
    // Without a way to confirm, a no-show is not recorded at all.
    if (!ports.confirmNoShow)
        co_return;
    const QString summary = statusSummaryLine(*self);
    const auto people = static_cast<std::int64_t>(self->item().people().size());
    const bool confirmed = co_await ports.confirmNoShow(summary, people);
    if (!confirmed || !self || !self->isOpen())
        co_return;
    const std::optional<std::optional<std::int64_t>> decision = co_await askDepositFlow(self, ApptDepositKind::noShow);
    // Only the outer none stops here. An empty inner value goes on to actFlow as "no refund
    // amount".
    if (!decision || !self)
        co_return;
    co_await actFlow(self, QStringLiteral("no_show"), std::nullopt, *decision);
}

// Confirm with a reason, then the series scope, then the deposit decision. A wider scope is
// finished here by the series client; a single appointment goes on to actFlow.
QCoro::Task<> cancelFlow(QPointer<ApptDetailViewModel> self) {
    if (!self || self->busy())
        co_return;
    const ApptDetailPorts ports = self->ports();
    if (!ports.confirmCancel)
        co_return;
    const QString summary = statusSummaryLine(*self);
    const auto people = static_cast<std::int64_t>(self->item().people().size());
    const std::optional<QString> reason = co_await ports.confirmCancel(summary, people);
    // None means the dialog was dismissed. An empty reason is still an answer and the cancellation
    // goes on.
    if (!reason || !self)
        co_return;
    const ApptItemPtr item = self->itemPtr();
    // Only an appointment in a series gets the scope question. Without a picker the flow stops, as
    // it cannot tell how far the cancellation should reach.
    if (item->seriesId) {
        if (!self->isOpen() || !ports.pickSeriesScope)
            co_return;
        const std::optional<QString> scope = co_await ports.pickSeriesScope();
        if (!scope || !self)
            co_return;
        // "all" and any other answer except "this" are handled here and return before the deposit
        // question; "this" falls through to the single cancellation.
        if (*scope != QLatin1String("this")) {
            // Busy was not set while the dialogs were open, so another action may have started in
            // the meantime.
            if (!self->isOpen() || self->busy())
                co_return;
            const bool all = *scope == QLatin1String("all");
            self->setBusy(true);
            std::exception_ptr failure;
            try {
                if (!ports.series)
                    throw std::logic_error("no series client");
                // Any scope that is neither "this" nor "all" is taken as this and the following
                // appointments.
                const SeriesScope which = all ? SeriesScope::all : SeriesScope::thisAndFollowing;
                co_await ports.series->patchScope(item->appointmentId, which, *reason);
                const QString id = QString::number(item->appointmentId);
                if (self)
                    self->logAppt("appointment_series_cancelled",
                                  all ? QStringLiteral("Cancelled appointment #%1 and the still-scheduled appointments in its series").arg(id)
                                      : QStringLiteral("Cancelled appointment #%1 and the following scheduled appointments in its series").arg(id));
                // Read after the wait, so with the view model gone the callbacks are empty and
                // none is called.
                const ApptDetailCallbacks callbacks = self ? self->callbacks() : ApptDetailCallbacks();
                if (callbacks.onSeriesCancelled)
                    callbacks.onSeriesCancelled();
                if (self && self->isOpen())
                    self->requestClose();
            } catch (...) {
                failure = std::current_exception();
            }
            // Unlike statusFlowFailed, this files a failure of any type and shows the general
            // text.
            if (failure && self) {
                self->reportError("series_cancel", failure);
                if (self->isOpen()) {
                    self->setBusy(false);
                    self->toast(ApptToastKind::error, genericActionFailure());
                }
            }
            co_return;
        }
    }
    if (!self->isOpen())
        co_return;
    const std::optional<std::optional<std::int64_t>> decision = co_await askDepositFlow(self, ApptDepositKind::cancel);
    if (!decision || !self)
        co_return;
    co_await actFlow(self, QStringLiteral("cancelled"), *reason, *decision);
}

// Refunds a kept online deposit. The deposit flag is held from the first question to the end, the
// busy flag only from the refund call on, so a declined question never touches the rest of the
// footer.
QCoro::Task<> refundKeptDepositFlow(QPointer<ApptDetailViewModel> self) {
    if (!self || self->busy() || self->depositBusy() || !self->item().cloudBookingId)
        co_return;
    const ApptDetailPorts ports = self->ports();
    const QString bookingId = *self->item().cloudBookingId;
    const std::int64_t amount = self->item().depositAmountCents.value_or(0);
    self->setDepositBusy(true);
    bool closed = false;
    std::exception_ptr failure;
    try {
        std::optional<std::int64_t> cents;
        if (ports.askKeptDepositRefund)
            cents = co_await ports.askKeptDepositRefund(amount);
        // Declining, or closing the sheet during the question, leaves `go` false and falls through
        // to the flag cleanup at the end.
        bool go = cents && self && self->isOpen();
        // Here any amount needs refundOrder, 0 included. Without an elevation port `granted` stays
        // false and no refund is sent.
        if (go && !(ports.holds && ports.holds(Permission::refundOrder))) {
            bool granted = false;
            if (ports.elevate)
                granted = co_await ports.elevate(Permission::refundOrder);
            go = granted && self && self->isOpen();
        }
        if (go) {
            self->setBusy(true);
            // A missing refund client is raised as a deposit failure, so the handling below gives
            // it its own name and text like any other.
            if (!ports.refundKeptDeposit)
                throw OnlineDepositFailure(OnlineDepositError::OldPrimary);
            co_await ports.refundKeptDeposit(bookingId, *cents);
            if (self && self->isOpen()) {
                // Remembered so that the cleanup leaves busy set on a sheet that is going away.
                closed = true;
                self->requestClose();
                self->toast(ApptToastKind::success, tr3("Refund started. The customer's card is refunded in minutes to days.",
                                                        "已送出退款，客人的卡會在數分鐘到數日內收到。",
                                                        "已送出退款，客人的卡会在数分钟到数日内收到。"));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        // Rethrown to tell deposit failures, which carry an error code, from everything else.
        try {
            std::rethrow_exception(failure);
        } catch (const OnlineDepositFailure& e) {
            self->reportError(std::string("deposit_refund_") + onlineDepositErrorName(e.error), failure);
            if (self->isOpen()) {
                self->toast(ApptToastKind::error, onlineDepositErrorText(e.error, true));
                // With these two errors the refund may already be under way. Marking it unsettled
                // turns the footer's offer from refund to check, so the money is not sent twice.
                if (e.error == OnlineDepositError::ResultUnknown || e.error == OnlineDepositError::RefundInProgress)
                    self->setRefundUnsettled(true);
            }
        } catch (...) {
            self->reportError("deposit_refund_unexpected", failure);
            if (self->isOpen()) {
                self->toast(ApptToastKind::error,
                            tr3("No answer in time \u2014 the refund may have gone through. Check Online Transactions before trying again.",
                                "等候逾時，退款可能已經完成。重試前請先查看線上交易。",
                                "等候超时，退款可能已经完成。重试前请先查看线上交易。"));
                // An unknown exception says nothing about whether the refund went through, so it
                // is handled like an unknown result.
                self->setRefundUnsettled(true);
            }
        }
    }
    if (!self)
        co_return;
    // Runs after success, failure and a declined question alike; without it both deposit actions
    // would stay blocked.
    self->setDepositBusy(false);
    if (!closed && self->isOpen())
        self->setBusy(false);
}

// Asks how a refund with an unknown outcome ended. It sets both flags at once, since there is no
// question to the user first.
QCoro::Task<> checkDepositRefundFlow(QPointer<ApptDetailViewModel> self) {
    if (!self || self->busy() || self->depositBusy() || !self->item().cloudBookingId)
        co_return;
    const ApptDetailPorts ports = self->ports();
    const QString bookingId = *self->item().cloudBookingId;
    self->setDepositBusy(true);
    self->setBusy(true);
    bool settled = false;
    if (ports.checkDepositRefund)
        // A failure it does not handle ends in the flow's failure handler, which clears both flags.
        settled = co_await ports.checkDepositRefund(bookingId);
    if (!self)
        co_return;
    // Only a settled answer brings back the normal deposit offer. An unsettled one, or a missing
    // port, keeps the check offered.
    if (settled && self->isOpen())
        self->setRefundUnsettled(false);
    self->setDepositBusy(false);
    if (self->isOpen())
        self->setBusy(false);
}

} // namespace

const char* onlineDepositErrorName(OnlineDepositError error) { return onlineDepositErrorCode(error); }

// ---- the footer's taps ----

void ApptDetailViewModel::checkIn() {
    // The footer taps test state before starting a flow, so a second tap while busy does nothing.
    // The detached flow has no caller to catch its exceptions; flowFailure receives them.
    if (!busy_ && isScheduled())
        utils::detach(actFlow(self(), QStringLiteral("checked_in"), std::nullopt, std::nullopt), flowFailure(self(), "status_change"));
}

void ApptDetailViewModel::cancel() {
    if (!busy_ && isScheduled())
        utils::detach(cancelFlow(self()), flowFailure(self(), "status_change"));
}

void ApptDetailViewModel::noShow() {
    if (!busy_ && isScheduled())
        utils::detach(noShowFlow(self()), flowFailure(self(), "status_change"));
}

void ApptDetailViewModel::complete() {
    if (!busy_ && item_->status == ApptStatus::checkedIn)
        utils::detach(actFlow(self(), QStringLiteral("completed"), std::nullopt, std::nullopt), flowFailure(self(), "status_change"));
}

// Needs the same port that makes the footer show the ticket button.
void ApptDetailViewModel::openTicket() {
    if (!busy_ && item_->status == ApptStatus::checkedIn && ports_.openTicket)
        utils::detach(openTicketFlow(self()), flowFailure(self(), "open_ticket"));
}

// Cancelled and no-show appointments go back to scheduled without a confirm dialog or a deposit
// question.
void ApptDetailViewModel::restore() {
    if (!busy_ && (item_->status == ApptStatus::cancelled || item_->status == ApptStatus::noShow))
        utils::detach(actFlow(self(), QStringLiteral("scheduled"), std::nullopt, std::nullopt), flowFailure(self(), "status_change"));
}

// The status is not tested here: the footer offers this only for cancelled and no-show, and the
// flow itself requires a cloud booking.
void ApptDetailViewModel::refundDeposit() {
    if (!busy_ && !depositBusy_)
        utils::detach(refundKeptDepositFlow(self()), flowFailure(self(), "deposit_refund_unexpected"));
}

void ApptDetailViewModel::checkDepositRefund() {
    if (!busy_ && !depositBusy_)
        utils::detach(checkDepositRefundFlow(self()), flowFailure(self(), "deposit_refund_check"));
}

// The work belongs to the attached hook; with none attached the tap does nothing.
void ApptDetailViewModel::reopen() {
    if (!busy_ && item_->status == ApptStatus::completed && hooks_.reopen)
        hooks_.reopen(*this);
}

void ApptDetailViewModel::setRefundUnsettled(bool unsettled) {
    // The flag affects only the footer's deposit entry, so a real change rebuilds the footer and
    // nothing else.
    if (refundUnsettled_ == unsettled)
        return;
    refundUnsettled_ = unsettled;
    rebuildFooter();
}

// Builds the whole map anew and emits only when it differs. What it reads (busy, the unsettled
// flag, hooks, ports, item) does not notify by itself, so code that changes one of them must call
// this, as setBusy, setRefundUnsettled and setHooks do.
void ApptDetailViewModel::rebuildFooter() {
    const ApptItem& a = *item_;
    const bool group = a.isGroup();
    QVariantMap f;
    f.insert(QStringLiteral("busy"), busy_);
    // Stays "none" for a status the switch does not handle. Each case adds only its own keys, so a
    // reader has to look at the kind first.
    QString kind = QStringLiteral("none");
    switch (a.status) {
    case ApptStatus::scheduled:
        kind = QStringLiteral("scheduled");
        f.insert(QStringLiteral("cancelLabel"), group ? tr3("Cancel group", "取消整團", "取消整团")
                                                      : tr3("Cancel Appointment", "取消預約", "取消预约"));
        f.insert(QStringLiteral("noShowLabel"), group ? tr3("Mark group as no-show", "整團標記未到", "整团标记未到")
                                                      : tr3("No Show", "未到場", "未到场"));
        f.insert(QStringLiteral("checkInLabel"), group ? tr3("Check in group", "整團報到", "整团报到")
                                                       : tr3("Check In", "報到", "报到"));
        break;
    case ApptStatus::checkedIn:
        kind = QStringLiteral("checkedIn");
        f.insert(QStringLiteral("completeLabel"), tr3("Mark Complete", "標記完成", "标记完成"));
        if (ports_.openTicket)
            f.insert(QStringLiteral("openTicketLabel"), tr3("Open Ticket", "開啟工單", "打开工单"));
        break;
    case ApptStatus::completed:
        kind = QStringLiteral("completed");
        f.insert(QStringLiteral("reopenOffered"), static_cast<bool>(hooks_.reopen));
        break;
    case ApptStatus::cancelled:
    case ApptStatus::noShow: {
        kind = QStringLiteral("restore");
        f.insert(QStringLiteral("restoreLabel"), tr3("Reschedule \u2192 Scheduled", "改期並恢復為已預約", "改期并恢复为已预约"));
        QString deposit;
        QString depositLabel;
        // Checking wins over refunding. An item that still says its deposit can be refunded shows
        // "check" while an earlier refund is unsettled, which prevents a second one.
        if (refundUnsettled_ && a.cloudBookingId) {
            deposit = QStringLiteral("check");
            depositLabel = tr3("Check deposit refund", "查看定金退款", "查看定金退款");
        } else if (a.canRefundDeposit && a.depositAmountCents) {
            // Without the amount no refund can be asked for.
            deposit = QStringLiteral("refund");
            depositLabel = tr3("Refund deposit", "退還定金", "退还定金");
        }
        // Inserted even when empty; an empty value means that no deposit action is offered.
        f.insert(QStringLiteral("deposit"), deposit);
        f.insert(QStringLiteral("depositLabel"), depositLabel);
        break;
    }
    }
    f.insert(QStringLiteral("kind"), kind);
    if (f == footer_)
        return;
    footer_ = f;
    emit footerChanged();
}

} // namespace glimmerpad::appointment
