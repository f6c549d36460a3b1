/*
 * Drives the close-out of one session, both as a report to read and as a cash count that ends in
 * closing it. A query supplies the report figures, the getters turn them into translated text and
 * rows, and the changed signal tells listeners to read them again. Accepted counts become a total,
 * whose variance against expected cash decides whether a reason is needed. Confirming runs a chain
 * of pre-checks, permission, the close itself and an optional print. Since coroutines can outlast
 * the screen, they share a liveness flag and test it after a wait before using members.
 */
#include "features/session/presentation/session_closeout_view_model.h"

#include "core/models/payment_method_label.h"
#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"
#include "core/printing/receipt_service.h"
#include "core/utils/money_format.h"
#include "features/reporting/data/report_pdf_builder.h"
#include "features/reporting/presentation/print_format_menu.h"
#include "features/session/data/session_rules.h"
#include "shared/l10n/app_localizations.h"
#include "shared/l10n/count_text.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/money_commit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QUrl>

#include <algorithm>

namespace glimmerpad::session {

namespace {

QString cents(Money m) {
    return utils::formatCents(m.cents());
}

QVariantMap closeoutRow(const QString& label, const QString& value, bool strong = false, const QString& tone = {}) {
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("strong"), strong},
            {QStringLiteral("tone"), tone}};
}

// Only an exact match is good: being 5 cents over is as bad as being 5 cents short.
QString closeoutToneOf(Money variance) {
    return variance.isZero() ? QStringLiteral("good") : QStringLiteral("bad");
}

// Rethrowing is how the concrete type inside an exception_ptr is recovered, so failure must not be
// null. Errors other than ApiError give an empty string, which matches no code a caller compares
// against.
std::string closeoutErrorCode(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        return e.errorCode();
    } catch (...) {
    }
    return {};
}

// The name comes from typeid, so its spelling depends on the compiler and suits logs rather than
// comparisons. Thrown values that do not derive from std::exception become "unknown".
QString closeoutTypeName(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromLatin1(typeid(e).name());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

// primaryValue and secondaryValue are the answers callers compare with what ask returns, so they
// stay untranslated while the labels follow the language. An empty secondary label and value are
// passed for notices that have just an OK answer.
QVariantMap warningProperties(const QString& heading, const QString& message, const QVariantList& lines,
                              const QString& primaryLabel, const QString& primaryValue, const QString& secondaryLabel,
                              const QString& secondaryValue, const QString& name) {
    return {{QStringLiteral("heading"), heading},
            {QStringLiteral("message"), message},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("primaryLabel"), primaryLabel},
            {QStringLiteral("primaryValue"), primaryValue},
            {QStringLiteral("secondaryLabel"), secondaryLabel},
            {QStringLiteral("secondaryValue"), secondaryValue},
            {QStringLiteral("dialogName"), name}};
}

// Statuses other than ready and in_service all fall through to Waiting, so a new status would also
// read as Waiting until it gets its own case.
QString ticketStatusLabel(const QString& status) {
    if (status == u"ready")
        return tr3("Ready", "待結帳", "待结账");
    if (status == u"in_service")
        return tr3("In-Service", "服務中", "服务中");
    return tr3("Waiting", "等待中", "等待中");
}

// The close-out's figures as the report PDF reads them.
reports::UnbookedCardTotals memoTotals(const UnbookedCardTotals& u) {
    reports::UnbookedCardTotals out;
    out.unbookedCardSalesCount = u.salesCount;
    out.unbookedCardSalesCents = u.salesCents;
    out.unbookedCardOtherCount = u.otherCount;
    return out;
}

// Looks up the language on each call, and has the plain function form that printPdfNow hands to
// the PDF builder.
QString closeoutMethodLabel(const QString& method) {
    return utils::paymentMethodLabel(activeLanguage(), method);
}

} // namespace

SessionCloseoutViewModel::SessionCloseoutViewModel(SessionScreenServices services, std::int64_t sessionId,
                                                   bool closeMode, QObject* parent)
    : QObject(parent), services_(std::move(services)), sessionId_(sessionId), closeMode_(closeMode),
      report_(new QueryOf<SessionZReportDto>(QStringLiteral("sessionZReport/") + QString::number(sessionId), this)),
      revenueSection_(new reporting::RevenueSectionModel(false, this)),
      paymentsSection_(new reporting::PaymentsSectionModel(false, this)) {
    // The fetch works on these copies instead of this, so it reads no members while it waits for
    // the server.
    const SessionScreenServices s = services_;
    const std::int64_t id = sessionId_;
    report_->setFetch([s, id]() {
        // The inner lambda is a coroutine, and its captures would live in the lambda object, which
        // is gone after the first suspension. Passing the values as parameters copies them into
        // the coroutine frame, where they last until it finishes.
        return [](std::decay_t<decltype(s)> s, std::decay_t<decltype(id)> id) -> QCoro::Task<SessionZReportDto> {
            co_return co_await SessionRepository(s.screen.requireClient()).fetchZReport(id);
        }(s, id);
    });
    connect(report_, &Query::changed, this, &SessionCloseoutViewModel::changed);
    // A reload keeps the figures it had on screen.
    connect(report_, &Query::changed, revenueSection_, [this] {
        // Both sections follow the same three cases: a value is shown as ready, no value with
        // nothing on screen shows failed or loading, and no value with earlier figures changes
        // nothing.
        if (report_->value())
            revenueSection_->setSummary(report_->value()->revenue, QStringLiteral("ready"));
        else if (!revenueSection_->summary())
            revenueSection_->setSummary(std::nullopt, report_->failed() ? QStringLiteral("failed") : QStringLiteral("loading"));
        if (report_->value())
            paymentsSection_->setRows(report_->value()->paymentMethods, QStringLiteral("ready"));
        else if (!paymentsSection_->methods())
            paymentsSection_->setRows(std::nullopt, report_->failed() ? QStringLiteral("failed") : QStringLiteral("loading"));
    });
    // The sections are refreshed before changed goes out, so listeners reacting to the signal find
    // their labels already in the new language.
    services_.screen.onLanguageChange(this, [this] {
        revenueSection_->refresh();
        paymentsSection_->refresh();
        emit changed();
    });
}

// Suspended coroutines hold their own shared pointer to the flag, so it outlives this object and
// they read false when they resume.
SessionCloseoutViewModel::~SessionCloseoutViewModel() {
    *alive_ = false;
    // A grant held by a screen that goes ends after its teardown.
    if (grant_) {
        // The grant is copied because grant_ dies with this object. The call is queued on the
        // application, since events queued to this object would be dropped along with it.
        const staff::PrivilegeGrant grant = *grant_;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [grant] { grant.end(); }, Qt::QueuedConnection);
    }
}

// Builds a new repository on each call, so it reflects the grant held at that moment. Code that
// has just gained or ended a grant must call this again instead of keeping an older repository.
SessionRepository SessionCloseoutViewModel::repository() const {
    SessionRepository repo(services_.screen.requireClient());
    if (grant_ && grant_->token()) {
        const staff::PrivilegeGrant grant = *grant_;
        // The hook owns a copy of the grant, so requests still being sent do not depend on grant_
        // staying set.
        repo.scope = [grant](network::ApiRequest& r) { grant.apply(r); };
    }
    return repo;
}

// The report and the settings load independently, and either may arrive first. Until the settings
// arrive, the rules below work with what settings_ already holds.
void SessionCloseoutViewModel::reload() {
    report_->reload();
    // The lambda captures nothing and takes the pointer and the flag as parameters, which keeps
    // both in the coroutine frame after the lambda object is gone.
    auto task = [](SessionCloseoutViewModel* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        // If the read fails, these defaults are what gets stored, so a failure still ends with a
        // definite set of rules.
        CloseoutSettings settings;
        try {
            settings = co_await SessionRepository(self->services_.screen.requireClient()).fetchCloseoutSettings();
        } catch (const std::exception& e) {
            qDebug().noquote() << "[SessionCloseout] settings failed:" << e.what();
        }
        if (!*alive)
            co_return;
        self->settings_ = settings;
        emit self->changed();
    };
    // The task is not awaited: a QCoro task starts running at once and continues after its handle
    // is dropped, which is why it needs the flag.
    task(this, alive_);
}

QString SessionCloseoutViewModel::title() const {
    // The date part stays empty until the report has a value, while the session number is known
    // from the start.
    const QString date =
        report_->value() ? formatBusinessDate(report_->value()->businessDate, activeLanguage()) : QString();
    return (closeMode_ ? tr3("Close-out — Session #", "結班 — 班次 #", "结班 — 班次 #")
                       : tr3("Close-out report — Session #", "結班報表 — 班次 #", "结班报表 — 班次 #")) +
           QString::number(sessionId_) + QStringLiteral(" · ") + date;
}

// Either name may be absent. The separator is added by the join, so a session with just an opener
// shows no trailing dot.
QString SessionCloseoutViewModel::byLine() const {
    if (!report_->value())
        return {};
    QStringList parts;
    if (report_->value()->openedByName)
        parts << tr3("Opened by ", "開班：", "开班：") + *report_->value()->openedByName;
    if (report_->value()->closedByName)
        parts << tr3("Closed by ", "結班：", "结班：") + *report_->value()->closedByName;
    return parts.join(QStringLiteral(" · "));
}

QString SessionCloseoutViewModel::notesLine() const {
    // Notes made of spaces alone count as none, but real notes are shown as stored, without
    // trimming.
    if (!report_->value() || !report_->value()->notes || report_->value()->notes->trimmed().isEmpty())
        return {};
    return tr3("Notes", "備註", "备注") + QStringLiteral(": ") + *report_->value()->notes;
}

// The total column is the report's own figure and is not added up from the columns beside it. For
// sales, 100.00 of services, 20.00 of products and 30.00 of packages show as 150.00.
QVariantList SessionCloseoutViewModel::staffRows() const {
    QVariantList rows;
    if (!report_->value())
        return rows;
    // Sales and commission of services, products and packages together.
    for (const reports::StaffEarningsRow& s : report_->value()->staffEarnings)
        rows << QVariantMap{
            {QStringLiteral("name"), QString::fromStdString(s.staffName)},
            {QStringLiteral("sales"), cents(s.revenue + s.productRevenue + s.packageRevenue)},
            {QStringLiteral("commission"), cents(s.commission + s.productCommission + s.packageCommission)},
            {QStringLiteral("tips"), cents(s.tips)},
            {QStringLiteral("total"), cents(s.total)}};
    return rows;
}

bool SessionCloseoutViewModel::memoShown() const {
    return report_->value() && report_->value()->unbooked.any();
}

// Empty text means there is nothing to show. The amount is a plain number of cents here, so it
// goes to formatCents directly instead of through the Money helper.
QString SessionCloseoutViewModel::memoSalesLine() const {
    if (!report_->value() || report_->value()->unbooked.salesCount <= 0)
        return {};
    const UnbookedCardTotals& u = report_->value()->unbooked;
    const QString n = QString::number(u.salesCount);
    const QString amount = utils::formatCents(u.salesCents);
    return tr3(QStringLiteral("Card charged, not booked: ") + n + QStringLiteral(" · ") + amount,
               QStringLiteral("刷卡未入帳：") + n + QStringLiteral(" 筆 · ") + amount,
               QStringLiteral("刷卡未入账：") + n + QStringLiteral(" 笔 · ") + amount);
}

QString SessionCloseoutViewModel::memoOtherLine() const {
    if (!report_->value() || report_->value()->unbooked.otherCount <= 0)
        return {};
    const QString n = QString::number(report_->value()->unbooked.otherCount);
    return tr3(QStringLiteral("Other card operations to check: ") + n,
               QStringLiteral("其他刷卡動作待確認：") + n + QStringLiteral(" 筆"),
               QStringLiteral("其他刷卡动作待确认：") + n + QStringLiteral(" 笔"));
}

// Has no value before the report arrives. It is worked out on each call, so it follows both a new
// count and a reloaded expected amount.
std::optional<Money> SessionCloseoutViewModel::variance() const {
    if (!report_->value())
        return std::nullopt;
    return computeCashVariance(counted_, report_->value()->expectedCash);
}

bool SessionCloseoutViewModel::overThreshold() const {
    return varianceOverThreshold(variance(), settings_.varianceThreshold);
}

// Expected cash is withheld only while all four conditions hold. Blind closing has no effect here
// without cash reconciliation, and report mode shows the figure regardless of the settings.
bool SessionCloseoutViewModel::hideExpected() const {
    return closeMode_ && settings_.cashReconciliation && settings_.blindClose && !revealed_;
}

// During a blind count that has not been revealed, a required reason would itself tell the cashier
// that the count is off. The demand therefore waits until confirmCloseNow has revealed the
// figures.
bool SessionCloseoutViewModel::reasonRequired() const {
    return overThreshold() && (!settings_.blindClose || revealed_);
}

// The result is empty, with no placeholder rows, while the report is missing or the expected
// amount must stay hidden.
QVariantList SessionCloseoutViewModel::cashRows() const {
    QVariantList rows;
    if (!report_->value() || hideExpected())
        return rows;
    const SessionZReportDto& z = *report_->value();
    // A session without a recorded float still gets its row, showing zero, whereas the paid-in and
    // paid-out rows below are left out when they are zero.
    rows << closeoutRow(tr3("Starting Cash", "備用金", "备用金"), cents(z.startingFloat.value_or(Money())));
    rows << closeoutRow(tr3("Expected cash", "應有現金", "应有现金"), cents(z.expectedCash), true);
    if (!z.cashPaidIn.isZero())
        rows << closeoutRow(tr3("Cash in", "進金", "进金"), cents(z.cashPaidIn));
    // The minus sign is added as text, so the row takes cashPaidOut to be a positive amount.
    if (!z.cashPaidOut.isZero())
        rows << closeoutRow(tr3("Cash out", "出金", "出金"), QStringLiteral("-") + cents(z.cashPaidOut));
    // In close mode the count is still being entered and is shown through countedTotalText and
    // varianceText, so the recorded count belongs to report mode alone.
    if (!closeMode_ && z.countedCash) {
        rows << closeoutRow(tr3("Counted cash", "實點現金", "实点现金"), cents(*z.countedCash), true);
        if (z.cashVariance)
            rows << closeoutRow(tr3("Variance", "差額", "差额"), cents(*z.cashVariance), true,
                                closeoutToneOf(*z.cashVariance));
    }
    return rows;
}

// counts_ and kDenominationCents are read with the same index, so their order and length must stay
// in step. Three pieces of a 500 cent denomination, for example, give a row value of 1500 cents.
QVariantList SessionCloseoutViewModel::counterRows() const {
    QVariantList rows;
    for (std::size_t i = 0; i < kDenominationCents.size(); ++i)
        rows << QVariantMap{
            {QStringLiteral("label"), denominationLabel(kDenominationCents[i])},
            {QStringLiteral("count"), counts_[i]},
            {QStringLiteral("value"), cents(Money::fromCents(kDenominationCents[i]).times(counts_[i]))}};
    return rows;
}

// Returns false and leaves the earlier count and total untouched when the index is out of range or
// the text cannot be read as a count. No signal is sent in that case.
bool SessionCloseoutViewModel::setCount(int index, const QString& text) {
    if (index < 0 || index >= int(counts_.size()))
        return false;
    const std::optional<int> count = readDenominationCount(text);
    if (!count)
        return false;
    // The signed index was checked first, because a negative one would turn into a huge position
    // in this cast.
    counts_[std::size_t(index)] = *count;
    // The total is rebuilt from all the counts instead of being adjusted by the difference, so
    // correcting a 3 to a 5 leaves nothing of the old entry behind.
    counted_ = sumDenominations(std::vector<int>(counts_.begin(), counts_.end()));
    emit changed();
    return true;
}

// A missing count reads as zero here, but closeOut still passes it on as missing, so the two
// remain distinct in the request.
QString SessionCloseoutViewModel::countedTotalText() const {
    return cents(counted_.value_or(Money()));
}

QString SessionCloseoutViewModel::varianceText() const {
    const auto v = variance();
    return v ? cents(*v) : QStringLiteral("—");
}

// A variance within the threshold is still bad unless it is exactly zero; "none" is kept for the
// case with nothing to compare.
QString SessionCloseoutViewModel::varianceTone() const {
    const auto v = variance();
    if (!v)
        return QStringLiteral("none");
    return overThreshold() ? QStringLiteral("bad") : closeoutToneOf(*v);
}

QString SessionCloseoutViewModel::notesLabel() const {
    return reasonRequired()
               ? tr3("Reason (required — over threshold)", "原因（超過門檻，必填）", "原因（超过门槛，必填）")
               : tr3("Notes", "備註", "备注");
}

void SessionCloseoutViewModel::setNotes(const QString& notes) {
    // Setting the same text again sends no signal.
    if (notes == notes_)
        return;
    notes_ = notes;
    emit changed();
}

// The reason is judged after trimming, as confirmCloseNow does before sending it, so spaces cannot
// stand in for a reason. During an unrevealed blind count this stays enabled, because the first
// confirm is what reveals the figures.
bool SessionCloseoutViewModel::confirmEnabled() const {
    return !busy_ && (!reasonRequired() || !notes_.trimmed().isEmpty());
}

bool SessionCloseoutViewModel::closeButtonShown() const {
    return report_->value() && report_->value()->status == u"open" && !closeMode_;
}

void SessionCloseoutViewModel::back() {
    if (services_.leave)
        services_.leave();
}

// Does nothing without a grant, so the exit paths can call it freely. Clearing grant_ keeps the
// destructor from ending it a second time and makes repository() send plain requests again.
void SessionCloseoutViewModel::endGrant() {
    if (grant_)
        grant_->end();
    grant_.reset();
}

void SessionCloseoutViewModel::reportCloseout(const std::string& reason, std::exception_ptr failure) const {
    services_.reportFailure("error", "closeout: " + reason + " (" + closeoutTypeName(failure).toStdString() + ")",
                            {{"reason", reason}, {"screen", "closeout"}}, failure);
}

void SessionCloseoutViewModel::showFailure(const QString& message) {
    if (services_.screen.toast)
        services_.screen.toast->error(message);
}

// Without a dialog host the answer is an invalid QVariant, which reads as an empty string. The
// pre-checks in closeOut go on only for "proceed", so an unanswerable question stops the close.
QCoro::Task<QVariant> SessionCloseoutViewModel::ask(DialogProperties properties) {
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!dialogs)
        co_return QVariant();
    co_return co_await dialogs->showFollowingLanguage(
        QUrl(QStringLiteral("qrc:/Glimmerpad/features/session/presentation/CloseoutQuestionDialog.qml")),
        std::move(properties));
}

// Returns true once the screen is in close mode. A user who already holds the permission gets
// there without a grant; others need one from elevate, and declining leaves the mode as it was.
QCoro::Task<bool> SessionCloseoutViewModel::enterCloseModeNow() {
    const std::shared_ptr<bool> alive = alive_;
    std::optional<staff::PrivilegeGrant> grant;
    if (!services_.can(Permission::closeSession)) {
        // A second tap while the PIN is asked asks no second PIN.
        if (!services_.elevate || entering_)
            co_return false;
        entering_ = true;
        try {
            grant = co_await services_.elevate(Permission::closeSession, QString());
        } catch (...) {
            // The flag is cleared on failure too, otherwise later attempts would be turned away as
            // second taps. It is a member, so it may be touched only while the screen exists.
            if (*alive)
                entering_ = false;
            throw;
        }
        if (!*alive) {
            // Approval can arrive after the screen has gone. The destructor never saw this grant,
            // so it has to be ended here.
            if (grant)
                grant->end();
            co_return false;
        }
        entering_ = false;
        if (!grant)
            co_return false;
    }
    // An earlier grant is ended before it is overwritten, since afterwards nothing here would
    // refer to it. When the user holds the permission, grant is empty and grant_ ends up empty as
    // well.
    endGrant();
    grant_ = grant;
    closeMode_ = true;
    emit changed();
    co_return true;
}

// Returns true only when the session was closed. A blind count over the threshold takes two
// confirms: the first reveals the figures and returns false, after which reasonRequired holds, and
// the second passes once notes are filled in.
QCoro::Task<bool> SessionCloseoutViewModel::confirmCloseNow() {
    if (busy_ || !confirmEnabled())
        co_return false;
    const QString trimmed = notes_.trimmed();
    const std::optional<QString> notes = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    // A blind count over the threshold first shows the figures and asks for the reason.
    if (settings_.blindClose && !revealed_ && overThreshold()) {
        // Setting this flag changes hideExpected and reasonRequired together, so one signal
        // updates the cash rows, the notes label and the confirm button.
        revealed_ = true;
        emit changed();
        co_return false;
    }
    const std::shared_ptr<bool> alive = alive_;
    // Set before the first wait, so a second confirm during the questions or the request is
    // refused at the top.
    busy_ = true;
    emit changed();
    bool closed = false;
    try {
        closed = co_await closeOut(counted_, notes);
    } catch (...) {
        // An unexpected exception would otherwise leave the button disabled and the grant running.
        // The members are put right only if the screen still exists, and the exception goes on to
        // the caller either way.
        if (*alive) {
            busy_ = false;
            endGrant();
            emit changed();
        }
        throw;
    }
    if (*alive) {
        busy_ = false;
        emit changed();
    }
    co_return closed;
}

// The checks run from the least to the most binding, and nothing is changed on the server before
// step 5. The result says whether the session was closed, so once that has happened it is true
// even if the screen has gone.
QCoro::Task<bool> SessionCloseoutViewModel::closeOut(std::optional<Money> counted, std::optional<QString> notes) {
    const std::shared_ptr<bool> alive = alive_;
    // These copies let the steps after a wait use the services and the id without reading members
    // of a screen that may be gone.
    const SessionScreenServices services = services_;
    const std::int64_t sessionId = sessionId_;

    // 1. Open tickets.
    std::vector<models::TicketWithDetails> open;
    // This check is advisory: if it fails, the failure is reported and the list stays empty, so
    // the close continues as if no ticket were open.
    if (services.activeTickets) {
        try {
            open = co_await services.activeTickets();
        } catch (const std::exception& e) {
            qDebug().noquote() << "[SessionCloseout] open-ticket pre-check failed:" << e.what();
            reportCloseout("open_tickets_check_failed", std::current_exception());
        }
        if (!*alive)
            co_return false;
    }
    if (!open.empty()) {
        // Read again in the language switched to while the question is open.
        DialogProperties question = [open] {
            // closeoutTicketOrder returns positions, which are used to index open below, so this
            // list must keep the same order as open.
            std::vector<QString> statuses;
            for (const auto& t : open)
                statuses.push_back(t.ticket.status);
            QVariantList lines;
            for (const std::size_t i : closeoutTicketOrder(statuses)) {
                const auto& t = open[i];
                const bool ready = t.ticket.status == u"ready";
                // A ticket without an order number is shown by its id. A waiting ticket with order
                // number 12 starts with "#12" and ends with its status; a ready one also gets its
                // amount, or a dash if there is none.
                QString text = u'#' + QString::number(t.ticket.orderNumber.value_or(t.ticket.id)) +
                               QStringLiteral(" · ") + t.displayName() + QStringLiteral(" · ") +
                               ticketStatusLabel(t.ticket.status);
                if (ready)
                    text += QStringLiteral(" · ") +
                            (t.ticket.displayAmount ? cents(*t.ticket.displayAmount) : QStringLiteral("—"));
                lines << QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("strong"), ready}};
            }
            const QString openCount =
                countText(static_cast<long long>(open.size()), QStringLiteral("%1 open ticket"),
                          QStringLiteral("%1 open tickets"), QStringLiteral("%1 筆未結訂單"), QStringLiteral("%1 笔未结订单"));
            return warningProperties(
                openCount,
                tr3("These tickets are still open. Close the session anyway, or go resolve them first?",
                    "這些訂單尚未結清。仍要結班，還是先去處理？", "这些订单尚未结清。仍要结班，还是先去处理？"),
                lines, tr3("Close anyway", "仍要結班", "仍要结班"), QStringLiteral("proceed"),
                tr3("Go resolve", "去處理", "去处理"), QStringLiteral("resolve"), QStringLiteral("openTicketsWarning"));
        };
        const QVariant choice = co_await ask(std::move(question));
        if (!*alive)
            co_return false;
        // Choosing to resolve opens the ticket list and also ends this attempt at the next check.
        // A dialog dismissed without an answer ends it too, but navigates nowhere.
        if (choice.toString() == u"resolve" && services.go)
            services.go(QStringLiteral("/tickets"), QVariantMap{{QStringLiteral("showAllDates"), true}});
        if (choice.toString() != u"proceed")
            co_return false;
    }

    // 2. Unsettled card transactions.
    UnsettledCards unsettled;
    if (services.unsettledCards) {
        try {
            unsettled = co_await services.unsettledCards();
        } catch (const std::exception& e) {
            qDebug().noquote() << "[SessionCloseout] unsettled-card pre-check failed:" << e.what();
            reportCloseout("unsettled_cards_check_failed", std::current_exception());
            // A failed check counts as nothing unsettled, so it does not block the close.
            unsettled = UnsettledCards();
        }
        if (!*alive)
            co_return false;
    }
    if (unsettled.count > 0) {
        DialogProperties question = [unsettled] {
            QString message = tr3("There are unsettled card transactions. Close the card batch first?",
                                  "有未結算的信用卡交易，請先結算批次？", "有未结算的信用卡交易，请先结算批次？") +
                              QStringLiteral("\n\n") + tr3("Unsettled", "未結算", "未结算") + QStringLiteral(": ") +
                              QString::number(unsettled.count) + QStringLiteral(" · ") + cents(unsettled.total);
            // The breakdown appears only if at least one line names a terminal. With none named,
            // it would add only lines reading "No terminal recorded" under the total; with some
            // named, the unnamed ones are listed that way.
            const bool anyAddress = std::any_of(unsettled.byTerminal.begin(), unsettled.byTerminal.end(),
                                                [](const UnsettledCardLine& l) { return l.terminalIp.has_value(); });
            if (anyAddress)
                for (const UnsettledCardLine& l : unsettled.byTerminal)
                    message += u'\n' +
                               l.terminalIp.value_or(tr3("No terminal recorded", "未記錄刷卡機", "未记录刷卡机")) +
                               QStringLiteral(": ") + QString::number(l.count) + QStringLiteral(" · ") + cents(l.total);
            // Here the main button is the one that resolves, the reverse of the other two
            // warnings, so the code below must compare the answer's value and not the button's
            // position.
            return warningProperties(tr3("Unsettled card transactions", "尚有未結算的信用卡交易", "尚有未结算的信用卡交易"),
                                     message, QVariantList(), tr3("Go settle", "前往結算", "前往结算"),
                                     QStringLiteral("resolve"), tr3("Close anyway", "仍要結班", "仍要结班"),
                                     QStringLiteral("proceed"), QStringLiteral("unsettledCardsWarning"));
        };
        const QVariant choice = co_await ask(std::move(question));
        if (!*alive)
            co_return false;
        if (choice.toString() == u"resolve" && services.go)
            services.go(QStringLiteral("/card-transactions"), QVariant());
        if (choice.toString() != u"proceed")
            co_return false;
    }

    // 3. Card activity no ticket records.
    UnbookedCardTotals unbooked;
    try {
        // Reads a new report instead of using report_, whose figures may date from before the
        // count began.
        const auto fetchZReportResult = co_await repository().fetchZReport(sessionId);
        unbooked = fetchZReportResult.unbooked;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[SessionCloseout] unbooked-card pre-check failed:" << e.what();
        reportCloseout("unbooked_cards_check_failed", std::current_exception());
        unbooked = UnbookedCardTotals();
    }
    if (!*alive)
        co_return false;
    if (unbooked.any()) {
        DialogProperties question = [unbooked] {
            QStringList paragraphs;
            // Either count can be zero, so each paragraph is added on its own. Two unbooked sales
            // and one other operation give two paragraphs plus the closing question.
            if (unbooked.salesCount != 0) {
                const QString n = QString::number(unbooked.salesCount);
                const QString amount = utils::formatCents(unbooked.salesCents);
                paragraphs << tr3(unbooked.salesCount == 1
                                      ? QStringLiteral("The terminal approved 1 card charge (") + amount +
                                            QStringLiteral(") that no bill records.")
                                      : QStringLiteral("The terminal approved ") + n + QStringLiteral(" card charges (") +
                                            amount + QStringLiteral(") that no bill records."),
                                  QStringLiteral("刷卡機已核准 ") + n + QStringLiteral(" 筆刷卡（") + amount +
                                      QStringLiteral("），但沒有記在任何帳單上。"),
                                  QStringLiteral("刷卡机已核准 ") + n + QStringLiteral(" 笔刷卡（") + amount +
                                      QStringLiteral("），但没有记在任何账单上。"));
            }
            if (unbooked.otherCount != 0) {
                const QString n = QString::number(unbooked.otherCount);
                paragraphs << tr3(
                    unbooked.otherCount == 1
                        ? QStringLiteral("1 other card operation (tip adjust, void or refund) is not on the books.")
                        : n + QStringLiteral(
                                  " other card operations (tip adjusts, voids or refunds) are not on the books."),
                    QStringLiteral("另有 ") + n + QStringLiteral(" 筆其他刷卡動作（小費調整、作廢或退款）沒有入帳。"),
                    QStringLiteral("另有 ") + n + QStringLiteral(" 笔其他刷卡动作（小费调整、作废或退款）没有入账。"));
            }
            paragraphs << tr3("Close anyway, or go review them first?", "仍要結班，還是先去處理？",
                              "仍要结班，还是先去处理？");
            return warningProperties(
                tr3("Card terminal activity not recorded", "刷卡機有動作未入帳", "刷卡机有动作未入账"),
                paragraphs.join(QStringLiteral("\n\n")), QVariantList(), tr3("Close anyway", "仍要結班", "仍要结班"),
                QStringLiteral("proceed"), tr3("Go resolve", "去處理", "去处理"), QStringLiteral("resolve"),
                QStringLiteral("unbookedCardsWarning"));
        };
        const QVariant choice = co_await ask(std::move(question));
        if (!*alive)
            co_return false;
        // The route carries the current time in milliseconds, so going there again later produces
        // a different route.
        if (choice.toString() == u"resolve" && services.go)
            services.go(QStringLiteral("/card-transactions?section=notBooked&req=") +
                            QString::number(QDateTime::currentMSecsSinceEpoch()),
                        QVariant());
        if (choice.toString() != u"proceed")
            co_return false;
    }

    // 4. Permission.
    if (!grant_ && !services.can(Permission::closeSession)) {
        // Reached only when no grant is held from entering close mode and the user lacks the
        // permission. Without a way to ask for approval the attempt ends here.
        if (!services.elevate)
            co_return false;
        std::optional<staff::PrivilegeGrant> grant = co_await services.elevate(Permission::closeSession, QString());
        if (!grant)
            co_return false;
        if (!*alive) {
            // The screen went while approval was being asked, so this local copy is the one left
            // to end the grant.
            grant->end();
            co_return false;
        }
        grant_ = grant;
    }

    // 5, 6. The close, under one key for all its tries.
    const std::optional<std::int64_t> staffId = services.staffId();
    // Made once per attempt and outside the repository call, so repeated sends of this close can
    // be recognized as the same request. A new confirm gets a new key.
    const std::string key = network::newIdempotencyKey();
    std::optional<SessionDto> closed;
    // The exception is kept for later because C++ does not allow co_await inside a catch handler,
    // and the recovery below has to wait for the server.
    std::exception_ptr failure;
    try {
        closed = co_await repository().close(sessionId, counted, notes, staffId, key);
    } catch (...) {
        failure = std::current_exception();
    }
    // Other failures skip the second look and are treated as a close that did not happen.
    if (failure && *alive && (failureAsksRetryRecording(failure) || closeoutErrorCode(failure) == "session_not_open")) {
        // The answer was lost, or an earlier try already closed it: the session itself says.
        try {
            const SessionZReportDto z = co_await repository().fetchZReport(sessionId);
            // A session found closed counts as success, and its figures come from the server's
            // record. A status other than closed, or a failed read, leaves closed empty, so the
            // original failure is the one reported.
            if (z.status == u"closed") {
                SessionDto s;
                s.id = sessionId;
                s.status = z.status;
                s.businessDate = z.businessDate;
                s.expectedCash = z.expectedCash;
                s.countedCash = z.countedCash;
                s.cashVariance = z.cashVariance;
                closed = s;
            }
        } catch (const std::exception& e) {
            qDebug().noquote() << "[SessionCloseout] re-read after a failed close failed:" << e.what();
        }
    }
    // closed can be empty here only if the request threw, so failure is set whenever this branch
    // runs.
    if (!closed) {
        qDebug().noquote() << "closeSession failed:" << QString::fromStdString(obs::failureText(failure));
        reportCloseout("close_session_failed", failure);
        if (*alive) {
            showFailure(tr3("Couldn't close the session", "結班失敗", "结班失败"));
            // The grant does not carry over to another try, so a user without the permission is
            // asked for approval again.
            endGrant();
        }
        co_return false;
    }
    // Uses the local copy of the services, so the close is recorded even if the screen went during
    // the request. A close without a count carries no amount.
    services.breadcrumb("session_closed", "closeout",
                        closedSessionSentence(sessionId, counted, closed->expectedCash, closed->cashVariance),
                        counted ? std::optional<std::int64_t>(counted->cents()) : std::nullopt);
    // 7.
    if (*alive)
        endGrant();
    // The session is closed on the server at this point, so the answer is true although the toast,
    // print question and navigation are skipped.
    if (!*alive)
        co_return true;

    // 8.
    report_->reload();
    if (services.screen.toast)
        services.screen.toast->success(tr3("Session closed", "已結班", "已结班"));
    DialogProperties printQuestion = [] {
        return warningProperties(tr3("Print close-out report?", "列印結班報表？", "打印结班报表？"),
                                 tr3("The session is closed. Print the close-out report now?",
                                     "已結班。要現在列印結班報表嗎？", "已结班。要现在打印结班报表吗？"),
                                 QVariantList(), tr3("Yes", "是", "是"), QStringLiteral("yes"), tr3("No", "否", "否"),
                                 QStringLiteral("no"), QStringLiteral("printQuestion"));
    };
    const QVariant print = co_await ask(std::move(printQuestion));
    if (!*alive)
        co_return true;
    // Only an explicit yes prints. The print result is ignored, because printReceiptNow shows its
    // own failure and a failed print does not undo the close.
    if (print.toString() == u"yes") {
        co_await printReceiptNow();
        if (!*alive)
            co_return true;
    }
    // Leaving comes last because it may take this object down, and nothing after it in this method
    // reads a member.
    if (services.leave)
        services.leave();
    co_return true;
}

// Success returns from inside the try block, so the code after the handlers is the failure path
// alone. It waits for the failure dialog to be answered before returning false.
QCoro::Task<bool> SessionCloseoutViewModel::printReceiptNow() {
    const std::shared_ptr<bool> alive = alive_;
    const SessionScreenServices services = services_;
    const std::int64_t sessionId = sessionId_;
    std::exception_ptr problem;
    try {
        const std::shared_ptr<printing::ReceiptService> receipts = services.receipts ? services.receipts() : nullptr;
        // A missing service is turned into an exception so that it goes through the same logging
        // and dialog as a failed print.
        if (!receipts)
            throw printing::ReceiptPrintException(QStringLiteral("not_configured"));
        co_await receipts->printSession(sessionId);
        services.breadcrumb("z_report_printed", "closeout",
                            QStringLiteral("Printed the Z-report for session #%1").arg(sessionId));
        if (*alive && services.screen.toast)
            services.screen.toast->success(tr3("Printed", "已送出列印", "已送出打印"));
        co_return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "printSession failed:" << e.what();
        reportCloseout("print_session_failed", std::current_exception());
        // Kept so the dialog can be awaited outside the handler and can build its text from the
        // cause again if the language changes.
        problem = std::current_exception();
    }
    if (*alive) {
        DialogProperties failure = [problem] {
            return warningProperties(tr3("Couldn't print", "列印失敗", "打印失败"),
                                     printing::printFailureText(activeLanguage(), problem), QVariantList(),
                                     tr3("OK", "確定", "确定"), QStringLiteral("ok"), QString(), QString(),
                                     QStringLiteral("printFailure"));
        };
        co_await ask(std::move(failure));
    }
    co_return false;
}

// Returns false without a dialog when no report has loaded. Otherwise it builds the document,
// hands it to the preview, and returns true once the preview call has completed.
QCoro::Task<bool> SessionCloseoutViewModel::printPdfNow() {
    const std::shared_ptr<bool> alive = alive_;
    if (!report_->value())
        co_return false;
    // A copy, because a reload during the waits below could replace the value inside report_.
    const SessionZReportDto z = *report_->value();
    const SessionScreenServices services = services_;
    const std::int64_t sessionId = sessionId_;
    const QString store = services.storeName ? services.storeName() : QString();
    const reports::UnbookedCardTotals memo = memoTotals(z.unbooked);
    const reporting::PdfMethodLabel label = closeoutMethodLabel;
    const reporting::PdfMoney money = reporting::reportPdfMoney;
    bool ok = false;
    try {
        QCoro::Task<reporting::ReportPdfDocument> building = reporting::ReportPdfBuilder::closeout(
            z.businessDate, label, money, z.paymentMethods, z.revenue, z.staffEarnings, store, memo);
        reporting::ReportPdfDocument document = co_await std::move(building);
        document.fileName = QStringLiteral("closeout-session-%1.pdf").arg(sessionId);
        reporting::noteReportPdfFace(services.screen, document);
        // A missing preview becomes an exception, so it ends in the same failure dialog as an
        // error while building the document.
        if (!services.previewPdf)
            throw std::logic_error("the close-out has no PDF preview");
        co_await services.previewPdf(std::move(document));
        // Reached only after the preview call completes, so a failure in an earlier step leaves ok
        // false. The dialog is then shown outside the handler, where waiting is allowed.
        ok = true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "printPdf failed:" << e.what();
        if (*alive)
            reportCloseout("print_pdf_failed", std::current_exception());
    }
    if (!*alive)
        co_return ok;
    // The message is fixed, unlike the receipt path, which derives its text from the exception.
    if (!ok) {
        DialogProperties failure = [] {
            return warningProperties(tr3("Couldn't print", "列印失敗", "打印失败"),
                                     tr3("Please check the printer connection and try again.",
                                         "請檢查印表機連線後再試一次。", "请检查打印机连接后再试一次。"),
                                     QVariantList(), tr3("OK", "確定", "确定"), QStringLiteral("ok"), QString(),
                                     QString(), QStringLiteral("printFailure"));
        };
        co_await ask(std::move(failure));
        co_return false;
    }
    services.breadcrumb("z_report_pdf_printed", "closeout",
                        QStringLiteral("Sent the Z-report for session #%1 to the PDF print dialog").arg(sessionId));
    co_return true;
}

} // namespace glimmerpad::session
