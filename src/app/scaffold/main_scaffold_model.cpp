/*
 * Supplies the navigation rail, the clock and the banner state of the main scaffold, and carries
 * out a choice on the rail. The rail is a fixed table, filtered on every read by two checks from
 * the inputs. The items, the selected index and a chosen index all go through routes(), so an
 * index means the same entry in each while those checks keep their answers. A choice runs as a
 * coroutine, which may ask for a permission before it navigates.
 */
#include "app/scaffold/main_scaffold_model.h"
#include "core/utils/date_time_text.h"

#include "app/router/app_router.h"
#include "shared/boot/staff_session_gate.h"
#include "shared/boot/privilege_prompt.h"

#include "core/network/client/money_failure.h"
#include "core/utils/app_language.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/money_failure_message.h"

#include <QLocale>

namespace glimmerpad::scaffold {

namespace {

struct RailItem {
    const char* route;
    const char* icon;
    const char* en;
    const char* hant;
    const char* hans;
};

// The order here is the order on the rail. selectedIndex compares by prefix and takes the first
// hit, so no route may be the beginning of one listed after it.
constexpr RailItem kRail[] = {
    {"/dashboard", "dashboard", "Dashboard", "儀表板", "仪表板"},
    {"/appointments", "calendar", "Appointments", "預約", "预约"},
    {"/sales", "tag", "Sales", "銷售", "销售"},
    {"/tickets", "ticket", "Tickets", "工單", "工单"},
    {"/customers", "people", "Customers", "顧客", "顾客"},
    {"/reports", "bar-chart", "Reports", "報表", "报表"},
    {"/card-transactions", "credit-card", "Transactions", "交易", "交易"},
    {"/settings", "gear", "Settings", "設定", "设置"},
};

} // namespace

MainScaffoldModel::MainScaffoldModel(Inputs inputs, QObject* parent) : QObject(parent), in_(std::move(inputs)) {
    // The timers and the clock are settled first, as the lines below call both; an empty clock
    // becomes the system's current time.
    in_.timers = utils::orEventLoopTimers(std::move(in_.timers));
    if (!in_.clock)
        in_.clock = [] { return QDateTime::currentDateTime(); };
    // The selected item follows the router's path, so a new location counts as a change of the
    // rail.
    connect(in_.router, &router::AppRouter::locationChanged, this, &MainScaffoldModel::railChanged);
    // The time at once, then every 30 s.
    now_ = in_.clock();
    clockTimer_ = in_.timers();
    clockTimer_->start(std::chrono::duration_cast<std::chrono::milliseconds>(kClockPeriod), [this] { tick(); }, true);
}

// A chooseRoute still waiting for an answer holds its own share of this flag and can read it after
// the model is gone.
MainScaffoldModel::~MainScaffoldModel() {
    *alive_ = false;
}

// Translates the network layer's failure into the type the listener takes. The listener is made at
// the first failure and kept for later ones; a missing error code becomes an empty text.
void MainScaffoldModel::showMoneyFailure(const network::MoneyFailure& failure) {
    if (!moneyFailures_)
        moneyFailures_ = std::make_unique<MoneyFailureListener>(in_.toast);
    MoneyFailure shown;
    switch (failure.cause) {
    case network::MoneyFailureCause::primaryUnreachable: shown.cause = MoneyFailure::Cause::PrimaryUnreachable; break;
    case network::MoneyFailureCause::timeout: shown.cause = MoneyFailure::Cause::Timeout; break;
    case network::MoneyFailureCause::rejected: shown.cause = MoneyFailure::Cause::Rejected; break;
    case network::MoneyFailureCause::unknown: shown.cause = MoneyFailure::Cause::Unknown; break;
    }
    shown.errorCode = QString::fromStdString(failure.errorCode.value_or(std::string()));
    shown.changeSaved = failure.changeSaved;
    shown.laterChangeDropped = failure.laterChangeDropped;
    moneyFailures_->onFailure(shown);
}

void MainScaffoldModel::tick() {
    now_ = in_.clock();
    emit nowChanged();
}

// The two checks have opposite defaults: without a function, Appointments is shown but the card
// transactions are hidden. With neither set, seven of the eight entries remain.
QStringList MainScaffoldModel::routes() const {
    QStringList out;
    for (const RailItem& item : kRail) {
        const QString route = QString::fromLatin1(item.route);
        if (route == u"/appointments" && in_.appointmentsEnabled && !in_.appointmentsEnabled())
            continue;
        if (route == u"/card-transactions" && !(in_.hasCardTerminal && in_.hasCardTerminal()))
            continue;
        out << route;
    }
    return out;
}

// Takes the filter from routes() and looks up the rest in the table. Each label carries all three
// languages, so the choice between them is left to the reader.
QVariantList MainScaffoldModel::railItems() const {
    QVariantList out;
    for (const QString& route : routes()) {
        for (const RailItem& item : kRail) {
            if (route != QLatin1String(item.route))
                continue;
            out << QVariantMap{{QStringLiteral("route"), route},
                               {QStringLiteral("icon"), QString::fromLatin1(item.icon)},
                               {QStringLiteral("label"),
                                QVariantMap{{QStringLiteral("en"), QString::fromUtf8(item.en)},
                                            {QStringLiteral("hant"), QString::fromUtf8(item.hant)},
                                            {QStringLiteral("hans"), QString::fromUtf8(item.hans)}}}};
        }
    }
    return out;
}

int MainScaffoldModel::selectedIndex() const {
    const QString path = in_.router->path();
    const QStringList list = routes();
    // The front desk, the waitlist and the session screens are no rail item: Dashboard stands for them.
    for (int i = 0; i < list.size(); ++i)
        if (path.startsWith(list[i]))
            return i;
    return 0;
}

// The two checks are plain functions without a signal, so whoever changes their answers must call
// this.
void MainScaffoldModel::refreshRail() {
    emit railChanged();
}

void MainScaffoldModel::setCloudUploadBanner(QObject* banner) {
    if (cloudUploadBanner_ == banner)
        return;
    cloudUploadBanner_ = banner;
    emit bannersChanged();
}

void MainScaffoldModel::setLeaseLostBanner(QObject* banner) {
    if (leaseLostBanner_ == banner)
        return;
    leaseLostBanner_ = banner;
    emit bannersChanged();
}

void MainScaffoldModel::setPrimaryConnected(bool connected) {
    if (primaryConnected_ == connected)
        return;
    primaryConnected_ = connected;
    emit primaryConnectedChanged();
}

void MainScaffoldModel::choose(int index) {
    const QStringList list = routes();
    if (index < 0 || index >= list.size())
        return;
    // The task starts at once and is not awaited; it finishes on its own after this returns.
    chooseRoute(list[index]);
}

QCoro::Task<> MainScaffoldModel::chooseRoute(QString route) {
    if (route != u"/appointments") {
        // Permissions are settled by the router's redirect.
        co_await in_.router->goTo(route);
        co_return;
    }
    if (in_.session->canWithElevation(Permission::accessAppointments)) {
        co_await in_.router->goTo(route);
        co_return;
    }
    // Copied before the wait, because afterwards the model may be gone and its members unreadable.
    // For the same reason the flag is tested before the router is touched. A full-window route
    // opened in the meantime is not replaced.
    const auto alive = alive_;
    const bool granted = co_await in_.prompt->ask(Permission::accessAppointments, route, router::PromptMode::elevate);
    // Refused: the current screen stays as it was.
    if (granted && *alive && !in_.router->fullWindow())
        co_await in_.router->goTo(route);
}

// The language is the number of an AppLanguage value and applies to both halves, the date with its
// weekday and the time.
QString MainScaffoldModel::clockText(const QDateTime& at, int language) const {
    const AppLanguage shown = AppLanguage(language);
    return dateTimeText(at, DateTimePattern::WeekdayDate, shown) + QStringLiteral(" \u2022 ") +
           dateTimeText(at, DateTimePattern::Time, shown);
}

} // namespace glimmerpad::scaffold
