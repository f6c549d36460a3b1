#include "core/data/domain_bus.h"

namespace glimmerpad::data {

namespace {

QStringList concat(std::initializer_list<QStringList> lists) {
    QStringList out;
    for (const auto& l : lists) {
        out += l;
    }
    return out;
}

// The lists the features declare for their providers.
const QStringList kTicketDomainProviders{
    "activeTicketsProvider",   "inServiceTicketsProvider",   "waitingTicketsProvider",
    "checkoutQueueProvider",   "ticketsByStatusProvider",    "ticketStatusCountsProvider",
    "ticketsFilteredProvider", "cardReversalHoldsProvider",  "unbookedChargesProvider"};
const QStringList kAppointmentDomainProviders{"appointmentsProvider", "checkedInAppointmentsProvider",
                                              "customerAppointmentsProvider"};
const QStringList kBookingRequestsDomainProviders{"pendingBookingRequestsProvider", "closedBookingRequestsProvider",
                                                  "bookingRequestByIdProvider", "pendingCustomerReschedulesProvider"};
const QStringList kStaffDomainProviders{"activeStaffProvider", "allStaffProvider"};
const QStringList kStaffScheduleDomainProviders{"staffWeeklyScheduleProvider", "staffTimeOffProvider",
                                                "staffScheduleBundleProvider", "staffAvailabilityProvider",
                                                "staffAvailabilityAtProvider"};
const QStringList kCatalogueDomainProviders{
    "activeServicesProvider",      "servicesByCategoryProvider", "activeProductsProvider",
    "productsByCategoryProvider",  "allServicesProvider",        "allProductsByCategoryProvider",
    "categoriesProvider",          "allCategoriesProvider",      "categoriesByTypeProvider",
    "serviceAvailabilityProvider", "serviceAddOnLinksProvider",  "pickerServiceCategoriesProvider"};
const QStringList kMembershipDomainProviders{"membershipCustomerListProvider", "customerSpendSummaryProvider",
                                             "customerVisitsProvider", "customerNotesProvider",
                                             "membershipTiersProvider"};
const QStringList kResourcesDomainProviders{"resourcesProvider", "allResourcesProvider", "serviceResourcesProvider",
                                            "serviceResourceMapProvider", "activeTicketResourceIdsProvider"};
const QStringList kReportingDomainProviders{
    "revenueSummaryProvider",      "paymentMethodsProvider",       "staffEarningsProvider",
    "staffEarningsDetailProvider", "salesDetailProvider",          "appointmentStatsProvider",
    "resourceUtilizationProvider", "customerAnalyticsProvider",    "discountSummaryProvider",
    "giftCardSummaryProvider",     "loyaltySummaryProvider",       "voidedTicketsProvider",
    "forfeitedDepositsProvider",   "attendanceReportProvider",     "attendanceDetailProvider",
    "laborCostReportProvider",     "packageLiabilityProvider"};
const QStringList kWaitlistDomainProviders{"waitlistProvider", "offeredWaitlistProvider"};
const QStringList kGiftCardDomainProviders{"giftCardsProvider", "giftCardTransactionsProvider",
                                           "giftCardByIdProvider", "allPromoRulesProvider",
                                           "activePromoRulesProvider"};
const QStringList kSessionDomainProviders{"currentSessionProvider", "sessionHistoryProvider",
                                          "sessionSummaryProvider"};
const QStringList kServicePackageDomainProviders{"servicePackagesProvider", "giftCertificatesProvider"};
const QStringList kCustomerPackageDomainProviders{"customerPackagesProvider", "customerPackageUsageProvider",
                                                  "customerPackageTransactionsProvider"};
const QStringList kOnlineDepositsDomainProviders{"onlineDepositsPageProvider", "onlineDepositsAttentionBadgeProvider"};
const QStringList kVouchersDomainProviders{"vouchersProvider", "soldCertificateDetailProvider"};

} // namespace

const QStringList& domainProviders(DataDomain domain) {
    static const QStringList appointments =
        concat({kAppointmentDomainProviders, {"membershipCustomerListProvider"}, kBookingRequestsDomainProviders});
    static const QStringList packages = concat({kServicePackageDomainProviders, kCustomerPackageDomainProviders});
    switch (domain) {
    case DataDomain::tickets: return kTicketDomainProviders;
    case DataDomain::appointments: return appointments;
    case DataDomain::staff: return kStaffDomainProviders;
    case DataDomain::staffSchedule: return kStaffScheduleDomainProviders;
    case DataDomain::catalogue: return kCatalogueDomainProviders;
    case DataDomain::membership: return kMembershipDomainProviders;
    case DataDomain::resources: return kResourcesDomainProviders;
    case DataDomain::reporting: return kReportingDomainProviders;
    case DataDomain::waitlist: return kWaitlistDomainProviders;
    case DataDomain::giftCards: return kGiftCardDomainProviders;
    case DataDomain::sessions: return kSessionDomainProviders;
    case DataDomain::bookingRequests: return kBookingRequestsDomainProviders;
    case DataDomain::packages: return packages;
    case DataDomain::onlineDeposits: return kOnlineDepositsDomainProviders;
    case DataDomain::vouchers: return kVouchersDomainProviders;
    }
    static const QStringList none;
    return none;
}

DomainBus::DomainBus(QObject* parent) : QObject(parent) {}

void DomainBus::invalidateDomains(const DataDomainSet& domains) {
    const auto pass = [this, &domains] {
        for (DataDomain domain : domains) {
            for (const QString& provider : domainProviders(domain)) {
                emit providerInvalidated(provider);
            }
        }
    };
    if (outsideActionScope_) {
        outsideActionScope_(pass);
    } else {
        pass();
    }
}

void DomainBus::invalidateAllDomains() {
    DataDomainSet all;
    for (DataDomain d : models::kAllDataDomains) {
        all.insert(d);
    }
    invalidateDomains(all);
}

QMetaObject::Connection DomainBus::subscribe(const QString& provider, QObject* context,
                                             std::function<void()> onInvalidated) {
    return connect(this, &DomainBus::providerInvalidated, context,
                   [provider, callback = std::move(onInvalidated)](const QString& name) {
                       if (name == provider) {
                           callback();
                       }
                   });
}

} // namespace glimmerpad::data
