/*
 * Keeps the cart of a sale and has it priced through an asynchronous quote source. Edits copy
 * target_, the wanted cart, and pass the changed copy to apply() and on to submitDetailed(), which
 * publishes it at once if its quote request is unchanged or else starts run(). One run is in
 * flight at a time: later submits replace target_ and share its signal, and run() loops until an
 * answer fits the current target, then publishes it as shown_. Changes that need no new price go
 * through local(). written_ holds a cart submitted inside commitServerWritten(), which a failed
 * run falls back to instead of shown_. Snapshots are replaced, not edited in place, because
 * pointer equality between them carries meaning.
 */
#include "features/cart/data/cart_notifier.h"

#include <QDebug>

#include <algorithm>

namespace glimmerpad::checkin {

// The first outcome wins; a second call returns without resuming anyone.
void CartRunSignal::complete(CartOutcome outcome) {
    if (done_)
        return;
    done_ = true;
    outcome_ = outcome;
    // resume() runs the waiting coroutine right here, and it may reach back into this signal.
    // Looping over a local vector keeps the iteration valid whatever that coroutine does.
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto h : waiters)
        h.resume();
}

// Gives callers something to await when the answer is known without a run, so submitDetailed() can
// return a signal on every path.
std::shared_ptr<CartRunSignal> CartRunSignal::completed(CartOutcome outcome) {
    auto s = std::make_shared<CartRunSignal>();
    s->complete(outcome);
    return s;
}

void resetCartForNewSale(CartNotifier& cart, const std::function<void(std::optional<std::int64_t>)>& setAppendToTicketId) {
    cart.clear();
    // The callback is optional, and calling an empty std::function would throw.
    if (setAppendToTicketId)
        setAppendToTicketId(std::nullopt);
}

// An empty category list means no restriction, provided the person provides services at all. With
// categories {3, 5}, category 5 is accepted and 7 refused; with an empty list both are accepted.
bool canTakeCategory(const staff::StaffDto& staff, std::int64_t categoryId) {
    return staff.providesServices &&
           (staff.serviceCategoryIds.empty() ||
            std::find(staff.serviceCategoryIds.begin(), staff.serviceCategoryIds.end(), categoryId) !=
                staff.serviceCategoryIds.end());
}

namespace {

// Maps an absent optional to nullopt, so two lines that both lack a service, say, compare as equal
// on that field.
template <class T, class F>
auto idOf(const std::optional<T>& v, F f) -> std::optional<std::int64_t> {
    return v ? std::optional<std::int64_t>(f(*v)) : std::nullopt;
}

// Compares two lines by identity, kind, references, recipient data, staff, owner and price. Fields
// left out, such as the add-on link or the write markers, can differ without making the sale a new
// attempt.
bool sameCreateShape(const CartItem& x, const CartItem& y) {
    auto sid = [](const CartItem& i) { return idOf(i.service, [](auto& s) { return s.id; }); };
    auto pid = [](const CartItem& i) { return idOf(i.product, [](auto& s) { return s.id; }); };
    auto kid = [](const CartItem& i) { return idOf(i.package, [](auto& s) { return s.id; }); };
    auto cid = [](const CartItem& i) { return idOf(i.certificateDefinition, [](auto& s) { return s.id; }); };
    if (x.id != y.id || x.kind != y.kind || sid(x) != sid(y) || pid(x) != pid(y) || x.giftCardCode != y.giftCardCode ||
        x.giftCardAmount != y.giftCardAmount || kid(x) != kid(y) || x.redeemPackageId != y.redeemPackageId ||
        x.voucherId != y.voucherId || x.voucherSerial != y.voucherSerial || cid(x) != cid(y) ||
        x.certificateSerial != y.certificateSerial || x.presentedBy != y.presentedBy ||
        x.recipientName != y.recipientName || x.recipientPhone != y.recipientPhone || x.staffId() != y.staffId() ||
        x.ownerCustomerId != y.ownerCustomerId)
        return false;
    // The serials are already known to match here, so testing x alone is enough. For a voucher
    // line the stored custom price must match as well as the unit price; for other lines the unit
    // price alone decides.
    if (x.voucherSerial && x.customPrice != y.customPrice)
        return false;
    return x.unitPrice() == y.unitPrice();
}

// Records the customer id even when the tier is nullopt, so "asked, and there is none" differs
// from "not asked yet" and run() doesn't fetch again for a cart that carries this record.
CartStatePtr withTier(const CartState& s, std::int64_t customerId, std::optional<models::MembershipTierDto> tier) {
    auto copy = std::make_shared<CartState>(s);
    copy->tierCustomerId = customerId;
    copy->tier = std::move(tier);
    return copy;
}

// Drops package redemptions from lines that have no ticket line yet and no owner of their own.
// Lines already on a ticket, or owned by a particular customer, keep theirs when the selected
// customer changes.
void clearMainRedemptions(CartState& s) {
    for (auto& i : s.items)
        if (i.redeemPackageId && !i.ticketLineId && !i.ownerCustomerId)
            i.redeemPackageId.reset();
}

} // namespace

// Lines are compared position by position, so order counts: carts with line ids 1, 2 and 2, 1 are
// different attempts. apply() uses this to decide whether the sale attempt key may stay.
bool sameSaleAttempt(const CartState& a, const CartState& b) {
    if (a.customerId() != b.customerId() || a.items.size() != b.items.size())
        return false;
    for (std::size_t k = 0; k < a.items.size(); ++k)
        if (!sameCreateShape(a.items[k], b.items[k]))
            return false;
    return true;
}

CartNotifier::CartNotifier(Ports ports, QObject* parent) : QObject(parent), ports_(std::move(ports)) {
    // With this default in place, sameRequest() and run() can call the port without a check.
    // newKey and reportFailure get no default and are tested where they are used.
    if (!ports_.appendToTicketId)
        ports_.appendToTicketId = [] { return std::optional<std::int64_t>(); };
}

// Suspended coroutines hold their own reference to this flag. On resuming they read false and
// leave without touching the destroyed object.
CartNotifier::~CartNotifier() {
    *alive_ = false;
}

// shown_ is replaced before the signal goes out, so a directly connected slot already reads the
// new cart.
void CartNotifier::publish(CartStatePtr state) {
    shown_ = std::move(state);
    emit stateChanged();
}

void CartNotifier::setBusy(bool busy) {
    if (busy_ == busy)
        return;
    busy_ = busy;
    emit busyChanged(busy);
}

// The flag describes edits made after written_, so the two are reset together.
void CartNotifier::dropWritten() {
    written_.reset();
    changedSinceWritten_ = false;
}

// Compares the serialized quote requests, both built with the same ticket id. If building throws,
// the answer is false, which leads submitDetailed() into a run, where the same error is caught and
// reported as a failure.
bool CartNotifier::sameRequest(const CartState& a, const CartState& b) const {
    try {
        const auto ticket = ports_.appendToTicketId();
        return buildCartQuoteRequest(a, ticket).dump() == buildCartQuoteRequest(b, ticket).dump();
    } catch (...) {
        return false;
    }
}

CartItem CartNotifier::newLine(CartItemKind kind) {
    CartItem i;
    i.id = nextLineId();
    i.kind = kind;
    return i;
}

// Applies a change to the shown, target and written snapshots without asking for a price. The
// update can run up to three times, so it must give the same result on each pass and must not move
// from its captures.
void CartNotifier::local(const std::function<void(CartState&)>& update) {
    auto apply = [&](const CartStatePtr& s) {
        auto copy = std::make_shared<CartState>(*s);
        update(*copy);
        return CartStatePtr(copy);
    };
    // If both pointers were the same snapshot they must stay the same one, since run() and
    // ensureSaleAttemptKey() test target_ == shown_. Two separate copies would look like a pending
    // edit.
    const bool targetIsShown = target_ == shown_;
    CartStatePtr shown = apply(shown_);
    target_ = targetIsShown ? shown : apply(target_);
    if (written_)
        written_ = apply(written_);
    publish(shown);
}

// ---- re-pricing -----------------------------------------------------------------------------

std::shared_ptr<CartRunSignal> CartNotifier::submitDetailed(CartStatePtr next) {
    // Makes next the target and returns the signal that will settle it. The three cases are
    // joining the run in flight, reusing the current quote, and starting a new run.
    const CartStatePtr previous = target_;
    target_ = next;
    std::shared_ptr<CartRunSignal> result;
    // A cart submitted inside commitServerWritten() becomes the new fallback point. Any other
    // submit while such a point exists counts as a change made after it.
    if (inServerWrite_) {
        written_ = next;
        changedSinceWritten_ = false;
    } else if (written_ && next != previous) {
        changedSinceWritten_ = true;
    }
    // No second run is started. The running loop compares its answer with target_ when it arrives,
    // and goes round again if the new cart needs a different request.
    if (inFlight_) {
        result = runSignal_;
    } else if (shown_->quote && !shown_->quoteStale && !next->items.empty() && next->tierKnown() &&
               sameRequest(*next, *shown_)) {
        // The request would be identical, so the fresh quote on show is still right for the new
        // cart and is carried over without a round trip. An empty cart, an unknown tier or a stale
        // quote rules this out.
        auto published = std::make_shared<CartState>(*next);
        published->quote = shown_->quote;
        published->quoteStale = false;
        dropWritten();
        target_ = published;
        publish(published);
        result = CartRunSignal::completed(CartOutcome::quoted);
    } else {
        // The flag, signal and result must be set before run() is called. A QCoro task starts at
        // once, and for an empty cart it finishes inside this call, having already cleared
        // inFlight_ and completed the signal.
        inFlight_ = true;
        runSignal_ = std::make_shared<CartRunSignal>();
        result = runSignal_;
        setBusy(true);
        run(runSignal_);
    }
    // Lets commitServerWritten() find the signal it has to wait for.
    if (inServerWrite_)
        serverWriteSignal_ = result;
    return result;
}

// True means quoted, which includes a cart that became empty. A stale or rolled back outcome gives
// false.
QCoro::Task<bool> CartNotifier::submit(CartState next) {
    auto signal = submitDetailed(std::make_shared<CartState>(std::move(next)));
    const CartOutcome outcome = co_await signal;
    co_return outcome == CartOutcome::quoted;
}

// The common path for edits that may affect the price. The attempt key belongs to one set of lines
// and one customer, so it is dropped as soon as the new cart differs from the target in that
// sense.
QCoro::Task<bool> CartNotifier::apply(CartState next) {
    if (next.saleAttemptKey && !sameSaleAttempt(*target_, next))
        next.saleAttemptKey.reset();
    return submit(std::move(next));
}

// Settles target_ with tier and quote requests, repeating while edits arrive in between. The
// signal is taken by value so that it outlives the notifier, and the outcome stays rolledBack
// unless a branch sets it.
QCoro::Task<> CartNotifier::run(std::shared_ptr<CartRunSignal> signal) {
    auto alive = alive_;
    CartOutcome outcome = CartOutcome::rolledBack;
    try {
        for (;;) {
            CartStatePtr target = target_;
            // An empty cart is settled without a request: the old quote is removed and the result
            // counts as quoted.
            if (target->items.empty()) {
                auto published = std::make_shared<CartState>(*target);
                published->quote.reset();
                published->quoteStale = false;
                dropWritten();
                target_ = published;
                publish(published);
                outcome = CartOutcome::quoted;
                break;
            }
            // Names the step in progress, so a failure is classified under the request that caused
            // it.
            std::string stage = "cart.tier";
            std::exception_ptr failure;
            std::optional<CartQuote> answer;
            CartStatePtr priced = target;
            std::optional<std::int64_t> fetchedFor;
            std::optional<models::MembershipTierDto> fetched;
            nlohmann::ordered_json request;
            try {
                // The tier is fetched only if the recorded one belongs to another customer. For
                // customer 7 with tierCustomerId 4, the tier of 7 is fetched and put into priced,
                // a private copy; target_ is left alone because it may have been replaced during
                // the wait.
                if (target->selectedCustomer && target->tierCustomerId != target->selectedCustomer->id) {
                    const std::int64_t customer = target->selectedCustomer->id;
                    fetched = co_await ports_.source->tier(customer);
                    if (!*alive)
                        break;
                    fetchedFor = customer;
                    priced = withTier(*target, customer, fetched);
                }
                stage = "cart.quote";
                request = buildCartQuoteRequest(*priced, ports_.appendToTicketId());
                answer = co_await ports_.source->quote(request);
            } catch (...) {
                // The exception is kept rather than handled here, so that the alive check comes
                // before any member is used.
                failure = std::current_exception();
            }
            if (!*alive)
                break;
            if (failure) {
                // The wanted cart is already the one on show, so there is nothing to roll back and
                // no failure is reported.
                if (target_ == shown_)
                    break;
                const auto classified = network::classifyMoneyFailure(failure, stage);
                // Both values are copied first because dropWritten() clears them, and the branches
                // below still need them.
                CartStatePtr written = written_;
                const bool changed = changedSinceWritten_;
                dropWritten();
                // The server already holds these lines, so going back to shown_ would lose them.
                // The written cart is published with the previous quote marked stale, and edits
                // submitted after it are discarded.
                if (written && !written->items.empty()) {
                    auto published = std::make_shared<CartState>(*written);
                    published->quote = shown_->quote;
                    published->quoteStale = true;
                    target_ = published;
                    publish(published);
                    outcome = CartOutcome::stale;
                    if (ports_.reportFailure)
                        ports_.reportFailure(classified.withChangeSaved(changed));
                } else {
                    if (written) {
                        auto published = std::make_shared<CartState>(*written);
                        published->quote.reset();
                        published->quoteStale = false;
                        target_ = published;
                        publish(published);
                    } else {
                        // With no written cart to keep, the target returns to the last published
                        // cart, which undoes every edit submitted since then.
                        target_ = shown_;
                    }
                    if (ports_.reportFailure)
                        ports_.reportFailure(classified);
                }
                break;
            }
            CartStatePtr current = target_;
            // If the same customer is still selected, the tier just fetched is added to the
            // current target. If another customer was chosen during the wait, it is not applied.
            if (fetchedFor && current->customerId() == fetchedFor && current->tierCustomerId != fetchedFor)
                current = withTier(*current, *fetchedFor, fetched);
            // The answer is accepted if the cart is the one priced, or if it would now send the
            // same request. So an edit that leaves the request text unchanged is kept and
            // published with this quote, while one that alters it sends the loop round again. The
            // ticket id is read afresh, so a changed ticket counts too.
            const bool accept = current == priced ||
                                buildCartQuoteRequest(*current, ports_.appendToTicketId()).dump() == request.dump();
            if (accept) {
                auto published = std::make_shared<CartState>(*current);
                published->quote = std::move(answer);
                published->quoteStale = false;
                dropWritten();
                target_ = published;
                publish(published);
                outcome = CartOutcome::quoted;
                break;
            }
        }
    } catch (const std::exception& e) {
        qWarning() << "[CartNotifier] settling a run failed:" << e.what();
    } catch (...) {
        qWarning() << "[CartNotifier] settling a run failed";
    }
    // This must come before complete(), which resumes waiters on the spot. A waiter that submits a
    // new cart has to find inFlight_ false, or it would join a run that has already ended.
    if (*alive) {
        inFlight_ = false;
        setBusy(false);
    }
    // Reached even when the notifier has been destroyed, so waiters are not left suspended.
    signal->complete(outcome);
}

// With a run in flight this resubmits the target and so waits for that run. If nothing is running
// and the quote is fresh, there is nothing to do.
QCoro::Task<bool> CartNotifier::retryQuote() {
    if (!inFlight_ && !shown_->quoteStale)
        co_return true;
    co_return co_await submit(*target_);
}

QCoro::Task<bool> CartNotifier::requoteWritten() {
    // The stale mark is what forces a real request: without it retryQuote() would return at once,
    // or submitDetailed() would reuse the old quote.
    local([](CartState& s) { s.quoteStale = true; });
    co_return co_await retryQuote();
}

// Loops because another run may have started by the time this coroutine resumes. The alive flag is
// tested before inFlight_ and shown_, since the notifier may be gone after the wait.
QCoro::Task<bool> CartNotifier::settledOk() {
    auto alive = alive_;
    while (*alive && inFlight_) {
        auto signal = runSignal_;
        const CartOutcome outcome = co_await signal;
        if (outcome != CartOutcome::quoted)
            co_return false;
    }
    co_return *alive && !shown_->quoteStale;
}

QCoro::Task<> CartNotifier::settled() {
    // Waits for the latest run and ignores its outcome. Unlike settledOk(), it doesn't follow runs
    // started later.
    auto signal = runSignal_;
    co_await signal;
}

// Runs write with inServerWrite_ set, so carts submitted during the call become written_. The flag
// is restored before the wait, so write must make its submits synchronously; edits arriving later
// count as ordinary changes. Saving the old values lets such calls nest.
QCoro::Task<ServerWrittenCommit> CartNotifier::commitServerWritten(const std::function<void(CartNotifier&)>& write,
                                                                   bool laterChange) {
    const bool savedIn = inServerWrite_;
    auto savedSignal = serverWriteSignal_;
    inServerWrite_ = true;
    serverWriteSignal_.reset();
    try {
        write(*this);
    } catch (...) {
        // Without restoring these, a throwing callback would leave later ordinary edits recorded
        // as written by the server.
        inServerWrite_ = savedIn;
        serverWriteSignal_ = savedSignal;
        throw;
    }
    inServerWrite_ = savedIn;
    auto produced = serverWriteSignal_;
    // A nested call hands its signal to the enclosing one, or puts back the earlier signal if it
    // submitted nothing. The outermost call leaves none behind.
    serverWriteSignal_ = savedIn ? (produced ? produced : savedSignal) : nullptr;
    if (laterChange && written_)
        changedSinceWritten_ = true;
    // The callback submitted no cart, for example because it only used local(), so the freshness
    // of the quote on show is the answer.
    if (!produced)
        co_return shown_->quoteStale ? ServerWrittenCommit::stale : ServerWrittenCommit::quoted;
    const CartOutcome outcome = co_await produced;
    // A rolled back run is reported as stale too, since the server write itself has been made.
    co_return outcome == CartOutcome::quoted ? ServerWrittenCommit::quoted : ServerWrittenCommit::stale;
}

// ---- adding ---------------------------------------------------------------------------------

QCoro::Task<bool> CartNotifier::addService(CartService service, std::optional<staff::StaffDto> staff) {
    // The copy comes from target_, not shown_, so edits made while a run is pending add up instead
    // of replacing one another. The other edits do the same.
    CartState next = *target_;
    CartItem line = newLine(CartItemKind::service);
    line.service = std::move(service);
    line.assignedStaff = std::move(staff);
    next.items.push_back(std::move(line));
    return apply(std::move(next));
}

QCoro::Task<bool> CartNotifier::addServiceWithCustomPrice(CartService service, std::optional<staff::StaffDto> staff,
                                                          Money price) {
    CartState next = *target_;
    CartItem line = newLine(CartItemKind::service);
    line.service = std::move(service);
    line.assignedStaff = std::move(staff);
    line.customPrice = price;
    next.items.push_back(std::move(line));
    return apply(std::move(next));
}

QCoro::Task<bool> CartNotifier::addServiceWithAddOns(CartService service, std::vector<CartService> addOns,
                                                     std::optional<staff::StaffDto> staff,
                                                     std::optional<Money> customPrice) {
    CartState next = *target_;
    CartItem parent = newLine(CartItemKind::service);
    parent.service = std::move(service);
    parent.assignedStaff = staff;
    parent.customPrice = customPrice;
    // The id is saved before the parent is moved into the cart, because the add-ons link to it.
    const std::int64_t parentId = parent.id;
    next.items.push_back(std::move(parent));
    for (auto& a : addOns) {
        CartItem line = newLine(CartItemKind::service);
        // The parent gets the chosen person unconditionally, an add-on only if the category fits.
        // With a person limited to category 2, an add-on in category 2 is assigned and one in
        // category 9 stays unassigned. The category has to be read before a is moved from.
        if (staff && canTakeCategory(*staff, a.categoryId))
            line.assignedStaff = staff;
        line.service = std::move(a);
        line.addOnOfItemId = parentId;
        next.items.push_back(std::move(line));
    }
    return apply(std::move(next));
}

// Add-ons go one level deep: the parent must be a service that is not itself an add-on. Returns
// false without submitting if the parent doesn't qualify or all the add-ons are already there.
QCoro::Task<bool> CartNotifier::addAddOnsTo(std::int64_t parentId, std::vector<CartService> addOns) {
    CartState next = *target_;
    const CartItem* parent = next.find(parentId);
    if (!parent || parent->kind != CartItemKind::service || parent->addOnOfItemId)
        co_return false;
    std::set<std::int64_t> have;
    std::size_t insertAt = 0;
    // Finds the slot after the parent and its last add-on. For parent, add-on, other service, the
    // index goes from 1 to 2, so new lines land before the other service.
    for (std::size_t k = 0; k < next.items.size(); ++k) {
        if (next.items[k].id == parentId)
            insertAt = std::max(insertAt, k + 1);
        if (next.items[k].addOnOfItemId == parentId) {
            insertAt = std::max(insertAt, k + 1);
            if (next.items[k].service)
                have.insert(next.items[k].service->id);
        }
    }
    // New lines are gathered apart because parent points into next.items, and inserting there
    // during the loop could reallocate the vector and leave the pointer dangling.
    std::vector<CartItem> lines;
    for (auto& a : addOns) {
        // Inserting into the set also catches an add-on listed twice in the same call.
        if (!have.insert(a.id).second)
            continue;
        CartItem line = newLine(CartItemKind::service);
        if (parent->assignedStaff && canTakeCategory(*parent->assignedStaff, a.categoryId))
            line.assignedStaff = parent->assignedStaff;
        line.ownerCustomerId = parent->owner();
        line.service = std::move(a);
        line.addOnOfItemId = parentId;
        lines.push_back(std::move(line));
    }
    if (lines.empty())
        co_return false;
    next.items.insert(next.items.begin() + static_cast<std::ptrdiff_t>(insertAt), lines.begin(), lines.end());
    co_return co_await apply(std::move(next));
}

QCoro::Task<bool> CartNotifier::addProduct(CartProduct product, std::optional<Money> customPrice) {
    CartState next = *target_;
    CartItem line = newLine(CartItemKind::product);
    line.product = std::move(product);
    line.customPrice = customPrice;
    next.items.push_back(std::move(line));
    return apply(std::move(next));
}

QCoro::Task<bool> CartNotifier::addPackage(CartPackage package) {
    CartState next = *target_;
    CartItem line = newLine(CartItemKind::package);
    line.package = std::move(package);
    next.items.push_back(std::move(line));
    return apply(std::move(next));
}

bool CartNotifier::hasGiftCard(const QString& code) const {
    for (const auto& i : target_->items)
        if (i.kind == CartItemKind::giftCard && i.giftCardCode == code)
            return true;
    return false;
}

QCoro::Task<bool> CartNotifier::addGiftCards(std::optional<Money> bonus, std::vector<QString> codes,
                                             std::optional<std::int64_t> promoRuleId, Money amount) {
    if (codes.empty())
        co_return false;
    // All or nothing: a code repeated in the list or already in the cart refuses the whole batch
    // before any line is created. The codes A, B, A add no card at all.
    std::set<QString> seen;
    for (const auto& c : codes)
        if (!seen.insert(c).second || hasGiftCard(c))
            co_return false;
    CartState next = *target_;
    for (auto& c : codes) {
        CartItem line = newLine(CartItemKind::giftCard);
        line.giftCardCode = c;
        line.giftCardAmount = amount;
        line.promoRuleId = promoRuleId;
        line.bonusAmount = bonus;
        next.items.push_back(std::move(line));
    }
    co_return co_await apply(std::move(next));
}

// True means the certificate was put in the target, not that it has been priced. The task from
// apply() is not awaited, so the result of pricing arrives through the published state.
bool CartNotifier::addCertificate(QString serial, CartPackage definition, QString presentedBy, QString recipientName,
                                  std::optional<QString> recipientPhone, std::optional<staff::StaffDto> staff) {
    // The canonical form is both compared and stored, so two spellings with the same canonical
    // form count as one certificate.
    const QString canonical = canonicalVoucherSerial(serial);
    if (!definition.isCertificate || canonical.isEmpty())
        return false;
    for (const auto& i : target_->items)
        if (i.certificateSerial == canonical)
            return false;
    // Blank text becomes nullopt, so a field of spaces is treated as not given.
    auto trimmed = [](const std::optional<QString>& t) -> std::optional<QString> {
        if (!t || t->trimmed().isEmpty())
            return std::nullopt;
        return t->trimmed();
    };
    CartState next = *target_;
    CartItem line = newLine(CartItemKind::certificate);
    line.certificateDefinition = std::move(definition);
    line.certificateSerial = canonical;
    line.presentedBy = trimmed(presentedBy);
    line.recipientName = trimmed(recipientName);
    line.recipientPhone = trimmed(recipientPhone);
    line.assignedStaff = std::move(staff);
    next.items.push_back(std::move(line));
    apply(std::move(next));
    return true;
}

// ---- quantity, removal, price ---------------------------------------------------------------

QCoro::Task<bool> CartNotifier::incrementQuantity(CartDisplayGroup group) {
    // Adds one more unit with an id of its own; the group must hold at least one item id. Returns
    // true with no change if the group's last line has already left the cart.
    if (group.kind == CartItemKind::certificate)
        co_return false;
    CartState next = *target_;
    const std::int64_t lastId = group.itemIds.back();
    auto at = std::find_if(next.items.begin(), next.items.end(), [&](const CartItem& i) { return i.id == lastId; });
    if (at == next.items.end())
        co_return true;
    CartItem line = newLine(group.kind);
    line.service = group.service;
    line.product = group.product;
    line.package = group.package;
    line.assignedStaff = group.staff;
    line.ownerCustomerId = group.ownerCustomerId;
    // The custom price comes from the last unit, so the new one costs the same. Redemptions and
    // vouchers are not copied, since they belong to a single line.
    line.customPrice = at->customPrice;
    line.giftCardCode = at->giftCardCode;
    line.giftCardAmount = at->giftCardAmount;
    // Placing it directly after the last unit keeps the units next to each other.
    next.items.insert(at + 1, std::move(line));
    co_return co_await apply(std::move(next));
}

// Takes away the last unit, the one incrementQuantity() adds after. The refusal rule of
// removeItems() applies here too.
QCoro::Task<bool> CartNotifier::decrementQuantity(CartDisplayGroup group) {
    return removeItems({group.itemIds.back()});
}

QCoro::Task<bool> CartNotifier::removeItems(std::vector<std::int64_t> ids) {
    if (ids.empty())
        co_return true;
    const std::set<std::int64_t> gone(ids.begin(), ids.end());
    CartState next = *target_;
    // One line with an unanswered write blocks the whole removal, so the cart doesn't lose a line
    // whose fate on the server is still unknown. The check runs before anything is erased.
    for (const auto& i : next.items)
        if (gone.count(i.id) && i.unansweredWrite)
            co_return false;
    std::erase_if(next.items, [&](const CartItem& i) { return gone.count(i.id) > 0; });
    co_return co_await apply(std::move(next));
}

QCoro::Task<bool> CartNotifier::overrideItemPrice(std::vector<std::int64_t> ids, Money price) {
    const std::set<std::int64_t> chosen(ids.begin(), ids.end());
    CartState next = *target_;
    // Certificates are skipped even when their ids are listed.
    for (auto& i : next.items)
        if (chosen.count(i.id) && i.kind != CartItemKind::certificate)
            i.customPrice = price;
    return apply(std::move(next));
}

// ---- staff and owners -----------------------------------------------------------------------

std::set<std::int64_t> CartNotifier::staffFollowersOf(const std::vector<std::int64_t>& ids,
                                                      const std::optional<staff::StaffDto>& staff, bool written) const {
    // Finds add-ons that should change staff along with their parents: those with nobody assigned,
    // or with the same person as the parent. If the parent has person 5, an add-on with 5 follows
    // and one with 8 stays. The new person must be able to take the category; clearing the staff
    // passes for all of them. It reads target_, so it must run before the new assignment is
    // submitted.
    const std::set<std::int64_t> parents(ids.begin(), ids.end());
    std::set<std::int64_t> out;
    const CartState& s = *target_;
    for (const auto& i : s.items) {
        if (!i.addOnOfItemId || parents.count(i.id) || i.isWritten() != written || !i.service ||
            !parents.count(*i.addOnOfItemId))
            continue;
        const CartItem* parent = s.find(*i.addOnOfItemId);
        if (!parent)
            continue;
        const bool follows = !i.assignedStaff || i.staffId() == parent->staffId();
        if (follows && (!staff || canTakeCategory(*staff, i.service->categoryId)))
            out.insert(i.id);
    }
    return out;
}

QCoro::Task<bool> CartNotifier::assignStaffToItems(std::vector<std::int64_t> ids, std::optional<staff::StaffDto> staff) {
    // Only add-ons not yet written are pulled along. Listed ids are assigned as given, with no
    // category check.
    std::set<std::int64_t> chosen = staffFollowersOf(ids, staff, false);
    chosen.insert(ids.begin(), ids.end());
    CartState next = *target_;
    for (auto& i : next.items)
        if (chosen.count(i.id))
            i.assignedStaff = staff;
    return apply(std::move(next));
}

QCoro::Task<bool> CartNotifier::setServiceOwner(std::vector<std::int64_t> ids, std::optional<std::int64_t> customerId) {
    const std::set<std::int64_t> parents(ids.begin(), ids.end());
    std::set<std::int64_t> candidates = parents;
    // An unwritten add-on follows its parent if both have the same owner. The set is fixed before
    // any change, as the comparison needs the old owners.
    for (const auto& i : target_->items) {
        if (!i.addOnOfItemId || parents.count(i.id) || i.isWritten() || !i.service || !parents.count(*i.addOnOfItemId))
            continue;
        const CartItem* parent = target_->find(*i.addOnOfItemId);
        if (parent && i.ownerCustomerId == parent->ownerCustomerId)
            candidates.insert(i.id);
    }
    bool redemptionDropped = false;
    // Safe to repeat on several snapshots, as local() requires: once the owner is set, a second
    // pass skips the line. A redemption is dropped when the owner changes.
    auto update = [&](CartState& s) {
        for (auto& i : s.items)
            if (candidates.count(i.id) && i.ownerCustomerId != customerId) {
                i.ownerCustomerId = customerId;
                if (i.redeemPackageId) {
                    redemptionDropped = true;
                    i.redeemPackageId.reset();
                }
            }
    };
    // A trial on a copy shows whether a redemption was lost. If so the price may change and the
    // cart goes through apply(); otherwise the change is made locally without a quote.
    CartState next = *target_;
    update(next);
    if (redemptionDropped)
        co_return co_await apply(std::move(next));
    local(update);
    co_return true;
}

QCoro::Task<bool> CartNotifier::pruneInactiveStaffAssignments(std::set<std::int64_t> activeStaffIds) {
    CartState next = *target_;
    bool changed = false;
    for (auto& i : next.items)
        if (i.assignedStaff && !activeStaffIds.count(i.assignedStaff->id)) {
            i.assignedStaff.reset();
            changed = true;
        }
    // Avoids a needless submit when every assigned person is still active.
    if (!changed)
        co_return true;
    co_return co_await apply(std::move(next));
}

// ---- redemptions ----------------------------------------------------------------------------

QCoro::Task<bool> CartNotifier::setServiceRedemptions(std::map<std::int64_t, std::optional<std::int64_t>> byLine) {
    // A mapped nullopt removes the redemption, while lines not in the map are left alone. Lines
    // with an unanswered write are skipped. The voucher is cleared either way, so a line doesn't
    // carry both.
    if (byLine.empty())
        co_return true;
    CartState next = *target_;
    for (auto& i : next.items) {
        auto it = byLine.find(i.id);
        if (it == byLine.end() || i.unansweredWrite)
            continue;
        i.redeemPackageId = it->second;
        i.clearVoucher();
    }
    co_return co_await apply(std::move(next));
}

bool CartNotifier::redeemVoucher(std::int64_t id, const CartVoucher& voucher) {
    const QString serial = canonicalVoucherSerial(voucher.code);
    // A voucher serial can be used once per cart, whichever line holds it.
    if (serial.isEmpty() || cartVoucherSerials().count(serial))
        return false;
    CartState next = *target_;
    for (auto& i : next.items) {
        if (i.id != id)
            continue;
        // The voucher must match the line's service, and the line must be free of other
        // redemptions and of ties to a ticket. Lines that have a ticket line go through
        // setWrittenVoucher() instead.
        if (i.kind != CartItemKind::service || !i.service || i.service->id != voucher.serviceId || i.redeemPackageId ||
            i.voucherId || i.fromTicket || i.ticketLineId || i.persistedTicketId)
            return false;
        i.setVoucher(voucher);
        apply(std::move(next));
        // Must return at once: the loop is walking next.items, which has just been moved away.
        return true;
    }
    return false;
}

void CartNotifier::removeVoucher(std::int64_t id) {
    const CartItem* line = target_->find(id);
    // Silently does nothing for lines tied to a ticket or waiting for an answer.
    if (!line || !line->voucherId || line->ticketLineId || line->persistedTicketId || line->unansweredWrite)
        return;
    CartState next = *target_;
    for (auto& i : next.items)
        if (i.id == id)
            i.clearVoucher();
    apply(std::move(next));
}

QCoro::Task<bool> CartNotifier::setWrittenVoucher(std::int64_t id, std::optional<CartVoucher> voucher) {
    const CartItem* line = target_->find(id);
    // Handles service lines that already have a ticket line. An unsuitable line gives true, as
    // there is nothing to change or price.
    if (!line || line->kind != CartItemKind::service || !line->ticketLineId || line->unansweredWrite)
        co_return true;
    CartState next = *target_;
    for (auto& i : next.items) {
        if (i.id != id)
            continue;
        if (voucher) {
            // The package redemption goes first, so the voucher replaces it rather than joining
            // it.
            i.redeemPackageId.reset();
            i.setVoucher(*voucher);
        } else {
            i.clearVoucher();
        }
    }
    co_return co_await apply(std::move(next));
}

std::set<QString> CartNotifier::cartVoucherSerials() const {
    std::set<QString> out;
    // Serials are brought to canonical form here as well, so the lookup in redeemVoucher()
    // compares like with like.
    for (const auto& i : target_->items)
        if (i.voucherSerial)
            out.insert(canonicalVoucherSerial(*i.voucherSerial));
    return out;
}

// Returns copies, so the list stays valid when target_ is replaced. Lines with a guestCustomerId
// are left out.
std::vector<CartItem> CartNotifier::writtenRedemptions() const {
    std::vector<CartItem> out;
    for (const auto& i : target_->items)
        if (i.redeemPackageId && i.ticketLineId && !i.guestCustomerId)
            out.push_back(i);
    return out;
}

// ---- bookkeeping ----------------------------------------------------------------------------

void CartNotifier::markItemPersisted(std::int64_t id, std::int64_t ticketId, std::optional<std::int64_t> ticketLineId) {
    // A null ticketLineId means "not known", so it neither counts as a difference nor erases a
    // stored one. If both snapshots already hold the ids, nothing is published.
    auto needs = [&](const CartStatePtr& s) {
        const CartItem* i = s->find(id);
        return i && (i->persistedTicketId != ticketId || (ticketLineId && i->ticketLineId != ticketLineId));
    };
    if (!needs(shown_) && !needs(target_))
        return;
    local([&](CartState& s) {
        for (auto& i : s.items)
            if (i.id == id) {
                i.persistedTicketId = ticketId;
                if (ticketLineId)
                    i.ticketLineId = ticketLineId;
                // The write now has its answer, so the line is unlocked and its key is no longer
                // needed.
                i.unansweredWrite.reset();
                i.writeKey.reset();
            }
    });
}

void CartNotifier::markRedemptionsSent(const std::vector<std::int64_t>& ids, std::optional<std::string> createKey) {
    if (ids.empty())
        return;
    const std::set<std::int64_t> chosen(ids.begin(), ids.end());
    local([&](CartState& s) {
        for (auto& i : s.items)
            if (chosen.count(i.id) && !i.unansweredWrite)
                i.unansweredWrite = UnansweredWrite{createKey};
    });
}

void CartNotifier::markRedemptionsNotSaved(const std::vector<std::int64_t>& ids) {
    if (ids.empty())
        return;
    const std::set<std::int64_t> chosen(ids.begin(), ids.end());
    local([&](CartState& s) {
        // Lifts the lock set by markRedemptionsSent(), making the lines editable again.
        for (auto& i : s.items)
            if (chosen.count(i.id))
                i.unansweredWrite.reset();
    });
}

// Repeated calls for a line return the same key until markItemPersisted() clears it, so a repeated
// write can carry the key of the first. For an id in neither snapshot, the key returned is not
// stored.
std::string CartNotifier::ensureLineWriteKey(std::int64_t id) {
    const CartItem* line = target_->find(id);
    if (!line)
        line = shown_->find(id);
    if (line && line->writeKey)
        return *line->writeKey;
    const std::string key = ports_.newKey ? ports_.newKey() : std::string();
    local([&](CartState& s) {
        for (auto& i : s.items)
            if (i.id == id && !i.writeKey)
                i.writeKey = key;
    });
    return key;
}

// ---- customer, notes, key -------------------------------------------------------------------

QCoro::Task<bool> CartNotifier::selectCustomer(models::CustomerDto customer) {
    CartState next = *target_;
    // Choosing the same customer again, for instance with newer data, keeps the redemptions. The
    // comparison must precede the move below.
    if (next.customerId() != customer.id)
        clearMainRedemptions(next);
    next.selectedCustomer = std::move(customer);
    return apply(std::move(next));
}

QCoro::Task<bool> CartNotifier::clearCustomer() {
    CartState next = *target_;
    clearMainRedemptions(next);
    next.selectedCustomer.reset();
    return apply(std::move(next));
}

void CartNotifier::refreshCustomerAlerts(std::int64_t customerId,
                                         const std::function<models::CustomerDto(const models::CustomerDto&)>& update) {
    local([&](CartState& s) {
        // The id is checked in each snapshot, since shown and target may have different customers
        // while a run is pending.
        if (s.selectedCustomer && s.selectedCustomer->id == customerId)
            s.selectedCustomer = update(*s.selectedCustomer);
    });
}

void CartNotifier::setNotes(QString notes) {
    // The text is copied, not moved, because local() can run this on several snapshots.
    local([&](CartState& s) { s.notes = notes; });
}

// The key is tied to the cart on show. Unlike local(), this leaves a differing target alone, so a
// pending edit doesn't inherit a key made for other contents.
std::string CartNotifier::ensureSaleAttemptKey() {
    if (shown_->saleAttemptKey)
        return *shown_->saleAttemptKey;
    const std::string key = ports_.newKey ? ports_.newKey() : std::string();
    const bool targetIsShown = target_ == shown_;
    auto copy = std::make_shared<CartState>(*shown_);
    copy->saleAttemptKey = key;
    if (targetIsShown)
        target_ = copy;
    publish(copy);
    return key;
}

void CartNotifier::clearSaleAttemptKey() {
    // The check avoids publishing a new state when neither snapshot has a key.
    if (shown_->saleAttemptKey || target_->saleAttemptKey)
        local([](CartState& s) { s.saleAttemptKey.reset(); });
}

void CartNotifier::clear() {
    // Dropped first so that a run still in flight can't bring the written lines back if it fails.
    // The run is not cancelled; it checks its answer against the emptied target.
    dropWritten();
    target_ = emptyCart();
    publish(emptyCart());
}

} // namespace glimmerpad::checkin
