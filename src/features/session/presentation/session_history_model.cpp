/*
 * Turns fetched cash sessions into display rows and keeps them current for a list. One query reads
 * the history through the repository; a change of the query or of the language rebuilds the cached
 * rows and signals it. The rows keep the order of the fetched sessions, and opening a row relies
 * on that to turn its index back into a session id for the callback given at construction.
 */
#include "features/session/presentation/session_history_model.h"

#include "features/reporting/presentation/report_figures.h"
#include "features/session/data/session_repository.h"
#include "shared/l10n/app_localizations.h"

#include <QDate>
#include <QLocale>
#include <QVariantMap>

namespace glimmerpad::session {

namespace {

// "2024-03-09" becomes "03/09/2024"; text that does not parse as yyyy-MM-dd comes back unchanged.
QString sessionUsDate(const QString& businessDate) {
    const QDate date = QDate::fromString(businessDate, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : businessDate;
}

QString sessionClock(const QDateTime& at) { return at.toLocalTime().toString(QStringLiteral("HH:mm")); }

} // namespace

QVariantList sessionHistoryRows(const std::vector<SessionDto>& sessions) {
    QVariantList out;
    for (const SessionDto& s : sessions) {
        const bool open = s.isOpen();
        // A closed session reads "09:00 – 17:30", one without a closing time "09:00 –".
        const QString span = s.closedAt ? sessionClock(s.openedAt) + QStringLiteral(" – ") + sessionClock(*s.closedAt)
                                        : sessionClock(s.openedAt) + QStringLiteral(" –");
        // Presence decides, not size: a net figure of zero still wins over the gross one.
        const Money sales = s.netSales ? *s.netSales : s.grossSales ? *s.grossSales : Money();
        out.push_back(QVariantMap{
            {QStringLiteral("sessionId"), qint64(s.id)},
            {QStringLiteral("date"), sessionUsDate(s.businessDate)},
            {QStringLiteral("span"), span},
            {QStringLiteral("closedBy"), s.closedByName ? tr3("Closed by ", "結班：", "结班：") + *s.closedByName : QString()},
            {QStringLiteral("amount"), reporting::formatReportMoney(sales.dollars())},
            {QStringLiteral("open"), open},
            {QStringLiteral("status"), open ? tr3("Open", "營業中", "营业中") : tr3("Closed", "已結班", "已结班")},
        });
    }
    return out;
}

SessionHistoryModel::SessionHistoryModel(ScreenServices screen, std::function<void(const QString&, const QVariant&)> open,
                                         QObject* parent)
    : QObject(parent), screen_(std::move(screen)), open_(std::move(open)),
      query_(new QueryOf<std::vector<SessionDto>>(QStringLiteral("sessionHistory"), this)) {
    const ScreenServices services = screen_;
    query_->setFetch([services]() {
        // The services go in as a parameter because a coroutine copies its parameters into its own
        // frame, while captures die with the closure.
        return [](ScreenServices services) -> QCoro::Task<std::vector<SessionDto>> {
            co_return co_await SessionRepository(services.requireClient()).fetchHistory();
        }(services);
    });
    query_->watch(screen_, {data::DataDomain::sessions});
    // The rows are made once per read (and per language), not on every look at them.
    const auto remake = [this] {
        rows_ = query_->value() ? sessionHistoryRows(*query_->value()) : QVariantList{};
        emit changed();
    };
    connect(query_, &Query::changed, this, remake);
    // The translated texts are stored inside the rows, so a new language needs a rebuild and not
    // just a signal.
    screen_.onLanguageChange(this, remake);
    // Comes last, so the first result finds the rebuild already connected.
    query_->reload();
}

QString SessionHistoryModel::state() const {
    if (query_->failed())
        return QStringLiteral("failed");
    if (query_->value())
        return QStringLiteral("ready");
    return QStringLiteral("loading");
}

QVariantList SessionHistoryModel::rows() const { return rows_; }

void SessionHistoryModel::retry() { query_->reload(); }

void SessionHistoryModel::openSession(int index) {
    // The index is checked against the query's list, which has one entry per row: with 3 sessions
    // 0 to 2 pass, while -1 and 3 do nothing.
    const auto& sessions = query_->value();
    if (!sessions || index < 0 || index >= int(sessions->size()) || !open_)
        return;
    open_(QStringLiteral("/session"), QVariantMap{{QStringLiteral("sessionId"), qint64((*sessions)[std::size_t(index)].id)},
                                                  {QStringLiteral("mode"), QStringLiteral("view")}});
}

} // namespace glimmerpad::session
