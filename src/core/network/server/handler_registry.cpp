/*
 * Assembles the server's routes: registerHandlers derives the shared services from ServerDeps,
 * mounts the handlers area by area and returns pointers to some of them. Small lambdas lend one
 * area's functions to another, such as deposit checks to the appointments, tips, checkout and
 * voids. The database, the action tokens and the optional cloud parts decide which groups are
 * mounted. Order matters where a later handler uses an earlier object: the session service comes
 * first, the checkout before the e-gift routes, and the online deposits before the voids. The
 * lambdas run after this function has returned, so what they point to must live on elsewhere.
 */
#include "core/network/server/handler_registry.h"

#include "core/admin/admin_handler.h"
#include "core/admin/obs_handler.h"
#include "core/appointments/appointment_routes.h"
#include "core/appointments/resource_handler.h"
#include "core/appointments/service_availability_handler.h"
#include "core/appointments/waitlist_handler.h"
#include "core/bells/notifications_handler.h"
#include "core/booking/pending_reschedule.h"
#include "core/catalogue/product_handler.h"
#include "core/catalogue/reference_type_handlers.h"
#include "core/catalogue/service_add_on_handler.h"
#include "core/catalogue/service_handler.h"
#include "core/checkout/checkout_approval_handler.h"
#include "core/checkout/checkout_quote_handler.h"
#include "core/checkout/checkout_transaction.h"
#include "core/checkout/tip_routes.h"
#include "core/cloud_bridges/cloud_bridge_handlers.h"
#include "core/cloud_link/cloud_link_routes.h"
#include "core/customers/coupon_handler.h"
#include "core/customers/customer_activity_handler.h"
#include "core/customers/customer_handler.h"
#include "core/customers/customer_notes_handler.h"
#include "core/customers/loyalty_handler.h"
#include "core/customers/membership_handler.h"
#include "core/deposits/deposit_action_rules.h"
#include "core/deposits/deposit_refund_proofs.h"
#include "core/deposits/online_deposits_handler.h"
#include "core/egift/egift_handler.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/lan/roster_store.h"
#include "core/network/server/pin_attempt_limiter.h"
#include "core/network/server/request_values.h"
#include "core/online_booking/booking_outbox_pull_handler.h"
#include "core/online_booking/customer_reschedule_handler.h"
#include "core/online_booking/booking_requests_handler.h"
#include "core/online_booking/deposit_refund_intents.h"
#include "core/packages/package_definition_routes.h"
#include "core/packages/service_package_handler.h"
#include "core/reports/report_handler.h"
#include "core/reversals/card_reversal_hold_routes.h"
#include "core/reversals/card_reversal_holds.h"
#include "core/reversals/card_transaction_routes.h"
#include "core/reversals/ticket_exchange_routes.h"
#include "core/reversals/ticket_reversal_routes.h"
#include "core/reversals/ticket_void_routes.h"
#include "core/reversals/unbooked_charge_routes.h"
#include "core/sales/sale_session.h"
#include "core/sales/ticket_json.h"
#include "core/settings/settings_handlers.h"
#include "core/stored_value/gift_card_routes.h"
#include "core/stored_value/promo_rule_routes.h"
#include "core/staff/role_handler.h"
#include "core/staff/staff_handler.h"
#include "core/staff/staff_schedule_handler.h"
#include "core/staff/time_clock_handler.h"
#include "core/staff/time_off_type_handler.h"
#include "core/stored_value/voucher_figures.h"
#include "core/stored_value/voucher_issue.h"
#include "core/stored_value/voucher_redeem.h"
#include "core/stored_value/voucher_routes.h"
#include "core/tickets/ticket_editing.h"
#include "core/tickets/ticket_handler.h"
#include "core/till/session_handler.h"
#include "core/till/session_service.h"

#include <stdexcept>

namespace glimmerpad::network {

namespace {

// Whether the device is a secondary of the store's roster (not its primary): only those may hand in
// events on another's behalf.
std::function<bool(const std::string&)> rosterSecondary(RosterStore* roster) {
    // The roster is loaded at each call, so a change to it counts from the next question on. Only
    // the pointer is captured, so the roster must outlive the returned function; a null one makes
    // each answer false.
    return [roster](const std::string& deviceId) {
        const auto loaded = roster ? roster->load() : std::nullopt;
        // The primary is ruled out before the list is searched, so it gets false even if it is
        // also listed among the devices. A roster without a primary goes straight on to the list,
        // and an id that is not there gets false.
        if (!loaded || (loaded->primary && loaded->primary->deviceId == deviceId))
            return false;
        for (const auto& device : loaded->devices)
            if (device.deviceId == deviceId)
                return true;
        return false;
    };
}

// The catalogue, settings and reference routes (services, products, categories, add-ons, payment
// types, reasons, store and app settings, holidays, bells, the booking slug, administration), then
// the cloud bridges and the event intake when the dependencies provide them.
void mountCatalogueAndSettings(Router& router, const ServerDeps& deps) {
    const RouteDeps routes = deps.routes();
    router.mount<ServiceHandler>(routes);
    router.mount<ProductHandler>(routes);
    router.mount<CategoryHandler>(routes);
    router.mount<ServiceAddOnHandler>(routes);
    router.mount<PaymentTypeHandler>(routes);
    // One handler class is mounted twice; the kind passed here is what tells the cancel reasons
    // from the void reasons.
    router.mount<ReasonTypeHandler>(routes, ReasonTypeHandler::Kind::cancel);
    router.mount<ReasonTypeHandler>(routes, ReasonTypeHandler::Kind::voidTicket);
    router.mount<StoreSettingsHandler>(routes);
    router.mount<SettingsHandler>(routes);
    router.mount<HolidayHandler>(routes);
    router.mount<NotificationsHandler>(routes);
    router.mount<CloudConfigHandler>(routes);
    router.mount<CloudLinkHandler>(routes);
    // Mounted whether or not seedDemoData holds a function, so the handler has to cope with an
    // empty one.
    router.mount<AdminHandler>(routes, deps.seedDemoData);
    if (deps.cloudBridges) {
        router.mount<StoreMediaHandler>(routes, *deps.cloudBridges);
        router.mount<MenuScanHandler>(routes, *deps.cloudBridges);
        router.mount<CloudReportsHandler>(routes, *deps.cloudBridges);
    }
    // The handler gets the roster question as a function, so it needs neither the roster store nor
    // its rules.
    if (deps.obsIntake)
        router.mount<ObsHandler>(routes, *deps.obsIntake, rosterSecondary(deps.roster));
}

// The cloud refund a committed void decided, in the void's terms.
QCoro::Task<VoidDepositRefundOutcome> voidRefundOutcome(deposits::OnlineDepositsHandler& handler, std::string bookingId,
                                                        std::int64_t cents) {
    // The handler is held by reference across this wait, so it must outlive the refund. bookingId
    // was taken by value and lives in the coroutine's own frame, so the caller's string may be
    // gone by then.
    const deposits::DepositVoidRefund refund = co_await handler.refundForVoid(std::move(bookingId), cents);
    VoidDepositRefundOutcome outcome;
    outcome.state = refund.state;
    outcome.code = refund.code;
    co_return outcome;
}

} // namespace

HandlerSet registerHandlers(Router& router, const ServerDeps& deps) {
    // LanHandler is mounted from these two without a condition at the very end. Testing them first
    // means that a missing one throws before any route has been mounted.
    if (!deps.lanAuth || !deps.roster)
        throw std::logic_error("a server needs its LAN service and roster");
    // A copy, since deps is const. A caller that sets mutationEpoch keeps its own sources;
    // otherwise the database's set replaces the whole struct, not just the field that is absent.
    HealthSources health = deps.health;
    if (deps.database && !health.mutationEpoch)
        health = databaseHealthSources(*deps.database);
    const RouteDeps routes = deps.routes();

    // The figures of the stored-value services the reports, the Z report and the session close read.
    reports::OutsideFigures outside;
    outside.certificates = &stored_value::storedCertificateFigures();
    outside.unbookedCards = &reports::storeUnbookedCardFigures();
    outside.egift = &reports::storeEgiftFigures();
    // Every money write books into the business session the one session service gives it.
    till::SessionService* sessions =
        deps.database ? &router.keep(std::make_shared<till::SessionService>(*deps.database, outside)) : nullptr;
    // Asks the service when it is called, not when the routes are mounted, so it follows sessions
    // as they open and close. With no session service it answers no instead of dereferencing null.
    const auto canWriteSession = [sessions] { return sessions && sessions->canWriteTo(); };
    // The one certificate service of the ticket edits, the checkout and the reversals.
    const auto vouchers = stored_value::storedVoucherService();
    // The checkout, the tips, the ticket edits, the reversals and the voids are all given this one
    // source, so they agree on which session a write belongs to.
    const auto sessionSource = sessions ? sessionSourceOf(*sessions) : SessionSource(currentOpenSession);

    HandlerSet set;
    // Mounted even when there is no database. health is moved from here, so nothing below may read
    // it.
    set.health = &router.mount<HealthHandler>(std::move(health), deps.deviceId);
    if (deps.database && deps.actionTokens) {
        // A check-in stamps its ticket with the session open now and never opens one.
        AppointmentServices appointments;
        // sessions needs no null test: this block requires a database, and that is the condition
        // under which the service was created. With no open session the result is empty, and the
        // caller has to accept a ticket without one.
        appointments.openSession = [sessions](db::AppDatabase&, const QDateTime&) -> std::optional<std::int64_t> {
            const auto open = sessions->currentOpenSession();
            return open ? std::optional<std::int64_t>(open->id) : std::nullopt;
        };
        // Customers' online reschedule requests: shown with each appointment, waited on by time changes,
        // closed with the appointment.
        appointments.rescheduleRequestsOf = [](db::AppDatabase& db, const std::vector<db::Appointment>& rows) {
            // Carries each last and pending request over into the pair type that the appointment
            // routes use, keyed by the same id. An appointment for which the lookup found nothing
            // gets no entry, so a reader must search the map and not count on a key for each row.
            std::map<std::int64_t, RescheduleRequestPair> out;
            for (auto& [id, found] : booking::rescheduleRequestsOf(db, rows))
                out[id] = RescheduleRequestPair{std::move(found.last), std::move(found.pending)};
            return out;
        };
        // Only the existence of a pending request is passed on; what it asks for is dropped here.
        appointments.reschedulePending = [](db::AppDatabase& db, std::int64_t appointmentId) {
            return booking::pendingRescheduleFor(db, appointmentId).has_value();
        };
        // The hook's time argument stays unnamed because the booking function takes none.
        appointments.closePendingRescheduleOnStatus = [](db::AppDatabase& db, const std::vector<std::int64_t>& ids,
                                                         const std::string& status, const QDateTime&) {
            booking::closePendingRescheduleOnStatus(db, ids, status);
        };
        // A deposit refund recorded before the cloud answers (the booking's intent, or a ticket's proof
        // from an older release) holds back another refund of the booking.
        appointments.depositRefundsUnderWay = [](db::AppDatabase& db, const std::vector<std::int64_t>& ids) {
            return deposits::depositRefundsUnderWay(db, ids);
        };
        // A cancelled or missed visit offers each freed slot to the waiting customer it suits best.
        appointments.findWaitlistMatches = [clock = routes.clock, logger = routes.obsLogger](
                                               db::AppDatabase& db, const QDateTime& slotStart, std::int64_t serviceId,
                                               std::int64_t staffId) {
            return findWaitlistMatches(db, slotStart, serviceId, staffId, instantOf(clock), logger);
        };
        set.appointments = &mountAppointmentRoutes(router, routes, std::move(appointments));
        router.mount<ResourceHandler>(routes);
        router.mount<ServiceAvailabilityHandler>(routes);
        router.mount<WaitlistHandler>(routes);
    }
    // Loyalty and tickets ask for the database alone, so unlike the groups around them they are
    // also mounted on a server without action tokens.
    if (deps.database)
        set.loyalty = &router.mount<LoyaltyHandler>(routes);
    if (deps.database)
        set.tickets = &router.mount<TicketHandler>(routes);
    if (deps.database && deps.actionTokens) {
        PinAttemptLimiter* pins = deps.pinAttempts;
        // A limiter handed in is used as it is, which lets its counts outlive this router;
        // ApiServerHost passes its own member. Otherwise one is made here and given to the router
        // to keep, since the handlers below take it by reference. The staff and time clock routes
        // get the same object, so they share its state.
        if (!pins)
            pins = &router.keep(std::make_shared<PinAttemptLimiter>(deps.clock ? deps.clock : systemClock()));
        set.staff = &router.mount<StaffHandler>(routes, *pins, deps.ownerCloudCheck);
        set.roles = &router.mount<RoleHandler>(routes);
        set.staffSchedules = &router.mount<StaffScheduleHandler>(routes);
        set.timeOffTypes = &router.mount<TimeOffTypeHandler>(routes);
        set.timeClock = &router.mount<TimeClockHandler>(routes, *pins);
    }
    if (deps.database && deps.actionTokens) {
        router.mount<CustomerHandler>(routes);
        router.mount<MembershipHandler>(routes);
        router.mount<CustomerNotesHandler>(routes);
        router.mount<CustomerActivityHandler>(routes);
        router.mount<CouponHandler>(routes);
        router.mount<PackageDefinitionHandler>(routes);
        router.mount<ServicePackageHandler>(routes, sessionSource);
        router.mount<CheckoutApprovalHandler>(routes);
        // One test for the tips, the quote and the checkout, so that a refund under way is judged
        // alike in all three. It captures nothing and can be copied freely.
        const auto refundUnderWay = [](db::AppDatabase& db, std::int64_t appointmentId) {
            return deposits::depositRefundUnderWay(db, appointmentId);
        };
        TipRouteServices tips;
        tips.depositRefundUnderWay = refundUnderWay;
        // The tip routes give the time as milliseconds since 1970 in UTC, while the session source
        // takes a QDateTime. A value of 3600000 is one hour past that start, expressed in local
        // time: 02:00 on 1 January 1970 where the zone was one hour ahead of UTC.
        tips.openSession = [sessionSource](db::AppDatabase& db, std::int64_t nowMs) {
            return sessionSource(db, QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime));
        };
        router.mount<TipRoutes>(routes, std::move(tips));
        // The e-gift lookups, which the tender preview reads the looked-up balance of.
        std::shared_ptr<egift::EgiftLookupCache> egiftLookups;
        CheckoutQuoteHandler::EgiftLookupBalance egiftBalance;
        // Both the service and the cloud client are needed. With either missing, egiftBalance
        // stays an empty function and the quote handler has no balance to look up, so it must test
        // it before a call.
        if (deps.egiftService && deps.egiftCloud) {
            egiftLookups = std::make_shared<egift::EgiftLookupCache>(deps.clock ? deps.clock : systemClock());
            router.keep(egiftLookups);
            // A raw pointer is enough, as the router was given a share of the cache just above and
            // keeps it alive.
            egiftBalance = [cache = egiftLookups.get()](const std::string& lookupId) -> std::optional<std::int64_t> {
                const auto found = cache->get(lookupId);
                // An unknown lookup and a card that is not active give the same empty answer, so
                // the preview cannot tell them apart. An active card with 2500 available cents
                // gives 2500.
                if (!found || found->cardStatus != "active")
                    return std::nullopt;
                return found->availableCents;
            };
        }
        router.mount<CheckoutQuoteHandler>(routes, stored_value::addCertificateQuoteIssues, vouchers, egiftBalance,
                                           refundUnderWay);
        CheckoutTransactionRoute& checkout =
            router.mount<CheckoutTransactionRoute>(routes, vouchers, sessionSource, refundUnderWay);
        if (deps.egiftService && deps.egiftCloud) {
            egift::EgiftHandlerDeps egiftDeps;
            egiftDeps.database = deps.database;
            // The same cache the tender preview reads through egiftBalance, so both sides work
            // from one set of lookups. A second cache here would leave the preview without the
            // balances looked up through these routes.
            egiftDeps.cache = egiftLookups;
            egiftDeps.tokens = deps.actionTokens;
            egiftDeps.service = deps.egiftService;
            egiftDeps.cloud = deps.egiftCloud;
            egiftDeps.session = sessionSource;
            // checkout is itself a reference to the mounted handler, so the capture refers to that
            // object and not to a local. The closure therefore stays valid after this function
            // returns, for as long as the router keeps the handler.
            egiftDeps.checkoutPreflight = [&checkout](const HttpRequest& request, std::int64_t ticketId,
                                                      const nlohmann::json& body) {
                return checkout.checkoutPreflight(request, ticketId, body);
            };
            // Turns a hold that is found into an exception carrying it, with the present time in
            // UTC beside it. Returning without a throw means the ticket has no hold, so the caller
            // must not look for a result.
            egiftDeps.requireNoCardReversalHold = [](db::AppDatabase& db, std::int64_t ticketId) {
                if (auto hold = CardReversalHolds::read(db, ticketId))
                    throw CardReversalInProgressException(*hold, QDateTime::currentDateTimeUtc());
            };
            egiftDeps.clock = deps.clock ? deps.clock : systemClock();
            router.mount<egift::EgiftHandler>(std::move(egiftDeps));
        }
    }
    if (deps.database && deps.actionTokens) {
        mountCatalogueAndSettings(router, deps);
        // The pointer is copied out because deps is a reference that need not outlive this call,
        // while the ticket lambda below runs at each request that asks for it.
        db::AppDatabase* store = deps.database;
        // The online deposit routes, and the cloud refund a void of a deposit's ticket asks for.
        deposits::OnlineDepositsHandler* onlineDeposits = nullptr;
        if (deps.bookingDeposits) {
            deposits::OnlineDepositsGatewayDeps gateway;
            gateway.database = deps.database;
            gateway.client = deps.bookingDeposits;
            gateway.tokens = deps.actionTokens;
            gateway.deviceId = deps.deviceId;
            gateway.logger = deps.obsLogger;
            gateway.clock = deps.clock ? deps.clock : systemClock();
            // Without the bridges these three fields keep their defaults, and the deposit routes
            // are mounted all the same.
            if (deps.cloudBridges) {
                gateway.endpoint = deps.cloudBridges->endpoint;
                gateway.storeId = deps.cloudBridges->storeId;
                gateway.deviceToken = deps.cloudBridges->deviceToken;
            }
            // Remembered for the void routes, which are set up further down and test this pointer
            // there. Mounting the deposits after them would leave it null and the voids without a
            // cloud refund.
            onlineDeposits = &router.mount<deposits::OnlineDepositsHandler>(std::move(gateway));
        }
        TicketEditServices edits;
        edits.ensureOpenSession = sessionSource;
        edits.vouchers = vouchers;
        // A merge across appointments keeps each deposit with the lines it may be credited against.
        edits.hasCreditableDeposit = [](db::AppDatabase& db, std::int64_t appointmentId) {
            return deposits::appointmentHasCreditableDeposit(db, appointmentId);
        };
        router.mount<TicketEditRoutes>(routes, std::move(edits),
                                       [store](std::int64_t ticketId) { return ticketJsonById(*store, ticketId); });
        TicketReversalServices reversals;
        reversals.ensureOpenSession = sessionSource;
        // Both hooks are set or neither is, so a server without the e-gift service leaves them
        // empty. The first queues the return through the database the caller passes in; the second
        // only prompts the ledger to drain soon and does not take part in that write.
        if (egift::EgiftService* ledger = deps.egiftService) {
            reversals.egiftReturn = [](db::AppDatabase& db, std::int64_t cents, std::int64_t deductionId,
                                       const db::DateTime& time, const std::string& reason,
                                       std::optional<std::int64_t> refundId, const std::string& source) {
                egift::queueEgiftReturnForTicket(db, cents, deductionId, time, reason, refundId, source);
            };
            reversals.egiftDrain = [ledger] { ledger->drainSoon(); };
        }
        reversals.vouchers = vouchers;
        // The exchange gets a copy and the next line moves the original away, so these two lines
        // cannot change places: the exchange routes would be handed services that had already been
        // emptied.
        router.mount<TicketExchangeRoutes>(routes, reversals);
        router.mount<TicketReversalRoutes>(routes, std::move(reversals));
        TicketVoidServices voids;
        voids.ensureOpenSession = sessionSource;
        if (egift::EgiftService* ledger = deps.egiftService) {
            voids.queueEgiftReturn = [](db::AppDatabase& db, std::int64_t cents, std::int64_t deductionId,
                                        const QDateTime& now, const std::string& reason,
                                        std::optional<std::int64_t> refundId, const std::string& source) {
                // The void hands over a QDateTime where the queue takes a db::DateTime, so it is
                // converted here. The reversal hook above receives the database type already and
                // passes it straight on.
                egift::queueEgiftReturnForTicket(db, cents, deductionId, db::DateTime::fromQDateTime(now), reason,
                                                 refundId, source);
            };
            voids.egiftDrain = [ledger] { ledger->drainSoon(); };
        }
        voids.restoreVoucherLine = [vouchers](db::AppDatabase& db, std::optional<std::int64_t> actor,
                                              const QDateTime& now, std::int64_t sessionId, std::int64_t ticketId,
                                              std::int64_t lineId) {
            vouchers->restoreRedeemedLine(db, actor, now, sessionId, ticketId, lineId);
        };
        // Left empty without the online deposits, so a void must test the hook before it asks for
        // a refund. The pointer is captured by value, since the local variable is gone by the time
        // a void runs, while the handler it points to stays with the router.
        if (onlineDeposits)
            voids.depositRefund = [onlineDeposits](std::string bookingId, std::int64_t cents) {
                return voidRefundOutcome(*onlineDeposits, std::move(bookingId), cents);
            };
        voids.depositRefundUnderWay = [](db::AppDatabase& db, std::int64_t appointmentId) {
            return deposits::depositRefundUnderWay(db, appointmentId);
        };
        router.mount<TicketVoidRoutes>(routes, std::move(voids));
        // Binds the session check into the refusal test, so the hold handler passes only the
        // voucher and the amount. The amount is optional, and its absence is handed on for the
        // stored-value function to judge.
        router.mount<CardReversalHoldHandler>(
            routes, [canWriteSession](db::AppDatabase& db, std::int64_t voucherId, std::optional<Money> amount) {
                return stored_value::certificateRefundHoldRefusal(db, canWriteSession, voucherId, amount);
            });
        CardJournalServices journal;
        journal.depositRefundsUnderWay = [](db::AppDatabase& db, const std::vector<std::int64_t>& ids) {
            return deposits::depositRefundsUnderWay(db, ids);
        };
        router.mount<CardTransactionHandler>(routes, std::move(journal));
        router.mount<stored_value::VoucherHandler>(routes, sessionSource, canWriteSession);
        router.mount<UnbookedCardChargeHandler>(routes);
        router.mount<GiftCardHandler>(routes, sessionSource, canWriteSession);
        router.mount<GiftCardPromoRuleHandler>(routes);
        // Dereferencing sessions relies on this block requiring a database, as the service exists
        // exactly then. The session and report handlers get the same outside figures as the
        // service itself, so a session close and a report count certificates, unbooked cards and
        // e-gifts from the same sources.
        router.mount<SessionHandler>(routes, *sessions, outside);
        router.mount<ReportHandler>(routes, outside);
    }
    if (deps.database && deps.actionTokens)
        router.mount<online_booking::BookingRequestsHandler>(routes, deps.onRejectBooking);
    if (deps.database && deps.actionTokens)
        router.mount<online_booking::CustomerRescheduleHandler>(
            routes, online_booking::CustomerRequestHooks{deps.onCustomerRequestAnswered, deps.refreshCustomerRequests});
    // Outside the database and token conditions, and mounted even when the pull function is empty,
    // so the path exists on each server built here.
    router.mount<online_booking::BookingOutboxPullHandler>(deps.bookingOutboxPull);
    set.lan = &router.mount<LanHandler>(*deps.lanAuth, *deps.roster);
    return set;
}

} // namespace glimmerpad::network
