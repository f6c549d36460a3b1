/*
 * Turns the string keys of the report families into typed repository calls. The constructor gives
 * each family a fetch function; when the family calls it with a key, a coroutine parses the key,
 * asks the getter for the current repository and awaits one method on it. Parsing comes before the
 * getter, so a malformed key ends in MalformedReportKey without touching the repository. The
 * families share the getter, the bus and the domain set but hold their own values, so the
 * whole-store operations name each family in turn.
 */
#include "features/reporting/data/report_store.h"

#include <QDate>
#include <QStringList>

namespace glimmerpad::reporting {

namespace {

using Repository = std::function<std::shared_ptr<ReportRepository>()>;

// Both ends stay text, as they are passed on. Each was checked as a date by itself; the two are
// not compared with each other.
struct RangeKey {
    QString from;
    QString to;
};
// The id is positive once staffKey has returned, so the default 0 cannot be mistaken for a parsed
// one.
struct StaffKey {
    std::int64_t staffId = 0;
    QString from;
    QString to;
};

// Both tests count: "2024-5-1" fails on its eight characters, "2024-02-30" has ten but is no
// calendar day.
bool isDate(const QString& text) {
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

RangeKey rangeKey(const QString& key) {
    const QStringList parts = key.split(QLatin1Char('|'));
    // The count is tested before the parts are indexed. Empty parts are kept by split, so
    // "2024-05-01|" gives two parts and fails on the second.
    if (parts.size() != 2 || !isDate(parts[0]) || !isDate(parts[1]))
        throw MalformedReportKey("a report range key is from|to: " + key.toStdString());
    return {parts[0], parts[1]};
}

StaffKey staffKey(const QString& key) {
    const QStringList parts = key.split(QLatin1Char('|'));
    bool ok = false;
    // With a wrong number of parts nothing is converted and ok stays false, so the next test stops
    // before it indexes parts[1]. Text that is not a number, or overflows, also leaves ok false;
    // "0" converts but fails the id test.
    const qlonglong id = parts.size() == 3 ? parts[0].toLongLong(&ok) : 0;
    if (!ok || id <= 0 || !isDate(parts[1]) || !isDate(parts[2]))
        throw MalformedReportKey("a staff report key is staffId|from|to: " + key.toStdString());
    return {id, parts[1], parts[2]};
}

// The reads run as coroutines of their own over copies, so a key that does not parse fails the read
// (not its caller) and sends nothing.
template <class T, class Op> QCoro::Task<T> readRange(Repository repository, Op op, QString key) {
    const RangeKey k = rangeKey(key);
    // The getter is called once per read, and the local pointer keeps that repository alive in the
    // coroutine frame until the reply is in, even if the getter hands out another one meanwhile.
    const std::shared_ptr<ReportRepository> repo = repository();
    // The method comes in as a pointer to member, which lets one template serve all the range
    // reports.
    co_return co_await ((*repo).*op)(k.from, k.to);
}
template <class T, class Op> QCoro::Task<T> readStaff(Repository repository, Op op, QString key) {
    const StaffKey k = staffKey(key);
    const std::shared_ptr<ReportRepository> repo = repository();
    co_return co_await ((*repo).*op)(k.staffId, k.from, k.to);
}
QCoro::Task<reports::PackageLiabilitySummary> readLiability(Repository repository, QString key) {
    // This report has no range to parse, yet a fetch is always handed a key, so the key is
    // compared with the fixed one.
    if (key != kLiabilityKey)
        throw MalformedReportKey("the package liability has one key");
    const std::shared_ptr<ReportRepository> repo = repository();
    co_return co_await repo->packageLiability();
}

// T has to be named at the call, since only Op can be deduced. The lambda is not itself a
// coroutine: it passes copies to readRange, so a suspended read does not depend on the lambda's
// captures.
template <class T, class Op> typename ReportFamily<T>::Fetch byRange(Repository repository, Op op) {
    return
        [repository = std::move(repository), op](QString key) { return readRange<T>(repository, op, std::move(key)); };
}
// Same as byRange, for methods that take a staff id before the two dates.
template <class T, class Op> typename ReportFamily<T>::Fetch byStaff(Repository repository, Op op) {
    return
        [repository = std::move(repository), op](QString key) { return readStaff<T>(repository, op, std::move(key)); };
}

const data::DataDomainSet kReporting{models::DataDomain::reporting};

} // namespace

// The getter is copied into each fetch and never moved, because the initializers after it still
// need it. The type named in byRange or byStaff must fit what the repository method returns, or
// the build fails. packageLiability_ has its own lambda because its key is not a range.
ReportStore::ReportStore(Repository repository, data::DomainBus* bus)
    : repository_(repository),
      revenueSummary_(QStringLiteral("revenueSummary"),
                      byRange<reports::RevenueSummary>(repository, &ReportRepository::revenueSummary), bus, kReporting),
      paymentMethods_(QStringLiteral("paymentMethods"),
                      byRange<std::vector<reports::PaymentMethodRow>>(repository, &ReportRepository::paymentMethods),
                      bus, kReporting),
      staffEarnings_(QStringLiteral("staffEarnings"),
                     byRange<std::vector<reports::StaffEarningsRow>>(repository, &ReportRepository::staffEarnings), bus,
                     kReporting),
      staffEarningsDetail_(QStringLiteral("staffEarningsDetail"),
                           byStaff<reports::StaffEarningsDetail>(repository, &ReportRepository::staffEarningsDetail),
                           bus, kReporting),
      salesDetail_(QStringLiteral("salesDetail"),
                   byRange<reports::SalesDetail>(repository, &ReportRepository::salesDetail), bus, kReporting),
      appointmentStats_(QStringLiteral("appointmentStats"),
                        byRange<reports::AppointmentStats>(repository, &ReportRepository::appointmentStats), bus,
                        kReporting),
      resourceUtilization_(
          QStringLiteral("resourceUtilization"),
          byRange<std::vector<reports::ResourceUtilizationRow>>(repository, &ReportRepository::resourceUtilization),
          bus, kReporting),
      customerAnalytics_(QStringLiteral("customerAnalytics"),
                         byRange<reports::CustomerAnalytics>(repository, &ReportRepository::customerAnalytics), bus,
                         kReporting),
      discountSummary_(QStringLiteral("discountSummary"),
                       byRange<reports::DiscountSummary>(repository, &ReportRepository::discountSummary), bus,
                       kReporting),
      giftCardSummary_(QStringLiteral("giftCardSummary"),
                       byRange<reports::GiftCardSummary>(repository, &ReportRepository::giftCardSummary), bus,
                       kReporting),
      loyaltySummary_(QStringLiteral("loyaltySummary"),
                      byRange<reports::LoyaltySummary>(repository, &ReportRepository::loyaltySummary), bus, kReporting),
      voidedTickets_(QStringLiteral("voidedTickets"),
                     byRange<reports::VoidedTicketsSummary>(repository, &ReportRepository::voidedTickets), bus,
                     kReporting),
      forfeitedDeposits_(
          QStringLiteral("forfeitedDeposits"),
          byRange<std::vector<reports::ForfeitedDepositRow>>(repository, &ReportRepository::forfeitedDeposits), bus,
          kReporting),
      attendance_(QStringLiteral("attendanceReport"),
                  byRange<std::vector<reports::AttendanceRow>>(repository, &ReportRepository::attendance), bus,
                  kReporting),
      attendanceDetail_(QStringLiteral("attendanceDetail"),
                        byStaff<std::vector<reports::AttendanceEntry>>(repository, &ReportRepository::attendanceDetail),
                        bus, kReporting),
      laborCost_(QStringLiteral("laborCostReport"),
                 byRange<std::vector<reports::LaborCostRow>>(repository, &ReportRepository::laborCost), bus,
                 kReporting),
      packageLiability_(
          QStringLiteral("packageLiability"),
          [repository](QString key) { return readLiability(repository, std::move(key)); }, bus, kReporting) {}

// Families of different T are unrelated types, so no loop can run over them. A family added to the
// class must be added here and to both sums below, or a refresh would leave it out.
void ReportStore::reloadAll() {
    revenueSummary_.reloadAll();
    paymentMethods_.reloadAll();
    staffEarnings_.reloadAll();
    staffEarningsDetail_.reloadAll();
    salesDetail_.reloadAll();
    appointmentStats_.reloadAll();
    resourceUtilization_.reloadAll();
    customerAnalytics_.reloadAll();
    discountSummary_.reloadAll();
    giftCardSummary_.reloadAll();
    loyaltySummary_.reloadAll();
    voidedTickets_.reloadAll();
    forfeitedDeposits_.reloadAll();
    attendance_.reloadAll();
    attendanceDetail_.reloadAll();
    laborCost_.reloadAll();
    packageLiability_.reloadAll();
}

// Counted per family: one range held in two families adds 2.
std::size_t ReportStore::liveKeys() const {
    return revenueSummary_.liveKeys() + paymentMethods_.liveKeys() + staffEarnings_.liveKeys() +
           staffEarningsDetail_.liveKeys() + salesDetail_.liveKeys() + appointmentStats_.liveKeys() +
           resourceUtilization_.liveKeys() + customerAnalytics_.liveKeys() + discountSummary_.liveKeys() +
           giftCardSummary_.liveKeys() + loyaltySummary_.liveKeys() + voidedTickets_.liveKeys() +
           forfeitedDeposits_.liveKeys() + attendance_.liveKeys() + attendanceDetail_.liveKeys() +
           laborCost_.liveKeys() + packageLiability_.liveKeys();
}

// Each family counts its own reads; this is only their sum.
int ReportStore::reads() const {
    return revenueSummary_.reads() + paymentMethods_.reads() + staffEarnings_.reads() + staffEarningsDetail_.reads() +
           salesDetail_.reads() + appointmentStats_.reads() + resourceUtilization_.reads() +
           customerAnalytics_.reads() + discountSummary_.reads() + giftCardSummary_.reads() + loyaltySummary_.reads() +
           voidedTickets_.reads() + forfeitedDeposits_.reads() + attendance_.reads() + attendanceDetail_.reads() +
           laborCost_.reads() + packageLiability_.reads();
}

} // namespace glimmerpad::reporting
