/*
 * Takes one ticket from choosing a line and its staff to starting the service. Staff picks collect
 * in choices_, which rows(), canStart() and the start all use, so the list shows the picks that
 * the start is given. The picker and the start can resume after this object is gone, so both test
 * a weak copy of alive_ before they touch a member. While busy_ is set, a second start and a
 * change of line are refused.
 */
#include "features/front_desk/presentation/start_service_dialog_view_model.h"

#include "core/network/http/api_error.h"
#include "core/utils/detach.h"
#include "features/front_desk/data/queue_card_figures.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::checkin {

namespace {

QString startServiceStaffTitle(const QString& service) {
    return tr3(QStringLiteral("Staff for ") + service, service + QString::fromUtf8(" 的員工"),
               service + QString::fromUtf8(" 的员工"));
}

} // namespace

// The first line is chosen up front because a ticket with one line is not selectable() and could
// otherwise never start.
StartServiceDialogViewModel::StartServiceDialogViewModel(models::TicketWithDetails ticket, Deps deps, QObject* parent)
    : QObject(parent), ticket_(std::move(ticket)), deps_(std::move(deps)) {
    if (!ticket_.services.empty())
        selected_ = ticket_.services.front().id;
    const std::weak_ptr<bool> alive = alive_;
    // The port may be called after the dialog is destroyed, so alive is tested first and the short
    // circuit keeps shown_ from being read then.
    deps_.ports.stillShown = [this, alive] { return !alive.expired() && shown_; };
}

QString StartServiceDialogViewModel::waited() const {
    const QDateTime now = deps_.clock ? deps_.clock() : QDateTime::currentDateTime();
    return waitingLabel(now, ticket_.ticket.createdAt);
}

// The name on the line's own assignment wins, then the staff list; an id found in neither shows as
// a number, such as #7.
QString StartServiceDialogViewModel::staffName(std::optional<std::int64_t> id,
                                               const models::TicketServiceDto& line) const {
    if (!id)
        return {};
    for (const auto& a : line.assignments)
        if (a.staffId == *id && !a.staffName.isEmpty())
            return a.staffName;
    for (const auto& s : deps_.staff)
        if (s.id == *id)
            return s.name;
    return QStringLiteral("#") + QString::number(*id);
}

QVariantList StartServiceDialogViewModel::rows() const {
    QVariantList out;
    for (const auto& line : ticket_.services) {
        const auto staffId = effectiveStaffId(line, choices_);
        // A missing shift is flagged only when the duty list is known; otherwise an empty
        // scheduledToday would mark every assigned line.
        const bool noShift = staffId && deps_.dutyKnown && !deps_.scheduledToday.count(*staffId);
        out.push_back(QVariantMap{{QStringLiteral("lineId"), QVariant::fromValue(line.id)},
                                  {QStringLiteral("service"), line.serviceName},
                                  {QStringLiteral("selected"), line.id == selected_},
                                  {QStringLiteral("staff"), staffName(staffId, line)},
                                  {QStringLiteral("hasStaff"), staffId.has_value()},
                                  {QStringLiteral("noShift"), noShift}});
    }
    return out;
}

// A ticket without lines never matches selected_, so it cannot start.
bool StartServiceDialogViewModel::canStart() const {
    for (const auto& line : ticket_.services)
        if (line.id == selected_)
            return effectiveStaffId(line, choices_).has_value() && !busy_;
    return false;
}

void StartServiceDialogViewModel::selectLine(qint64 lineId) {
    if (!selectable() || busy_)
        return;
    selected_ = lineId;
    emit changed();
}

void StartServiceDialogViewModel::setStaffFor(std::int64_t lineId, std::int64_t staffId) {
    for (auto& c : choices_)
        if (c.first == lineId) {
            c.second = staffId;
            emit changed();
            return;
        }
    choices_.emplace_back(lineId, staffId);
    emit changed();
}

void StartServiceDialogViewModel::pickStaffFor(qint64 lineId) {
    pickFlow(lineId);
}

QCoro::Task<> StartServiceDialogViewModel::pickFlow(std::int64_t lineId) {
    if (!deps_.pickStaff)
        co_return;
    const auto line = std::find_if(ticket_.services.begin(), ticket_.services.end(),
                                   [&](const auto& l) { return l.id == lineId; });
    if (line == ticket_.services.end())
        co_return;
    std::weak_ptr<bool> alive = alive_;
    try {
        const auto picked =
            co_await deps_.pickStaff(startServiceStaffTitle(line->serviceName), effectiveStaffId(*line, choices_), deps_.busy);
        // A cancelled picker gives no id and leaves the earlier choice; so does one that throws,
        // through the empty catch.
        if (alive.expired() || !picked)
            co_return;
        setStaffFor(lineId, *picked);
    } catch (...) {
    }
}

QCoro::Task<StartServiceResult> StartServiceDialogViewModel::runStart() {
    StartServiceResult result;
    if (busy_)
        co_return result;
    busy_ = true;
    emit changed();
    std::weak_ptr<bool> alive = alive_;
    result = co_await runStartService(ticket_, selected_, choices_, deps_.ports);
    // After the wait only the local result may be used until alive is tested.
    if (alive.expired())
        co_return result;
    switch (result.outcome) {
    case StartServiceOutcome::started:
        emit finished();
        break;
    case StartServiceOutcome::stopped:
        break;
    case StartServiceOutcome::privilegeRefused:
        busy_ = false;
        emit changed();
        break;
    case StartServiceOutcome::failed: {
        busy_ = false;
        emit changed();
        QString text = tr3("Couldn't start the service. Please try again.", "無法開始服務，請再試一次。",
                          "无法开始服务，请再试一次。");
        bool known = false;
        try {
            // Rethrowing recovers the error's type, so a failed outcome must carry a non-null
            // error.
            std::rethrow_exception(result.error);
        } catch (const network::ApiError& e) {
            // A 4xx reply with an error code, such as a 409, is an expected refusal and is not
            // reported; a 500 or a reply without a code is. The toast appears either way.
            known = !e.errorCode().empty() && e.reply && e.reply->status >= 400 && e.reply->status < 500;
        } catch (...) {
        }
        if (!known && deps_.report)
            deps_.report("start_service_failed", result.error);
        if (deps_.errorToast)
            deps_.errorToast(text);
        break;
    }
    }
    co_return result;
}

void StartServiceDialogViewModel::start() {
    utils::detach(runStart(), {});
}

void StartServiceDialogViewModel::dismiss() {
    // Cleared before the signal, so a start still running sees stillShown answer false.
    shown_ = false;
    emit finished();
}

} // namespace glimmerpad::checkin
