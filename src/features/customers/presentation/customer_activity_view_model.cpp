/*
 * Loads a customer's activity page by page and turns each event into a localized row for the log.
 * Opening the log, choosing an area and loading more all go through one fetch coroutine, which
 * appends to the stored events and signals the change. Rows, labels and options are computed from
 * those events at each read, so nothing derived has to be kept in step. Since a reply can arrive
 * after the log was closed, reloaded or destroyed, fetch compares a shared alive flag and two
 * counters with the values it started from before it touches the state.
 */
#include "features/customers/presentation/customer_activity_view_model.h"

#include "core/utils/date_time_text.h"
#include "core/observability/obs_event.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

#include <cstdlib>
#include <typeinfo>

namespace glimmerpad::customers {

namespace {

QString activityMoney(const Money& m) { return utils::formatCents(m.cents()); }

// Empty parts are skipped, so callers can pass missing ones without leaving a stray separator:
// {"", "by Ann"} gives just "by Ann".
QString activityJoin(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(QStringLiteral("  ·  "));
}

struct ActivityKindOption {
    const char* value;
    const char* en;
    const char* hant;
    const char* hans;
};

// The values are areas to filter by, not event kinds: the area is "appointments" while an event's
// kind is "appointment". They are what kind_ holds and what fetch passes to the repository.
const ActivityKindOption kActivityKinds[] = {
    {"all", "All Activity", "所有活動", "所有活动"},
    {"appointments", "Appointments", "預約", "预约"},
    {"payments", "Payments", "付款", "付款"},
    {"notes", "Notes", "備註", "备注"},
    {"account", "Account", "帳戶", "账户"},
};

} // namespace

// The text pieces are prepared first, empty where the event lacks the value, and the branch for
// the event's kind then picks the icon, the title and the pieces to join. A kind without a branch
// still gets a row, with the star and a general title, so a new kind of event does not break the
// log.
ActivityRow activityRow(const CustomerActivityDto& event) {
    const QString detail = event.detail.value_or(QString()).trimmed();
    const QString staff = event.staffName.value_or(QString()).trimmed();
    const QString byline = staff.isEmpty() ? QString() : tr3(QStringLiteral("by "), QStringLiteral("由 "), QStringLiteral("由 ")) + staff;
    const QString status = event.status.value_or(QString());
    const QString amount = event.amount ? activityMoney(*event.amount) : QString();
    const QString cardText = tr3("E-Gift", "電子禮品卡", "电子礼品卡") + (detail.isEmpty() ? QString() : QStringLiteral(" ") + detail);
    const QString quoted = detail.isEmpty() ? QString() : QStringLiteral("\"") + detail + QStringLiteral("\"");
    ActivityRow row;
    row.icon = QStringLiteral("star");
    const QString& kind = event.kind;

    if (kind == u"appointment") {
        row.icon = QStringLiteral("calendar");
        // A status outside these four, a missing one included, reads as scheduled.
        if (status == u"completed")
            row.title = tr3("Appointment Completed", "預約已完成", "预约已完成");
        else if (status == u"cancelled")
            row.title = tr3("Appointment Cancelled", "預約已取消", "预约已取消");
        else if (status == u"no_show")
            row.title = tr3("Appointment No-show", "預約未到", "预约未到");
        else if (status == u"checked_in")
            row.title = tr3("Appointment Checked In", "預約已報到", "预约已报到");
        else
            row.title = tr3("Appointment Scheduled", "預約已排定", "预约已排定");
        row.subtitle = activityJoin({detail, byline});
    } else if (kind == u"payment") {
        row.icon = QStringLiteral("dollar");
        row.money = true;
        row.title = tr3("Payment Received", "已收款", "已收款");
        QString paid = amount;
        // The detail is shown only together with an amount; without one, the byline is all that
        // can remain.
        if (!amount.isEmpty() && !detail.isEmpty())
            paid = amount + tr3(QStringLiteral(" for "), QStringLiteral("，"), QStringLiteral("，")) + detail;
        row.subtitle = activityJoin({paid, byline});
    } else if (kind == u"egift") {
        row.icon = QStringLiteral("dollar");
        row.money = true;
        row.title = tr3("E-Gift payment", "電子禮品卡付款", "电子礼品卡付款");
        const QString balance = event.balanceAfter
                                    ? tr3("Balance after payment: ", "扣款後餘額：", "扣款后余额：") + activityMoney(*event.balanceAfter)
                                    : QString();
        row.subtitle = activityJoin({cardText, amount, balance, byline});
    } else if (kind == u"egift_return") {
        row.icon = QStringLiteral("dollar");
        row.money = true;
        // A status other than these three end states, a missing one included, reads as still in
        // progress.
        if (status == u"succeeded")
            row.title = tr3("E-Gift returned", "電子禮品卡已退回", "电子礼品卡已退回");
        else if (status == u"failed")
            row.title = tr3("E-Gift return failed", "電子禮品卡退回失敗", "电子礼品卡退回失败");
        else if (status == u"resolved")
            row.title = tr3("E-Gift return paid in cash", "電子禮品卡退回已改付現金", "电子礼品卡退回已改付现金");
        else
            row.title = tr3("E-Gift return in progress", "電子禮品卡退回處理中", "电子礼品卡退回处理中");
        row.subtitle = activityJoin({cardText, amount});
    } else if (kind == u"store_credit") {
        row.icon = QStringLiteral("dollar");
        row.money = true;
        // The zero stands in only for choosing the title; the subtitle tests the event's own
        // amount and shows none when it is missing.
        const Money a = event.amount.value_or(Money::zero());
        if (status == u"refund")
            row.title = tr3("Store Credit Refunded", "儲值金已退還", "储值金已退还");
        else if (status != u"redeem" && a.cents() >= 0)
            row.title = tr3("Store Credit Added", "儲值金已增加", "储值金已增加");
        else
            row.title = tr3("Store Credit Used", "儲值金已使用", "储值金已使用");
        QString signedAmount;
        // The sign is written by hand and the absolute value formatted, so -500 cents gets one
        // minus and additions get an explicit plus.
        if (event.amount)
            signedAmount = QString(a.cents() >= 0 ? QStringLiteral("+") : QStringLiteral("-")) +
                           utils::formatCents(std::llabs(a.cents()));
        row.subtitle = activityJoin({signedAmount, detail, byline});
    } else if (kind == u"package") {
        row.icon = QStringLiteral("gift");
        if (status == u"purchase")
            row.title = tr3("Package Purchased", "已購買套票", "已购买套票");
        else if (status == u"redeem")
            row.title = tr3("Package Session Used", "套票已使用一次", "套票已使用一次");
        else if (status == u"extend")
            row.title = tr3("Package Extended", "套票已延期", "套票已延期");
        else if (status == u"void")
            row.title = tr3("Package Voided", "套票已作廢", "套票已作废");
        else if (status == u"refund")
            row.title = tr3("Package Refunded", "套票已退款", "套票已退款");
        else if (status == u"adjust")
            row.title = tr3("Package Adjusted", "套票已調整", "套票已调整");
        else
            row.title = tr3("Package Updated", "套票已更新", "套票已更新");
        row.subtitle = activityJoin({detail, byline});
    } else if (kind == u"note_added" || kind == u"note_edited") {
        row.icon = QStringLiteral("note");
        row.title = kind == u"note_added" ? tr3("Note Added", "已新增備註", "已新增备注")
                                          : tr3("Note Edited", "備註已編輯", "备注已编辑");
        row.subtitle = activityJoin({quoted, byline});
    } else if (kind == u"note_deleted") {
        row.icon = QStringLiteral("note");
        row.title = tr3("Note Deleted", "備註已刪除", "备注已删除");
        row.subtitle = byline;
    } else if (kind == u"profile_edited") {
        row.title = tr3("Profile Updated", "資料已更新", "资料已更新");
        row.subtitle = activityJoin({detail, byline});
    } else if (kind == u"archived") {
        row.title = tr3("Customer Archived", "客戶已封存", "客户已封存");
        row.subtitle = byline;
    } else {
        row.title = tr3("Activity Log", "活動紀錄", "活动纪录");
        row.subtitle = activityJoin({detail, byline});
    }
    return row;
}

QString activityDayLabel(const QDate& day, const QDate& today) {
    if (day == today)
        return tr3("Today", "今天", "今天");
    if (day == today.addDays(-1))
        return tr3("Yesterday", "昨天", "昨天");
    // The formatter takes a date with a time; midnight fills the time, which the date pattern does
    // not ask for.
    return dateTimeText(QDateTime(day, QTime(0, 0)), DateTimePattern::Date, activeLanguage());
}

CustomerActivityViewModel::CustomerActivityViewModel(ScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // Texts are translated when they are read, so announcing a change is enough to have them read
    // again in the new language.
    services_.onLanguageChange(this, [this] { emit changed(); });
}

// A suspended fetch holds its own share of this flag and learns from it that the members are gone.
CustomerActivityViewModel::~CustomerActivityViewModel() { *alive_ = false; }

QString CustomerActivityViewModel::kindLabel() const {
    for (const auto& k : kActivityKinds)
        if (kind_ == QLatin1String(k.value))
            return tr3(k.en, k.hant, k.hans);
    return {};
}

QVariantList CustomerActivityViewModel::kindOptions() const {
    QVariantList out;
    for (const auto& k : kActivityKinds) {
        // Leaves the appointments area out of the choices while the module is off, in line with
        // the rows, which hide such events.
        if (QLatin1String(k.value) == QLatin1String("appointments") && !appointmentsShown())
            continue;
        out << QVariantMap{{QStringLiteral("value"), QString::fromLatin1(k.value)},
                           {QStringLiteral("label"), tr3(k.en, k.hant, k.hans)}};
    }
    return out;
}

// Builds all rows anew at each read. The index counts the rows shown, not the stored events: if
// the first event is a hidden appointment, the second gets index 0.
QVariantList CustomerActivityViewModel::rows() const {
    QVariantList out;
    const QDate today = services_.now().date();
    std::optional<QDate> previous;
    int index = 0;
    for (const auto& event : items_) {
        // Skipped before the day is remembered; otherwise a hidden event could take the day's
        // header with it.
        if (!appointmentsShown() && event.kind == u"appointment")
            continue;
        const QDate day = event.at.toLocalTime().date();
        const ActivityRow row = activityRow(event);
        // For the first row previous is unset and so differs from every day, which gives that row
        // its header.
        out << QVariantMap{{QStringLiteral("header"), previous == day ? QString() : activityDayLabel(day, today)},
                           {QStringLiteral("first"), !previous.has_value()},
                           {QStringLiteral("icon"), row.icon},
                           {QStringLiteral("money"), row.money},
                           {QStringLiteral("title"), row.title},
                           {QStringLiteral("subtitle"), row.subtitle},
                           {QStringLiteral("time"), dateTimeText(event.at.toLocalTime(), DateTimePattern::Time, activeLanguage())},
                           {QStringLiteral("index"), index}};
        previous = day;
        ++index;
    }
    return out;
}

// Asks the rows, not the stored events, because a page may hold nothing but hidden appointments.
bool CustomerActivityViewModel::empty() const { return !loading_ && !failed_ && rows().isEmpty(); }

void CustomerActivityViewModel::show(std::int64_t customerId) {
    // Has to be set before fetch, which returns at once when there is no customer.
    customerId_ = customerId;
    ++session_;
    kind_ = QStringLiteral("all");
    fetch(true);
}

// Raising the counters makes a page still under way count as outdated when it arrives. Calling
// this on a closed log signals a change but does not emit closed again.
void CustomerActivityViewModel::close() {
    const bool wasOpen = open();
    customerId_.reset();
    ++session_;
    ++generation_;
    items_.clear();
    hasMore_ = loading_ = failed_ = false;
    emit changed();
    if (wasOpen)
        emit closed();
}

void CustomerActivityViewModel::setKind(const QString& kind) {
    kind_ = kind;
    fetch(true);
}

void CustomerActivityViewModel::loadMore() {
    // One page at a time: the offset is the number of events held, so a second request made before
    // the first is answered would bring the same events twice.
    if (!loading_ && hasMore_)
        fetch(false);
}

// Reads the first page on reset, else the one after the events held. The values that identify the
// request are copied before the await, as the members may have moved on by the time it resumes. A
// reset raises the generation, which outdates earlier requests; a further page keeps it.
QCoro::Task<> CustomerActivityViewModel::fetch(bool reset) {
    if (!customerId_)
        co_return;
    const auto alive = alive_;
    const std::int64_t customerId = *customerId_;
    const quint64 session = session_;
    if (reset)
        ++generation_;
    const int generation = generation_;
    // With 30 events held, the next page starts at offset 30.
    const int offset = reset ? 0 : static_cast<int>(items_.size());
    const QString kind = kind_;
    loading_ = true;
    failed_ = false;
    if (reset) {
        items_.clear();
        hasMore_ = false;
    }
    emit changed();
    // The alive flag has to be tested first: the short circuit keeps session_ and generation_ from
    // being read once the object is destroyed.
    const auto current = [&] { return *alive && session == session_ && generation == generation_; };
    try {
        CustomerNotesRepository repository(services_.requireClient());
        CustomerActivityPageDto page = co_await repository.activity(customerId, kind, offset);
        if (!current())
            co_return;
        for (auto& e : page.items)
            items_.push_back(std::move(e));
        hasMore_ = page.hasMore;
        loading_ = false;
        emit changed();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Filing the report needs the member services_, so a destroyed view model ends here. An
        // outdated request on a living one is still reported; only the state is left alone further
        // down.
        if (!*alive)
            co_return;
        std::string text = "unknown";
        std::string type = "unknown";
        try {
            // Rethrown only to get at the text and type; something not derived from std::exception
            // keeps "unknown" for both.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = e.what();
            type = typeid(e).name();
        } catch (...) {
        }
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "CustomerActivityDialog._fetch failed: " + text;
        draft.context = {{"kind", type}, {"customerId", customerId}};
        draft.error = error;
        services_.file(std::move(draft));
        if (!current())
            co_return;
        // hasMore_ stays as it was, so after a failed further page loadMore can ask for the same
        // offset again.
        loading_ = false;
        failed_ = true;
        emit changed();
    }
}

} // namespace glimmerpad::customers
