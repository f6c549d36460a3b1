/*
 * Builds the lists and texts of a customer's overview from two queries, one for the summary and
 * one for the appointments, and from the getters in in_, which supply the customer, packages,
 * notes and feature switches. showCustomer points both queries at a customer and starts them;
 * their changed signals are passed on as this object's own. The read methods keep no results: they
 * work out their rows from the current values at each call. Whether the alerts and appointments
 * are expanded is kept here and reset when another customer is chosen.
 */
#include "features/customers/presentation/customer_overview_view_model.h"
#include "features/customers/presentation/customer_visit_labels.h"

#include "core/utils/date_time_text.h"
#include "core/models/data_domain.h"
#include "core/utils/money_format.h"
#include "features/customers/data/customer_package_repository.h"
#include "shared/l10n/app_localizations.h"

#include <QLocale>

#include <algorithm>

namespace glimmerpad::customers {

namespace {

constexpr int kCollapsedAlerts = 3;
constexpr int kCollapsedAppointments = 5;
// Upper bound of the expanded list; a longer answer is cut to this many rows.
constexpr int kMostAppointments = 200;

// The locale is fixed, so 12345 reads "12,345" in each app language.
QString ovGrouped(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

// Type alone decides; whether the note is pinned plays no part for these two.
bool isRed(const CustomerNoteDto& n) { return n.type == u"allergy" || n.type == u"blacklist"; }

OverviewAlert alertOf(const CustomerNoteDto& n, OverviewAlertKind kind) { return {kind, n.content, n.staffName, n}; }

// An unknown status is shown as it came rather than hidden.
QString statusLabel(const QString& status) {
    if (status == u"scheduled")
        return tr3("Scheduled", "已預約", "已预约");
    if (status == u"checked_in")
        return tr3("Checked-in", "已報到", "已报到");
    if (status == u"completed")
        return tr3("Completed", "已完成", "已完成");
    if (status == u"cancelled")
        return tr3("Cancelled", "已取消", "已取消");
    if (status == u"no_show")
        return tr3("No Show", "未出現", "未出现");
    return status;
}

// Blue covers scheduled and checked_in as well as a status not known here.
QString statusTone(const QString& status) {
    if (status == u"completed")
        return QStringLiteral("violet");
    if (status == u"cancelled")
        return QStringLiteral("red");
    if (status == u"no_show")
        return QStringLiteral("amber");
    return QStringLiteral("blue");
}

QString orDash(const QString& s) { return s.isEmpty() ? QStringLiteral("—") : s; }

} // namespace

// Runs over the notes three times to fix the order: red notes, the no-show line, pinned notes,
// then the rest, each group in the order given. For a general note, a pinned general note and an
// allergy note with 2 no-shows, the result is allergy, no-shows, pinned, general. A red note is
// taken in the first pass only, so a pinned one is not listed twice.
std::vector<OverviewAlert> overviewAlerts(std::int64_t noShowCount, const std::vector<CustomerNoteDto>& notes) {
    std::vector<OverviewAlert> out;
    for (const CustomerNoteDto& n : notes)
        if (isRed(n))
            out.push_back(alertOf(n, OverviewAlertKind::allergy));
    if (noShowCount > 0) {
        const QString count = QString::number(noShowCount);
        const QString en = noShowCount == 1 ? QStringLiteral("1 no-show in the last 12 months")
                                            : count + QStringLiteral(" no-shows in the last 12 months");
        // Has no note behind it; alerts() marks such a line with the note id -1 and the type
        // "noShow".
        out.push_back({OverviewAlertKind::info, tr3("No-show history", "爽約紀錄", "爽约纪录"),
                       tr3(en, QString::fromUtf8("近 12 個月爽約 ") + count + QString::fromUtf8(" 次"),
                           QString::fromUtf8("近 12 个月爽约 ") + count + QString::fromUtf8(" 次")),
                       std::nullopt});
    }
    for (const CustomerNoteDto& n : notes)
        if (!isRed(n) && n.isPinned)
            out.push_back(alertOf(n, OverviewAlertKind::info));
    for (const CustomerNoteDto& n : notes)
        if (!isRed(n) && !n.isPinned)
            out.push_back(alertOf(n, OverviewAlertKind::info));
    return out;
}

CustomerOverviewViewModel::CustomerOverviewViewModel(ScreenServices services, Inputs inputs, QObject* parent)
    : QObject(parent), services_(std::move(services)), in_(std::move(inputs)),
      summary_(new QueryOf<CustomerOverviewSummary>(QStringLiteral("customerOverviewSummary"), this)),
      appointments_(new QueryOf<std::vector<CustomerAppointment>>(QStringLiteral("customerAppointments"), this)) {
    summary_->watch(services_, {models::DataDomain::membership});
    appointments_->watch(services_, {models::DataDomain::appointments});
    connect(summary_, &Query::changed, this, &CustomerOverviewViewModel::changed);
    connect(appointments_, &Query::changed, this, &CustomerOverviewViewModel::changed);
    // The read methods pick their wording for the active language at each call, so a language
    // change needs only this signal, not a new fetch.
    services_.onLanguageChange(this, [this] { emit changed(); });
}

void CustomerOverviewViewModel::showCustomer(std::optional<std::int64_t> customerId) {
    // The same customer again changes nothing: no reload, and the lists stay as expanded as they
    // were. reloadSummary is the way to refresh the summary without changing customer.
    if (customerId == customerId_)
        return;
    customerId_ = customerId;
    alertsExpanded_ = false;
    appointmentsExpanded_ = false;
    if (!customerId) {
        // With no customer, both queries are left with an empty fetch and neither is reloaded.
        summary_->setFetch({});
        appointments_->setFetch({});
        emit changed();
        return;
    }
    // Copied so the fetches do not reach back into this object. A factory set later takes effect
    // only when another customer is shown.
    const SourceFactory factory = source_;
    const ScreenServices s = services_;
    const std::int64_t id = *customerId;
    // Called once per fetch, so a reload gets a new source and asks for the client anew instead of
    // holding the first one.
    const auto make = [factory, s]() -> std::shared_ptr<CustomerOverviewSource> {
        return factory ? factory() : std::make_shared<CustomerOverviewRepository>(s.requireClient());
    };
    // The inner coroutine takes make and id as parameters, which live in its frame; captures would
    // depend on the lambda object outlasting the wait. src is a local of the coroutine for the
    // same reason: it keeps the source alive until the answer is in.
    summary_->setFetch([make, id]() {
        return [](std::decay_t<decltype(make)> make,
                  std::decay_t<decltype(id)> id) -> QCoro::Task<CustomerOverviewSummary> {
            const auto src = make();
            co_return co_await src->summary(id);
        }(make, id);
    });
    appointments_->setFetch([make, id]() {
        return [](std::decay_t<decltype(make)> make,
                  std::decay_t<decltype(id)> id) -> QCoro::Task<std::vector<CustomerAppointment>> {
            const auto src = make();
            co_return co_await src->appointments(id);
        }(make, id);
    });
    // Reloaded only after both fetches are replaced, so the queries ask for the new customer and
    // not the previous one.
    summary_->reload();
    // A missing switch counts as on. When it is off, the fetch is set but not started, and
    // appointmentsState hides the section.
    if (!in_.appointmentsEnabled || in_.appointmentsEnabled())
        appointments_->reload();
    emit changed();
}

void CustomerOverviewViewModel::reloadSummary() {
    if (customerId_)
        summary_->reload();
}

QVariantList CustomerOverviewViewModel::stats() const {
    QVariantList out;
    // Without customer data there are no tiles at all, rather than tiles full of dashes.
    const CustomerMembershipDto* c = in_.customer ? in_.customer() : nullptr;
    if (!c)
        return out;
    // Here an unknown answer counts as off: the points tile appears only on a definite yes, unlike
    // the appointments switch, where a missing getter means on.
    const std::optional<bool> loyalty = in_.loyaltyEnabled ? in_.loyaltyEnabled() : std::nullopt;
    if (loyalty && *loyalty) {
        const QString amount = c->pointsBalanceValue ? utils::formatMoney(c->pointsBalanceValue->dollars()) : QStringLiteral("—");
        out << QVariantMap{
            {QStringLiteral("key"), QStringLiteral("overviewStatPoints")},
            {QStringLiteral("label"), tr3("Points", "積分", "积分")},
            {QStringLiteral("value"), ovGrouped(c->pointsBalance)},
            {QStringLiteral("caption"), tr3(QStringLiteral("(") + amount + QStringLiteral(" val)"),
                                            QString::fromUtf8("（價值 ") + amount + QString::fromUtf8("）"),
                                            QString::fromUtf8("（价值 ") + amount + QString::fromUtf8("）"))}};
    }
    // A null list means the packages are not available and shows a dash; a list that is there
    // shows its count, even when that is 0.
    const std::vector<CustomerPackageDto>* packages = in_.packages ? in_.packages() : nullptr;
    out << QVariantMap{{QStringLiteral("key"), QStringLiteral("overviewStatPackages")},
                       {QStringLiteral("label"), tr3("Packages", "套餐", "套餐")},
                       {QStringLiteral("value"), packages
                                                     ? QString::number(activePackageCount(*packages, services_.now()))
                                                     : QStringLiteral("—")},
                       {QStringLiteral("caption"), tr3("Active", "有效", "有效")}};
    out << QVariantMap{{QStringLiteral("key"), QStringLiteral("overviewStatStoreCredit")},
                       {QStringLiteral("label"), tr3("Store Credit", "店內儲值金", "店内储值金")},
                       {QStringLiteral("value"), utils::formatMoneyListAmount(c->storeCredit.dollars())},
                       {QStringLiteral("caption"), tr3("Available", "可用", "可用")}};
    return out;
}

QVariantList CustomerOverviewViewModel::visits() const {
    QVariantList out;
    if (!summary_->value())
        return out;
    const auto& recent = summary_->value()->recentVisits;
    // At most three visits are shown. The last flag follows this number and not the full list, so
    // with five visits it is set on the third.
    const std::size_t shown = std::min<std::size_t>(recent.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        const OverviewVisit& v = recent[i];
        // A guest visit shows who paid in place of the amount.
        out << QVariantMap{{QStringLiteral("ticketId"), QVariant::fromValue<qint64>(v.ticketId)},
                           {QStringLiteral("date"), customerEnglishDate(v.visitDate)},
                           {QStringLiteral("services"), v.serviceNames.join(QStringLiteral(" + "))},
                           {QStringLiteral("staff"), visitStaffLabel(v.staffNames)},
                           {QStringLiteral("total"), v.isGuestVisit ? visitPaidByLabel(v.paidBy) : utils::formatMoney(v.totalAmount.dollars())},
                           {QStringLiteral("guest"), v.isGuestVisit},
                           {QStringLiteral("last"), i + 1 == shown}};
    }
    return out;
}

QVariantList CustomerOverviewViewModel::favorites() const {
    QVariantList out;
    if (!summary_->value())
        return out;
    int position = 0;
    for (const FavoriteServiceDto& f : summary_->value()->favoriteServiceDetails) {
        // A service without a last date gets a dash after the label, while one without a price
        // gets an empty text.
        const QString date = f.lastAt ? customerEnglishDate(*f.lastAt) : QStringLiteral("—");
        out << QVariantMap{{QStringLiteral("position"), ++position},
                           {QStringLiteral("name"), f.name},
                           {QStringLiteral("last"), tr3("Last: ", "上次：", "上次：") + date},
                           {QStringLiteral("price"), f.lastPrice ? utils::formatMoneyListAmount(f.lastPrice->dollars()) : QString()}};
    }
    return out;
}

QVariantList CustomerOverviewViewModel::breakdown() const {
    QVariantList out;
    if (!summary_->value() || !summary_->value()->spendBreakdown)
        return out;
    const SpendBreakdownDto& b = *summary_->value()->spendBreakdown;
    const Money total = b.services + b.products + b.packages;
    // Keeps the division below from a zero total, and drops the breakdown when refunds outweigh
    // the spending.
    if (!total.isPositive())
        return out;
    const bool chinese = activeLanguage() != AppLanguage::English;
    // The share is worked out in half per cents with whole numbers: 125 of 1000 cents gives 25,
    // plus 1 is 26, halved is 13, so 12.5% rounds up. The sign is put back afterwards, so -125
    // gives -13. Three equal parts show 33% each and add up to 99.
    const auto segment = [&](const QString& label, Money m, const char* tone) {
        // The share to the nearest whole per cent, halves away from zero; not corrected to add up.
        const std::int64_t pct = (std::llabs(m.cents()) * 200 / total.cents() + 1) / 2 * (m.isNegative() ? -1 : 1);
        const QString amount = utils::formatMoneyListAmount(m.dollars());
        const QString share = chinese ? amount + QString::fromUtf8("（") + QString::number(pct) + QString::fromUtf8("%）")
                                      : amount + QStringLiteral(" (") + QString::number(pct) + QStringLiteral("%)");
        return QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("cents"), QVariant::fromValue<qint64>(m.cents())},
                           {QStringLiteral("amount"), share},
                           {QStringLiteral("tone"), QString::fromLatin1(tone)}};
    };
    out << segment(tr3("Services", "服務", "服务"), b.services, "services")
        << segment(tr3("Products", "商品", "商品"), b.products, "products")
        << segment(tr3("Packages", "套餐", "套餐"), b.packages, "packages");
    return out;
}

// Unlike breakdown, this gives a text for a zero or negative total too; it is empty only when no
// breakdown is loaded.
QString CustomerOverviewViewModel::breakdownTotal() const {
    if (!summary_->value() || !summary_->value()->spendBreakdown)
        return {};
    const SpendBreakdownDto& b = *summary_->value()->spendBreakdown;
    return utils::formatMoneyListAmount((b.services + b.products + b.packages).dollars());
}

std::vector<OverviewAlert> CustomerOverviewViewModel::alertList() const {
    // With appointments switched off, no-shows count as zero, so their line goes along with the
    // appointments section. The same holds until the summary has loaded.
    const bool appointmentsOn = !in_.appointmentsEnabled || in_.appointmentsEnabled();
    const std::int64_t noShows = appointmentsOn && summary_->value() ? summary_->value()->noShowCount12m : 0;
    const std::optional<std::vector<CustomerNoteDto>> notes = in_.notes ? in_.notes() : std::nullopt;
    // Notes that are not available count as none, so a no-show line can appear before them.
    return overviewAlerts(noShows, notes.value_or(std::vector<CustomerNoteDto>{}));
}

QVariantList CustomerOverviewViewModel::alerts() const {
    const std::vector<OverviewAlert> all = alertList();
    // The alerts are already in order of weight, so cutting after three while collapsed drops the
    // least pressing ones.
    const std::size_t shown = alertsExpanded_ ? all.size() : std::min(all.size(), std::size_t(kCollapsedAlerts));
    QVariantList out;
    for (std::size_t i = 0; i < shown; ++i) {
        const OverviewAlert& a = all[i];
        out << QVariantMap{{QStringLiteral("red"), a.kind == OverviewAlertKind::allergy},
                           {QStringLiteral("title"), a.title},
                           {QStringLiteral("detail"), a.detail.value_or(QString())},
                           {QStringLiteral("noteId"), QVariant::fromValue<qint64>(a.note ? a.note->id : -1)},
                           {QStringLiteral("noteType"), a.note ? a.note->type : QStringLiteral("noShow")}};
    }
    return out;
}

QString CustomerOverviewViewModel::alertsToggleText() const {
    const int n = alertCount();
    // Three alerts or fewer need no toggle; five give "Show 2 more" while collapsed.
    if (n <= kCollapsedAlerts)
        return {};
    if (alertsExpanded_)
        return tr3("Show less", "收合", "收合");
    const QString more = QString::number(n - kCollapsedAlerts);
    return tr3(QStringLiteral("Show ") + more + QStringLiteral(" more"), QString::fromUtf8("再顯示 ") + more + QString::fromUtf8(" 項"),
               QString::fromUtf8("再显示 ") + more + QString::fromUtf8(" 项"));
}

void CustomerOverviewViewModel::toggleAlerts() {
    alertsExpanded_ = !alertsExpanded_;
    emit changed();
}

QString CustomerOverviewViewModel::appointmentsState() const {
    if (in_.appointmentsEnabled && !in_.appointmentsEnabled())
        return QStringLiteral("hidden");
    // Failure matters only while there is no value: once appointments are held, they stay on show
    // even if a later reload fails. With no value and no customer the section is hidden, so
    // "loading" is not shown for a fetch that was never started.
    if (!appointments_->value())
        return appointments_->failed() || !customerId_ ? QStringLiteral("hidden") : QStringLiteral("loading");
    return appointments_->value()->empty() ? QStringLiteral("hidden") : QStringLiteral("rows");
}

// The one place that decides the number of rows; the list, the note and openAppointment rely on
// it. Eight appointments give 5 collapsed and 8 expanded, and 250 give 200 expanded.
int CustomerOverviewViewModel::shownAppointments() const {
    if (!appointments_->value())
        return 0;
    const int n = int(appointments_->value()->size());
    return std::min(n, appointmentsExpanded_ ? kMostAppointments : kCollapsedAppointments);
}

QVariantList CustomerOverviewViewModel::appointments() const {
    QVariantList out;
    if (appointmentsState() != u"rows")
        return out;
    const auto& list = *appointments_->value();
    const int shown = shownAppointments();
    for (int i = 0; i < shown; ++i) {
        const CustomerAppointment& a = list[std::size_t(i)];
        // May be null, when the appointment has no line for this customer; service and staff then
        // show a dash.
        const AppointmentServiceLine* line = appointmentOwnLine(a, *customerId_);
        out << QVariantMap{{QStringLiteral("index"), i},
                           {QStringLiteral("id"), QVariant::fromValue<qint64>(a.id)},
                           {QStringLiteral("date"), dateTimeText(a.scheduledAt, DateTimePattern::Date, activeLanguage())},
                           {QStringLiteral("time"), dateTimeText(a.scheduledAt, DateTimePattern::Time, activeLanguage())},
                           {QStringLiteral("service"), orDash(line ? line->serviceName : QString())},
                           {QStringLiteral("staff"), orDash(line ? line->staffName : QString())},
                           {QStringLiteral("status"), statusLabel(a.status)},
                           {QStringLiteral("tone"), statusTone(a.status)}};
    }
    return out;
}

QString CustomerOverviewViewModel::appointmentsNote() const {
    if (!appointmentsExpanded_ || appointmentsState() != u"rows")
        return {};
    // Names the rows on show, not all that were loaded: 250 appointments read as 200.
    const QString n = QString::number(shownAppointments());
    return tr3(QStringLiteral("Showing ") + n + QStringLiteral(" most recent"), QString::fromUtf8("顯示最近 ") + n + QString::fromUtf8(" 筆"),
               QString::fromUtf8("显示最近 ") + n + QString::fromUtf8(" 笔"));
}

// Five appointments fit the collapsed list, so the button starts at six. The state check comes
// before the value is read, since "rows" guarantees that there is one.
bool CustomerOverviewViewModel::canShowMore() const {
    return !appointmentsExpanded_ && appointmentsState() == u"rows" &&
           appointments_->value()->size() > std::size_t(kCollapsedAppointments);
}

// If a reload shrinks the expanded list to five or fewer, the button goes, as collapsing would
// hide nothing.
bool CustomerOverviewViewModel::canShowLess() const {
    return appointmentsExpanded_ && appointmentsState() == u"rows" && shownAppointments() > kCollapsedAppointments;
}

void CustomerOverviewViewModel::setAppointmentsExpanded(bool expanded) {
    appointmentsExpanded_ = expanded;
    // changed goes out first, so whoever handles appointmentsCollapsed already finds the short
    // list.
    emit changed();
    if (!expanded)
        emit appointmentsCollapsed();
}

void CustomerOverviewViewModel::openAppointment(int index) {
    // Checked against the rows on show rather than the whole list: with eight loaded and the list
    // collapsed, index 5 is refused.
    if (!customerId_ || !appointments_->value() || index < 0 || index >= shownAppointments())
        return;
    const CustomerAppointment& a = (*appointments_->value())[std::size_t(index)];
    if (openAppointment_)
        openAppointment_(a, appointmentGuestIndex(a, *customerId_));
}

} // namespace glimmerpad::customers
