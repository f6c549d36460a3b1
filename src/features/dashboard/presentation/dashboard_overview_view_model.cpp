/*
 * Turns the day's figures and the staff statuses into the property values QML binds to, and turns
 * taps into calls on the ports. The constructor joins it up: a change in a source reloads a query,
 * the query's changed signal emits the matching property signals, and the getters then build their
 * texts and maps afresh from the query's current value. Figures reload in two ways that differ by
 * keepFigures_, which pulseState reads to choose between the skeleton and the figures already
 * held. A shared flag, replaced at each load and raised on destruction, tells the figures' load
 * that it has been overtaken.
 */
#include "features/dashboard/presentation/dashboard_overview_view_model.h"

#include "core/utils/detach.h"
#include "core/utils/name_utils.h"
#include "features/settings/data/settings_providers.h"
#include "shared/boot/staff_session_gate.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace glimmerpad::dashboard {

namespace {

// Starts a card in the state of a figure that could not be had: a dash for the value and a
// progress of -1, which lies outside the 0 to 1 a known figure gets and so differs from a true
// zero. The builders below return this card as it is without data, else overwrite the keys they
// know.
QVariantMap kpiCard(const QString& key, const QString& title, const QString& icon, bool tappable) {
    return {{QStringLiteral("key"), key},       {QStringLiteral("title"), title},
            {QStringLiteral("icon"), icon},     {QStringLiteral("value"), QStringLiteral("—")},
            {QStringLiteral("caption"), QString()}, {QStringLiteral("progress"), -1.0},
            {QStringLiteral("note"), QString()}, {QStringLiteral("showDot"), false},
            {QStringLiteral("warning"), false}, {QStringLiteral("tappable"), tappable}};
}

// 3 of 4 gives 0.75 and 5 of 4 is held at 1. A whole of zero or less gives 0, which also keeps the
// division from running on zero.
double clampedShare(std::int64_t part, std::int64_t whole) {
    if (whole <= 0)
        return 0;
    return std::clamp(static_cast<double>(part) / static_cast<double>(whole), 0.0, 1.0);
}

QVariantMap arrivedCard(const std::optional<AppointmentsKpi>& a) {
    QVariantMap card = kpiCard(QStringLiteral("arrived"), tr3("Arrived", "已到店", "已到店"), QStringLiteral("calendar"), true);
    if (!a)
        return card;
    // With 3 arrived, 8 expected, 4 remaining and 1 no-show, the value is "3", the progress 0.375,
    // the caption "3 / 8 Appointments" and the note "4 remaining today · 1 no-show" in English.
    const QString arrived = QString::number(a->arrived), expected = QString::number(a->expected);
    const QString n = QString::number(a->remaining), m = QString::number(a->noShow);
    card[QStringLiteral("value")] = arrived;
    card[QStringLiteral("progress")] = clampedShare(a->arrived, a->expected);
    card[QStringLiteral("caption")] = tr3(arrived + QStringLiteral(" / ") + expected + QStringLiteral(" Appointments"),
                                          arrived + QStringLiteral(" / ") + expected + QString::fromUtf8(" 預約"),
                                          arrived + QStringLiteral(" / ") + expected + QString::fromUtf8(" 预约"));
    const QString remaining = tr3(n + QStringLiteral(" remaining today"), QString::fromUtf8("今日還剩 ") + n + QString::fromUtf8(" 位"),
                                  QString::fromUtf8("今日还剩 ") + n + QString::fromUtf8(" 位"));
    const QString noShow = tr3(m + QStringLiteral(" no-show"), m + QString::fromUtf8(" 位未到"), m + QString::fromUtf8(" 位未到"));
    card[QStringLiteral("note")] = remaining + QStringLiteral(" · ") + noShow;
    card[QStringLiteral("showDot")] = a->hasOverdue;
    card[QStringLiteral("warning")] = a->hasOverdue;
    return card;
}

QVariantMap newClientsCard(const std::optional<NewClientsKpi>& c) {
    QVariantMap card =
        kpiCard(QStringLiteral("newClients"), tr3("New Clients", "新客戶", "新客户"), QStringLiteral("add-circle"), true);
    if (!c)
        return card;
    // Caption and bar share this one clamped ratio, so they agree: 0.125 fills an eighth of the
    // bar and reads 13%. The value above them shows the two counts unclamped.
    const double ratio = std::clamp(c->ratio(), 0.0, 1.0);
    // Halves away from zero, as std::round does.
    const QString p = QString::number(static_cast<long long>(std::round(ratio * 100)));
    card[QStringLiteral("value")] = QString::number(c->newCount) + QStringLiteral(" / ") + QString::number(c->visitedCount);
    card[QStringLiteral("progress")] = ratio;
    card[QStringLiteral("caption")] = tr3(p + QStringLiteral("% of total clients today"),
                                          QString::fromUtf8("新客戶佔當天總客戶 ") + p + u'%',
                                          QString::fromUtf8("新客户占当天总客户 ") + p + u'%');
    return card;
}

QVariantMap occupancyCard(const std::optional<OccupancyKpi>& o) {
    // Built as not tappable, in step with tapKpi, which has no branch for this key.
    QVariantMap card = kpiCard(QStringLiteral("occupancy"), tr3("Occupancy", "人員使用率", "人员使用率"), QStringLiteral("people"), false);
    if (!o)
        return card;
    // 3 in service with 4 on shift reads "3/4" at 0.75; with nobody on shift it reads "0/0" and
    // the bar stays at 0 through clampedShare.
    card[QStringLiteral("value")] = QString::number(o->inService) + u'/' + QString::number(o->onShift);
    card[QStringLiteral("progress")] = clampedShare(o->inService, o->onShift);
    card[QStringLiteral("caption")] = tr3("In service / on shift", "服務中 / 值班中", "服务中 / 值班中");
    if (o->isWarning())
        card[QStringLiteral("note")] = tr3("Consider adding staff", "考慮增派人手", "考虑增派人手");
    card[QStringLiteral("showDot")] = o->isWarning();
    card[QStringLiteral("warning")] = o->isWarning();
    return card;
}

QVariantMap staffPill(const checkin::StaffStatusEntry& e) {
    QString status, line;
    // Each case sets both the status key and the line shown. There is no default, so a status
    // added to the enum needs its own case here or its pill gets two empty texts.
    switch (e.status) {
    case checkin::StaffStatus::busy: {
        const QString name = e.customerName.value_or(QStringLiteral("—"));
        status = QStringLiteral("busy");
        line = tr3(QStringLiteral("with ") + name, QString::fromUtf8("正在服務 ") + name, QString::fromUtf8("正在服务 ") + name);
        break;
    }
    case checkin::StaffStatus::available:
        status = QStringLiteral("available");
        line = tr3("Available", "可服務", "可服务");
        break;
    case checkin::StaffStatus::onLeave:
        status = QStringLiteral("onLeave");
        line = tr3("On leave", "請假中", "请假中");
        break;
    }
    // Added after the switch so that it joins whichever line was chosen, as in "Available ·
    // prior".
    if (e.isStale)
        line += QStringLiteral(" · ") + tr3("prior", "上一班", "上一班");
    return {{QStringLiteral("staffId"), QVariant::fromValue(e.staff.id)},
            {QStringLiteral("name"), e.staff.name},
            {QStringLiteral("initials"), utils::initialsOf(e.staff.name)},
            {QStringLiteral("status"), status},
            {QStringLiteral("line"), line},
            {QStringLiteral("stale"), e.isStale}};
}

// Shows the sheet's dialog and lets its view-model go when it closed.
QCoro::Task<> showTurnSheetDialog(KitDialogs* dialogs, QUrl url, QPointer<TurnSheetViewModel> vm) {
    // The url and the guarded pointer are parameters by value, so the coroutine keeps its own
    // copies while it waits for the dialog.
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.data()));
    co_await dialogs->showAt(url, properties);
    // The view-model is a child of the dashboard's and can be destroyed with it while the dialog
    // is still open; the guarded pointer is null then. deleteLater leaves the deletion to the
    // event loop, so handlers still running on the object can finish.
    if (vm)
        vm->deleteLater();
}

} // namespace

// The flag exists from the start, so the first fetch and the destructor can write through it
// without a test. Both queries are children of this object and go with it.
DashboardOverviewViewModel::DashboardOverviewViewModel(DashboardOverviewPorts ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)),
      kpis_(new QueryOf<DashboardKpiSnapshot>(QStringLiteral("dashboardKpis"), this)),
      staff_(new QueryOf<std::vector<checkin::StaffStatusEntry>>(QStringLiteral("dashboardStaffStatus"), this)),
      superseded_(std::make_shared<bool>(false)) {
    const std::shared_ptr<const ScreenServices> screen = ports_.screen;
    live_ = new LiveServiceViewModel(screen, ports_.live, ports_.appointmentsEnabled, this);
    // The port returns a plain QObject; the cast gives null when it is of another type, and
    // importHost_ is then the same as without a port.
    if (ports_.makeImportHost)
        importHost_ = qobject_cast<dataimport::ImportDialogHostModel*>(ports_.makeImportHost(this));
    connect(live_, &LiveServiceViewModel::navigate, this, [this](const QString& route, const QVariant& argument) {
        if (ports_.go)
            ports_.go(route, argument);
    });
    kpis_->setFetch([this, screen] {
        // The load before this one ends here: its late failures neither count nor file.
        *superseded_ = true;
        // A new flag object is needed: setting the old one back to false would revive the earlier
        // load, which was handed that same object.
        superseded_ = std::make_shared<bool>(false);
        // The two callbacks hold the screen services by shared pointer and leave this object out,
        // so they stay callable for a load that ends after the view-model has gone.
        std::function<void(obs::ObsEventDraft)> report = [screen](obs::ObsEventDraft draft) { screen->file(std::move(draft)); };
        std::function<QDateTime()> clock = [screen] { return screen->now(); };
        return loadDashboardKpis(ports_.kpiSources, std::move(report), ports_.streak, superseded_, std::move(clock));
    });
    staff_->setFetch(ports_.staffStatus);
    using data::DataDomain;
    staff_->watch(*screen, {DataDomain::tickets, DataDomain::staff, DataDomain::staffSchedule, DataDomain::sessions});
    // The figures subscribe by hand because a write must pass through reloadFromSources, which
    // also drops keepFigures_. The object's address in the name keeps two dashboards alive at the
    // same time from sharing one subscription name.
    if (screen->bus)
        screen->bus->subscribe(QStringLiteral("dashboardKpis/%1").arg(reinterpret_cast<quintptr>(this), 0, 16),
                               {DataDomain::reporting, DataDomain::appointments, DataDomain::tickets, DataDomain::staff,
                                DataDomain::staffSchedule, DataDomain::sessions, DataDomain::membership},
                               this, [this] { reloadFromSources(); });
    connect(kpis_, &Query::changed, this, [this] {
        // The flag must last as long as the load does: cleared on a change that reports loading,
        // it would put the skeleton over the figures in the middle of a refresh. It is cleared
        // before the signals, since pulseState reads it when they arrive.
        if (!kpis_->loading())
            keepFigures_ = false;
        emit pulseChanged();
        emit updatedTextChanged();
    });
    connect(staff_, &Query::changed, this, &DashboardOverviewViewModel::staffChanged);
    if (ports_.appointmentsSetting)
        connect(ports_.appointmentsSetting.data(), &settings::StoreSettingWatch::changed, this, [this] {
            // The setting reaches three places: the enabled property, the pulse (the arrived card
            // comes or goes, and the state may change with it) and the live section, which is told
            // from here.
            emit settingsChanged();
            emit pulseChanged();
            live_->settingsChanged();
        });
    // showStaffStatus shares the settings signal, so a change in the session makes QML ask for the
    // right again. The subscription is kept in a member for the life of the screen.
    if (ports_.session)
        sessionWatch_ = ports_.session->onChanged([this] { emit settingsChanged(); });
    // Texts are translated when the getters run, so a new language needs the signals alone and no
    // new read.
    screen->onLanguageChange(this, [this] {
        emit pulseChanged();
        emit updatedTextChanged();
        emit staffChanged();
    });
    // The minutes since the figures move on without new data.
    minuteTimer_ = screen->makeTimer();
    minuteTimer_->start(std::chrono::seconds(60), [this] { emit updatedTextChanged(); }, true);
    // The first loads start last, when fetches, subscriptions and handlers are all in place to
    // receive their changes.
    kpis_->reload();
    staff_->reload();
}

DashboardOverviewViewModel::~DashboardOverviewViewModel() {
    // Leaving the screen ends the load under way.
    *superseded_ = true;
    // The timer's callback captures this object, so it is stopped before the members go.
    if (minuteTimer_)
        minuteTimer_->stop();
}

void DashboardOverviewViewModel::reloadFromSources() {
    // Cleared before the reload, so that a change reported as the load starts already reads as
    // Skeleton. A write that lands during a refresh therefore brings the skeleton back too.
    keepFigures_ = false;
    kpis_->reload();
}

void DashboardOverviewViewModel::refresh() {
    // Set before the reload for the same reason: the first loading change must already find it, or
    // the figures would blink away.
    keepFigures_ = true;
    kpis_->reload();
}

bool DashboardOverviewViewModel::appointmentsEnabled() const {
    // Without a port to ask, appointments count as on.
    return !ports_.appointmentsEnabled || ports_.appointmentsEnabled();
}

bool DashboardOverviewViewModel::showStaffStatus() const {
    return ports_.session && ports_.session->canWithElevation(Permission::viewStaffStatus);
}

int DashboardOverviewViewModel::pulseState() const {
    const auto& snapshot = kpis_->value();
    // Keeping figures needs a snapshot to keep: a retry after a first load that failed has none,
    // so it shows the skeleton although keepFigures_ is set.
    if (kpis_->loading() && !(keepFigures_ && snapshot))
        return Skeleton;
    if (kpis_->status() == Query::Status::Idle)
        return Skeleton;
    if (kpis_->failed() && !(keepFigures_ && snapshot))
        return Failed;
    if (!snapshot)
        return Failed;
    // One figure is enough to show the cards; the missing ones then carry a dash. The appointments
    // figure counts while its card is shown: if it is the sole one that loaded and appointments
    // are off, the result is Failed and not a row of dashes.
    const bool any = snapshot->revenue || (snapshot->appointments && appointmentsEnabled()) || snapshot->newClients ||
                     snapshot->occupancy;
    return any ? Figures : Failed;
}

// A figure that is missing still gets its card, with the dash. A card is left out just when
// appointments are off or the reports are withheld; with both, occupancy alone remains.
QVariantList DashboardOverviewViewModel::kpiCards() const {
    QVariantList out;
    const auto& snapshot = kpis_->value();
    if (!snapshot)
        return out;
    if (appointmentsEnabled())
        out.push_back(arrivedCard(snapshot->appointments));
    // New clients come from the reports: a member who may not read them is shown no card for them.
    if (!snapshot->reportsWithheld)
        out.push_back(newClientsCard(snapshot->newClients));
    out.push_back(occupancyCard(snapshot->occupancy));
    return out;
}

QString DashboardOverviewViewModel::updatedText() const {
    const auto& snapshot = kpis_->value();
    if (!snapshot)
        return QString();
    // The age is taken from the snapshot's own time at each call, so the minute timer has to do no
    // more than emit the signal. 5 minutes reads "Last updated: 5m ago".
    const std::int64_t m = minutesSince(snapshot->generatedAt, ports_.screen->now());
    if (m == 0)
        return tr3("Last updated: Just now", "剛剛更新", "刚刚更新");
    const QString n = QString::number(m);
    return tr3(QStringLiteral("Last updated: ") + n + QStringLiteral("m ago"), n + QString::fromUtf8(" 分鐘前更新"),
               n + QString::fromUtf8(" 分钟前更新"));
}

// Judged by the list held and not by the query's status, so pills stay while a new list is read as
// long as the query still holds the old one.
int DashboardOverviewViewModel::staffState() const {
    const auto& entries = staff_->value();
    if (!entries)
        return StaffLoading;
    return entries->empty() ? StaffEmpty : StaffPills;
}

QVariantList DashboardOverviewViewModel::staffPills() const {
    QVariantList out;
    if (const auto& entries = staff_->value())
        for (const auto& e : *entries)
            out.push_back(staffPill(e));
    return out;
}

// The keys are the ones the card builders set, so a renamed key must change in both places. A key
// without a branch does nothing.
void DashboardOverviewViewModel::tapKpi(const QString& key) {
    if (key == QLatin1String("arrived")) {
        if (ports_.openAppointments)
            ports_.openAppointments();
    } else if (key == QLatin1String("newClients")) {
        if (ports_.go)
            ports_.go(QStringLiteral("/customers"), {});
    }
}

void DashboardOverviewViewModel::quickSale() {
    // A half-built sale never carries over into a quick one.
    if (ports_.resetCartForNewSale)
        ports_.resetCartForNewSale();
    if (ports_.go)
        ports_.go(QStringLiteral("/sales"), {});
}

void DashboardOverviewViewModel::openBooking(appointment::BookingMode mode, const QString& standIn) {
    if (ports_.bookingModal && ports_.bookingModal->filled()) {
        appointment::BookingModalRequest request;
        request.mode = mode;
        utils::detach((*ports_.bookingModal)(std::move(request)), {});
        return;
    }
    // Until the booking form is in the program, its screen stands in.
    if (ports_.go)
        ports_.go(standIn, {});
}

void DashboardOverviewViewModel::newAppointment() {
    openBooking(appointment::BookingMode::appointment, QStringLiteral("/appointments"));
}

void DashboardOverviewViewModel::walkIn() {
    openBooking(appointment::BookingMode::walkin, QStringLiteral("/checkin"));
}

void DashboardOverviewViewModel::openTurnSheet() {
    // No staff member means the sheet for everybody; openStaffDay passes one.
    showSheet(std::nullopt, "TurnSheetDialog.qml");
}

void DashboardOverviewViewModel::openStaffDay(qint64 staffId) {
    // The id is looked up in the list held now, so a tap on a pill whose member has since left the
    // list does nothing. The sheet gets its own copy of the member, which a later reload cannot
    // change.
    if (const auto& entries = staff_->value())
        for (const auto& e : *entries)
            if (e.staff.id == staffId) {
                showSheet(e.staff, "StaffDayDialog.qml");
                return;
            }
}

void DashboardOverviewViewModel::showSheet(std::optional<staff::StaffDto> staff, const char* file) {
    // Made before the test for dialogs, so lastTurnSheet has it even where no dialog can be shown.
    // As a child of this object it goes with the screen at the latest.
    auto* vm = new TurnSheetViewModel(ports_.screen, ports_.turnSheet, std::move(staff), this);
    lastSheet_ = vm;
    // Held as a guarded pointer because the signal can come after the toast has been destroyed;
    // the message is dropped then.
    QPointer<AppToast> toast = ports_.screen->toast;
    connect(vm, &TurnSheetViewModel::toast, this, [toast](const QString& text, bool warning) {
        if (!toast)
            return;
        if (warning)
            toast->warning(text);
        else
            toast->error(text);
    });
    KitDialogs* dialogs = ports_.screen->dialogs;
    if (!dialogs)
        return;
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/dashboard/presentation/") + QString::fromLatin1(file));
    // Runs on after this method returns; the coroutine deletes the view-model once the dialog
    // closes.
    utils::detach(showTurnSheetDialog(dialogs, url, vm), {});
}

} // namespace glimmerpad::dashboard
