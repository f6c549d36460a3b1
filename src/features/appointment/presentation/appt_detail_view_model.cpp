/*
 * Holds the state of one open appointment sheet and turns its item into the maps the view shows.
 * rebuild() makes header, body, resources, footer and services from the item, the ports and the
 * hooks, and runs again when the hooks or the language change. Taps are checked against status and
 * the busy flag, then handed to a hook. Flows running elsewhere hold a guarded pointer and use
 * setBusy, toast, logAppt, reportError and requestClose; they must test that the sheet is still
 * open after each wait. start() has to be called separately to follow resource changes.
 */
#include "features/appointment/presentation/appt_detail_view_model.h"

#include "core/observability/error_summary.h"
#include "core/utils/phone.h"
#include "features/appointment/data/appt_guest_labels.h"
#include "features/appointment/presentation/appt_save_frame.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <map>

namespace glimmerpad::appointment {

namespace {

QString detailMonthAbbreviation(int month) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

QString detailLengthText(std::int64_t minutes) {
    const QString n = QString::number(minutes);
    return tr3(QStringLiteral("%1 min").arg(n), QStringLiteral("%1 分鐘").arg(n), QStringLiteral("%1 分钟").arg(n));
}

// A task that is already finished, for callers that must return one without having any work.
QCoro::Task<> nothingSaved() { co_return; }

} // namespace

// March 5, 2025 gives "Mar 5, 2025" in every language; an invalid date gives an empty string.
QString apptDetailDateText(const QDate& date) {
    if (!date.isValid())
        return {};
    return QStringLiteral("%1 %2, %3").arg(detailMonthAbbreviation(date.month())).arg(date.day()).arg(date.year());
}

ApptDetailViewModel::ApptDetailViewModel(ApptItemPtr item, ApptDetailSetup setup, ApptDetailPorts ports,
                                         ApptDetailCallbacks callbacks, QObject* parent)
    : QObject(parent), item_(std::move(item)), setup_(std::move(setup)), ports_(std::move(ports)),
      callbacks_(std::move(callbacks)) {
    // Re-words itself when the language changes.
    auto* catalogue = new AppLocalizations(nullptr, this);
    // The catalogue is a child of this object and the connection is bound to it, so both end with
    // the view model.
    connect(catalogue, &AppLocalizations::languageChanged, this, [this] { rebuild(); });
    // No hooks are attached yet, so what depends on them is not offered until setHooks rebuilds.
    rebuild();
}

ApptDetailViewModel::~ApptDetailViewModel() { open_ = false; }

void ApptDetailViewModel::setHooks(ApptDetailHooks hooks) {
    // Hooks decide what can be tapped (date and time, resources, reopen), so setting them without
    // a rebuild would leave those offers out of date.
    hooks_ = std::move(hooks);
    rebuild();
}

void ApptDetailViewModel::start() {
    if (ports_.watchResources) {
        // The watcher may call after the sheet is gone, hence the guarded pointer in place of
        // `this`.
        const QPointer<ApptDetailViewModel> self(this);
        resourceWatch_ = ports_.watchResources([self] {
            if (self)
                self->rebuildResources();
        });
    }
    // Reads once right away, since the list may already be loaded and the watcher would then have
    // nothing to announce.
    rebuildResources();
}

QString ApptDetailViewModel::title() const {
    // The same English title in every language.
    return QStringLiteral("Appointment Details");
}

AppLanguage ApptDetailViewModel::language() const { return activeLanguage(); }

// The clock port replaces the system time when it is set.
QDateTime ApptDetailViewModel::now() const { return ports_.clock ? ports_.clock() : QDateTime::currentDateTime(); }

bool ApptDetailViewModel::isScheduled() const { return item_->status == ApptStatus::scheduled; }

bool ApptDetailViewModel::canEditTiming() const {
    return item_->status == ApptStatus::scheduled || item_->status == ApptStatus::checkedIn;
}

// Wider than canEditTiming: a completed visit can still get a guest's name, though its time is
// fixed.
bool ApptDetailViewModel::canNameGuest() const { return canEditTiming() || item_->status == ApptStatus::completed; }

std::optional<QString> ApptDetailViewModel::timeLockedReason() const {
    // None means the time is free to change. While an online reschedule request is open, the text
    // returned is both the lock and its explanation.
    if (!item_->pendingRescheduleRequestId)
        return std::nullopt;
    return tr3("Decide the online reschedule request first", "請先處理線上改期申請", "请先处理线上改期申请");
}

// ---- the frame's taps ----

void ApptDetailViewModel::close() { requestClose(); }

void ApptDetailViewModel::requestClose() {
    // Closing happens once: a second call finds the flag down and emits nothing. The flag drops
    // before the signal, so whoever handles it already sees a closed sheet.
    if (!open_)
        return;
    open_ = false;
    emit closeRequested();
}

void ApptDetailViewModel::reschedule() {
    // Repeats the conditions under which the header offers the tap, and adds the busy test, which
    // the header does not carry.
    if (busy_ || !isScheduled() || timeLockedReason() || !hooks_.reschedule)
        return;
    hooks_.reschedule(*this);
}

void ApptDetailViewModel::editResources() {
    if (busy_ || !canEditTiming() || !hooks_.editResources || !ports_.resources)
        return;
    // Read at the moment of the tap. No list (still loading or failed) and an empty list both
    // leave nothing to choose from, so the editor does not open.
    const auto list = ports_.resources();
    if (!list || list->empty())
        return;
    hooks_.editResources(*this, *list);
}

void ApptDetailViewModel::viewRescheduleRequest() {
    // Not blocked by the busy flag, unlike the other hook taps.
    if (item_->pendingRescheduleRequestId && hooks_.viewRescheduleRequest)
        hooks_.viewRescheduleRequest(*this);
}

void ApptDetailViewModel::explain(const QString& reason) {
    if (!reason.isEmpty())
        toast(ApptToastKind::warning, reason);
}

// ---- what the flows use ----

void ApptDetailViewModel::setBusy(bool busy) {
    // Setting the same value again emits nothing. A real change also rebuilds the footer, because
    // the flag is part of its map.
    if (busy_ == busy)
        return;
    busy_ = busy;
    emit busyChanged();
    rebuildFooter();
}

void ApptDetailViewModel::toast(ApptToastKind kind, const QString& text, std::optional<int> durationMs) const {
    // Does not test whether the sheet is open, so a flow can close it first and report success
    // afterwards.
    if (ports_.toast)
        ports_.toast(kind, text, durationMs);
}

void ApptDetailViewModel::logAppt(const std::string& action, const QString& sentence, std::optional<std::int64_t> ticketId,
                                  std::optional<std::int64_t> qty) const {
    if (!ports_.recordAction)
        return;
    try {
        // Optional ids are left out instead of sent as zero or null. Appointment 41 without a
        // customer (id 0) but with ticket 9 gives appointmentId 41 and ticketId 9, in that order.
        nlohmann::ordered_json ids = nlohmann::ordered_json::object();
        ids["appointmentId"] = item_->appointmentId;
        if (item_->customerId != 0)
            ids["customerId"] = item_->customerId;
        if (ticketId)
            ids["ticketId"] = *ticketId;
        if (qty)
            ids["qty"] = *qty;
        ports_.recordAction(action, sentence, std::move(ids));
    } catch (...) {
        // Recording never stops an operation.
    }
}

void ApptDetailViewModel::reportError(const std::string& reason, std::exception_ptr failure) const {
    const std::string type = obs::errorTypeName(failure);
    // The debug line is written even when no report port is set.
    qDebug().noquote() << "[ApptDetailDialog]" << QString::fromStdString(reason) << "failed:"
                       << QString::fromStdString(obs::failureText(failure));
    if (!ports_.report)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    // The reason is the flow's short name and appears in the message and again in the context,
    // beside the exception's type.
    draft.message = "appointment: " + reason + " failed (" + type + ")";
    draft.context["reason"] = reason;
    draft.context["screen"] = "appointment";
    draft.context["appointmentId"] = item_->appointmentId;
    draft.error = failure;
    // A reporter that throws is ignored, as this already runs while another failure is being
    // handled.
    try {
        ports_.report(std::move(draft));
    } catch (...) {
    }
}

QCoro::Task<> ApptDetailViewModel::saveWindowChange(ApptSaveRequest request) {
    // Without a save frame the request is dropped with a warning, and the caller gets a finished
    // task it can wait on.
    if (!hooks_.saveWindowChange) {
        qWarning().noquote() << "[ApptDetailDialog]" << QString::fromStdString(request.reason) << "not saved: no save frame attached";
        return nothingSaved();
    }
    return hooks_.saveWindowChange(self(), std::move(request));
}

// ---- what the sheet shows ----

void ApptDetailViewModel::rebuild() {
    // Both maps are stored before the signal, so a reader woken by it sees the new header together
    // with the new body. Resources and footer compare first and emit their own signals.
    header_ = buildHeader();
    body_ = buildBody();
    emit changed();
    rebuildResources();
    rebuildFooter();
    rebuildServices();
}

QVariantMap ApptDetailViewModel::buildHeader() const {
    const ApptItem& a = *item_;
    const AppLanguage lang = language();
    QVariantMap h;
    const QString booker = apptBookerLabel(a, lang);
    // The first letter of the booker in upper case, so "mia" gives "M"; without a label it is a
    // question mark.
    h.insert(QStringLiteral("avatar"), booker.isEmpty() ? QStringLiteral("?") : booker.left(1).toUpper());
    h.insert(QStringLiteral("booker"), booker);
    // The booker is not in the guest list, hence the one added: two guests make a party of three.
    h.insert(QStringLiteral("partySize"), static_cast<int>(a.guests.size() + 1));
    const QString phone = a.customerPhone.value_or(QString());
    h.insert(QStringLiteral("phone"), phone.isEmpty() ? QString() : utils::formatPhone(phone));
    // The single name is used only when the item has no list of services; otherwise it stays empty
    // so that nothing is shown twice.
    h.insert(QStringLiteral("serviceName"), a.services.empty() ? a.serviceName : QString());
    h.insert(QStringLiteral("date"), apptDetailDateText(a.date));
    const int start = a.startMinuteOfDay();
    // The end is start plus block length in minutes of the day: 840 and 45 give 840 to 885, both
    // formatted with the same clock setting.
    h.insert(QStringLiteral("range"), formatApptTime(start, use24h()) + QStringLiteral(" \u2013 ") +
                                           formatApptTime(start + a.blockMinutes(), use24h()));
    h.insert(QStringLiteral("length"), detailLengthText(a.blockMinutes()));
    // Date and time are offered for change only while scheduled.
    QString timeMode = QStringLiteral("plain");
    QString timeTip;
    // A pending request locks the time even when a reschedule hook is attached. Without either the
    // mode stays "plain", as it does for every other status.
    if (isScheduled()) {
        if (const auto locked = timeLockedReason()) {
            timeMode = QStringLiteral("locked");
            timeTip = *locked;
        } else if (hooks_.reschedule) {
            timeMode = QStringLiteral("tap");
            timeTip = tr3("Change date and time", "修改日期和時間", "修改日期和时间");
        }
    }
    h.insert(QStringLiteral("timeMode"), timeMode);
    h.insert(QStringLiteral("timeTip"), timeTip);
    h.insert(QStringLiteral("status"), QString::fromLatin1(apptStatusWire(a.status)));
    h.insert(QStringLiteral("depositStatus"), a.depositStatus.value_or(QString()));
    // -1 marks an amount that is not known, because 0 is a real amount.
    h.insert(QStringLiteral("depositCents"), a.depositAmountCents ? static_cast<double>(*a.depositAmountCents) : -1.0);
    h.insert(QStringLiteral("refundCents"), a.depositRefundCents ? static_cast<double>(*a.depositRefundCents) : -1.0);
    h.insert(QStringLiteral("keptCents"),
             a.depositKeptAfterRefundCents ? static_cast<double>(*a.depositKeptAfterRefundCents) : -1.0);
    return h;
}

QVariantMap ApptDetailViewModel::buildBody() const {
    const ApptItem& a = *item_;
    QVariantMap b;
    b.insert(QStringLiteral("pendingReschedule"), a.pendingRescheduleRequestId.has_value());
    // These two keys exist only when both windows could be worked out, so a reader has to expect
    // them to be missing.
    if (const std::optional<PendingRescheduleWindows> windows = pendingRescheduleWindows(a)) {
        b.insert(QStringLiteral("pendingCurrent"), windows->current);
        b.insert(QStringLiteral("pendingRequested"), windows->requested);
    }
    // Trimming only tests for blank notes; text that has content is passed on with its spacing
    // unchanged.
    b.insert(QStringLiteral("notes"), a.notes.value_or(QString()).trimmed().isEmpty() ? QString() : *a.notes);
    QString reason;
    if (a.status == ApptStatus::cancelled && a.cancelReason && !a.cancelReason->isEmpty()) {
        reason = *a.cancelReason;
        // This exact English sentence is the stored form of a missing reason and is translated for
        // display. Any other reason is shown as it was entered.
        if (reason == QLatin1String("Cancelled without reason"))
            reason = tr3("Cancelled without reason", "未填寫取消原因", "未填写取消原因");
    }
    b.insert(QStringLiteral("cancelReason"), reason);
    b.insert(QStringLiteral("cancelReasonLabel"), tr3("Cancellation reason", "取消原因", "取消原因"));
    return b;
}

void ApptDetailViewModel::rebuildResources() {
    QVariantMap r;
    const std::optional<std::vector<resources::ResourceDto>> list =
        ports_.resources ? ports_.resources() : std::optional<std::vector<resources::ResourceDto>>();
    // Hidden while loading, after a failed read and when the store has none.
    const bool shown = list && !list->empty();
    r.insert(QStringLiteral("shown"), shown);
    if (shown) {
        std::map<std::int64_t, QString> names;
        // emplace keeps the first name should an id come twice.
        for (const auto& res : *list)
            names.emplace(res.id, res.name);
        QVariantList chips;
        // The chips follow the order of the item's own ids. An id that the list does not know is
        // skipped, as there is no name to show for it.
        for (const std::int64_t id : item_->resourceIds) {
            const auto it = names.find(id);
            if (it == names.end())
                continue;
            QVariantMap chip;
            chip.insert(QStringLiteral("id"), static_cast<double>(id));
            chip.insert(QStringLiteral("name"), it->second);
            chips.push_back(chip);
        }
        r.insert(QStringLiteral("chips"), chips);
        r.insert(QStringLiteral("title"), tr3("Resources", "資源", "资源"));
        r.insert(QStringLiteral("empty"), tr3("No resources", "無資源", "无资源"));
        // Needs both an editable status and an attached editor, as editResources() does.
        r.insert(QStringLiteral("canEdit"), canEditTiming() && static_cast<bool>(hooks_.editResources));
        r.insert(QStringLiteral("editLabel"), tr3("Edit resources", "編輯資源", "编辑资源"));
    }
    // The watcher may call without any change for this item; comparing first keeps the view from
    // redrawing then.
    if (r == resources_)
        return;
    resources_ = r;
    emit resourcesChanged();
}

} // namespace glimmerpad::appointment
