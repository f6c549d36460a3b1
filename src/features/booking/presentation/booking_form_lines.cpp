// The service lines: adding them through the picker (with the staff member the form was opened
// for), where each goes in the list, open prices of a walk-in, the limit per person, and the
// customer package cards that pay for lines.

#include "features/appointment/data/appointment_refusal_texts.h"
#include "features/booking/presentation/booking_form_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QStringList>

#include <algorithm>

namespace glimmerpad::booking {

// Nothing returned means no limit, which is the case outside appointments. Otherwise it is the
// limit for a party or a single booking minus the guest's lines, so zero or less means the guest
// is full.
std::optional<int> BookingFormViewModel::servicesLeftFor(std::int64_t guestIndex) const {
    if (!isAppointment())
        return std::nullopt;
    const int limit = isParty() ? kPartyServiceLimit : kSingleServiceLimit;
    const int used = int(std::count_if(lines_.begin(), lines_.end(), [&](const LinePtr& l) { return l->guestIndex == guestIndex; }));
    return limit - used;
}

QString BookingFormViewModel::servicesPerGuestLimitText() const {
    return appointment::servicesPerGuestLimitText(language(), isParty());
}

// Puts the line behind the last one whose guest index is not higher, which keeps guests grouped
// and new services last within their guest. With guest indexes 0, 0, 1, 2, a new line for guest 1
// goes to position 3. An active line at or behind that position moves up by one, so the same line
// stays active.
int BookingFormViewModel::insertLine(LinePtr line) {
    int position = 0;
    for (int k = 0; k < int(lines_.size()); ++k)
        if (lines_[std::size_t(k)]->guestIndex <= line->guestIndex)
            position = k + 1;
    lines_.insert(lines_.begin() + position, std::move(line));
    if (activeLine_ && *activeLine_ >= position)
        ++*activeLine_;
    return position;
}

// Compares pointers, so two lines with the same service stay distinct. Code that has waited uses
// it to find a line again, since positions may have shifted.
std::optional<int> BookingFormViewModel::indexOf(const LinePtr& line) const {
    for (int k = 0; k < int(lines_.size()); ++k)
        if (lines_[std::size_t(k)] == line)
            return k;
    return std::nullopt;
}

// Runs one round of the picker: choose services, work out whether the preset staff member can take
// them, insert the lines, then ask for open prices. The alive flag is tested after each wait
// before the form is touched again.
QCoro::Task<> BookingFormViewModel::addServiceRun() {
    const std::shared_ptr<bool> alive = alive_;
    // Fixed before the picker opens, so the new lines go to the guest it was opened for.
    const std::int64_t g = activeGuest_;
    const std::optional<int> left = servicesLeftFor(g);
    if (left && *left <= 0) {
        toast(ToastKind::error, servicesPerGuestLimitText());
        co_return;
    }
    if (!ports_.pickServices)
        co_return;
    // Whatever comes back is added below without another count, so the picker has to hold the
    // limit.
    std::optional<ServicePickLimit> limit;
    if (left)
        limit = ServicePickLimit{*left, servicesPerGuestLimitText()};
    const std::optional<std::vector<models::ServiceDto>> picked = co_await ports_.pickServices(limit);
    if (!*alive || !picked || picked->empty())
        co_return;

    std::optional<staff::StaffDto> member;
    // The preset staff member applies only while the list is empty, so later rounds add unassigned
    // lines. Someone missing from the active staff is not used.
    if (lines_.empty() && presets_.initialStaffId && ports_.activeStaff) {
        const std::vector<staff::StaffDto> active = co_await ports_.activeStaff();
        if (!*alive)
            co_return;
        for (const auto& s : active)
            if (s.id == *presets_.initialStaffId)
                member = s;
    }
    bool onLeave = false;
    if (member && isAppointment() && ports_.onDutyAt) {
        try {
            const staff::OnDutyStaffIds duty = co_await ports_.onDutyAt(scheduledAt());
            onLeave = duty.onLeaveNow.count(member->id) > 0;
        } catch (...) {
            // A failed duty lookup counts as not on leave, so it doesn't stop the services from
            // being added.
            onLeave = false;
        }
        if (!*alive)
            co_return;
    }
    // Points into picked, which must therefore stay unchanged until the toast below. An empty
    // category list means no restriction. The check is skipped during leave, because then each
    // line stays unassigned anyway.
    std::vector<const models::ServiceDto*> notSetUp;
    if (member && !onLeave)
        for (const auto& s : *picked)
            if (!member->providesServices ||
                (!member->serviceCategoryIds.empty() &&
                 std::find(member->serviceCategoryIds.begin(), member->serviceCategoryIds.end(), s.categoryId) ==
                     member->serviceCategoryIds.end()))
                notSetUp.push_back(&s);

    const std::optional<customers::CustomerPackageDto> card = armedCard();
    std::vector<LinePtr> added;
    for (const auto& s : *picked) {
        auto line = std::make_shared<BookingLine>();
        line->service = s;
        line->guestIndex = g;
        // Compares addresses, so the loop has to go over picked by reference; a copy of the
        // service would never match.
        const bool unassigned = onLeave || std::find(notSetUp.begin(), notSetUp.end(), &s) != notSetUp.end();
        if (member && !unassigned)
            line->staff = member;
        // Capacity is worked out anew for each service and counts the lines inserted so far. If
        // the card has room for two, the first two of three covered services get it and the third
        // is left to be paid.
        if (card && card->covers(s.categoryId, s.id) && capacityFor(*card) > 0)
            line->customerPackageId = card->id;
        activeLine_ = insertLine(line);
        added.push_back(line);
    }
    normalizeTiming();
    servicesError_ = false;
    redraw();
    if (member && onLeave) {
        toast(ToastKind::error, tr3("%1 is on time off at this time, so the service was left unassigned",
                                    "%1 這個時段休假，所以此服務先不指定技師", "%1 这个时段休假，所以此服务先不指定技师")
                                    .arg(member->name));
    } else if (member && !notSetUp.empty()) {
        QStringList names;
        for (const auto* s : notSetUp)
            names << s->name;
        toast(ToastKind::error, tr3("%1 isn't set up for: %2. Left unassigned.", "%1 沒有設定可做「%2」，所以此服務先不指定技師",
                                    "%1 没有设置可做「%2」，所以此服务先不指定技师")
                                    .arg(member->name, names.join(QStringLiteral(", "))));
    }
    // Started without waiting, so the price questions need not wait for these lookups.
    start(refreshResources());
    start(refreshHoursHint());
    co_await promptOpenPrices(added);
}

// Asks for the amounts of open-priced walk-in lines, one after another. Appointments are skipped.
// It holds the lines by pointer, because positions can change while a question is open.
QCoro::Task<> BookingFormViewModel::promptOpenPrices(std::vector<LinePtr> added) {
    const std::shared_ptr<bool> alive = alive_;
    if (isAppointment() || !ports_.enterAmount)
        co_return;
    for (const LinePtr& line : added) {
        if (!*alive)
            co_return;
        // Tested when the line's turn comes, so a price, a card or a removal that happened during
        // an earlier question spares the user this one.
        if (line->service.priceType != u"open" || line->customPrice || line->customerPackageId || !indexOf(line))
            continue;
        const std::optional<Money> amount = co_await ports_.enterAmount(line->service.name);
        if (!*alive)
            co_return;
        // Looked up after the wait: the line may have moved, or be gone, and then the amount is
        // dropped.
        const std::optional<int> at = indexOf(line);
        if (!at)
            continue;
        // An open-priced line can't stay without an amount, so cancelling removes it. Its name is
        // still readable for the toast, since added keeps the line alive.
        if (!amount) {
            removeLineAt(*at);
            redraw();
            start(refreshResources());
            start(refreshHoursHint());
            toast(ToastKind::error, tr3("%1 was not added — no amount was entered.", "%1 未加入 — 沒有輸入金額。",
                                        "%1 未加入 — 没有输入金额。")
                                        .arg(line->service.name));
            continue;
        }
        line->customPrice = amount;
        redraw();
    }
}

// ---- package cards ----

std::map<std::int64_t, std::int64_t> BookingFormViewModel::redeemingCounts() const {
    // Counts lines per card across the guests: lines with cards 7, none, 7 and 9 give 7 → 2 and 9
    // → 1.
    std::map<std::int64_t, std::int64_t> out;
    for (const auto& line : lines_)
        if (line->customerPackageId)
            ++out[*line->customerPackageId];
    return out;
}

// Room on the card once the lines of this form that already use it are taken into account, though
// they are not yet booked.
std::int64_t BookingFormViewModel::capacityFor(const customers::CustomerPackageDto& card) const {
    const auto counts = redeemingCounts();
    const auto it = counts.find(card.id);
    return packageCapacity(card, it == counts.end() ? 0 : it->second);
}

// Searches the cards of the active guest's customer, so a card armed for one customer gives
// nothing while a guest with another customer is active. Returns a copy, which stays valid when
// packages_ is reloaded.
std::optional<customers::CustomerPackageDto> BookingFormViewModel::armedCard() const {
    if (!armedCardId_)
        return std::nullopt;
    const auto customer = customerOf(activeGuest_);
    if (!customer)
        return std::nullopt;
    const auto it = packages_.find(customer->id);
    if (it == packages_.end())
        return std::nullopt;
    for (const auto& p : it->second)
        if (p.id == *armedCardId_)
            return p;
    return std::nullopt;
}

// Replaces the customer's cards after a successful read. A failed read leaves the earlier entry as
// it was.
QCoro::Task<> BookingFormViewModel::loadPackages(std::int64_t customerId) {
    const std::shared_ptr<bool> alive = alive_;
    if (!ports_.packages)
        co_return;
    std::vector<customers::CustomerPackageDto> cards;
    try {
        cards = co_await ports_.packages(customerId);
    } catch (...) {
        // No cards shown (the primary may not serve them).
        co_return;
    }
    if (!*alive)
        co_return;
    packages_[customerId] = std::move(cards);
    redraw();
}

void BookingFormViewModel::armPackageCard(int cardId) {
    const auto customer = customerOf(activeGuest_);
    if (!customer)
        return;
    const auto it = packages_.find(customer->id);
    if (it == packages_.end())
        return;
    const auto card = std::find_if(it->second.begin(), it->second.end(), [&](const auto& p) { return p.id == cardId; });
    if (card == it->second.end())
        return;
    // Choosing the armed card again disarms it and takes it off the lines that use it, whichever
    // guest they belong to.
    if (armedCardId_ == card->id) {
        armedCardId_.reset();
        for (auto& line : lines_)
            if (line->customerPackageId == card->id)
                line->customerPackageId.reset();
        redraw();
        return;
    }
    armedCardId_ = card->id;
    redraw();
    // The card is passed by value, so the coroutine keeps its own copy if packages_ is replaced
    // while it waits.
    start(applyArmedCard(*card));
}

// Puts the card on the active guest's covered lines that have none yet, in list order, until its
// room is used up: with room for two and three matching lines, the first two get it. Only if no
// line took it does a card for a single service go on to add that service.
QCoro::Task<> BookingFormViewModel::applyArmedCard(customers::CustomerPackageDto card) {
    std::int64_t n = capacityFor(card);
    bool taken = false;
    for (auto& line : lines_) {
        if (n <= 0)
            break;
        if (line->guestIndex != activeGuest_ || line->customerPackageId || !card.covers(line->service.categoryId, line->service.id))
            continue;
        line->customerPackageId = card.id;
        taken = true;
        --n;
    }
    if (taken) {
        redraw();
        co_return;
    }
    if (card.serviceId && n > 0)
        co_await redeemSingleServiceCard(card, *card.serviceId);
}

// Uses the card for its one service, on a line the guest already has or else on a new one. Nothing
// happens when the service is not among the active ones.
QCoro::Task<> BookingFormViewModel::redeemSingleServiceCard(customers::CustomerPackageDto card, std::int64_t serviceId) {
    const std::shared_ptr<bool> alive = alive_;
    const std::int64_t g = activeGuest_;
    if (!ports_.activeServices)
        co_return;
    const std::vector<models::ServiceDto> services = co_await ports_.activeServices();
    if (!*alive)
        co_return;
    const auto service = std::find_if(services.begin(), services.end(), [&](const auto& s) { return s.id == serviceId; });
    if (service == services.end())
        co_return;
    // Searched after the wait, since a matching line may have been added while the services were
    // loading.
    const auto existing = std::find_if(lines_.begin(), lines_.end(), [&](const LinePtr& l) {
        return l->guestIndex == g && l->service.id == serviceId && !l->customerPackageId;
    });
    if (existing == lines_.end()) {
        const std::optional<int> left = servicesLeftFor(g);
        // No limit is read as room for one more, so walk-in tickets pass.
        if (left.value_or(1) < 1) {
            toast(ToastKind::error, servicesPerGuestLimitText());
            co_return;
        }
        auto line = std::make_shared<BookingLine>();
        line->service = *service;
        line->guestIndex = g;
        line->customerPackageId = card.id;
        const int at = insertLine(line);
        normalizeTiming();
        // The position is looked up again after normalizeTiming, with the insert position as
        // fallback.
        activeLine_ = indexOf(line).value_or(at);
    } else {
        (*existing)->customerPackageId = card.id;
        activeLine_ = int(existing - lines_.begin());
    }
    redraw();
    co_await refreshResources();
}

// Loads the customer's cards and arms the one the form was opened with. A failure is reported as a
// warning and not passed on, so the form can be used without the card.
QCoro::Task<> BookingFormViewModel::armInitialPackage(std::int64_t customerId, std::int64_t packageId) {
    const std::shared_ptr<bool> alive = alive_;
    if (!ports_.packages)
        co_return;
    // Copied before the wait, because the read may fail after the form is gone and the handler
    // below must then work without touching a member.
    const auto report = ports_.report;
    const auto read = ports_.packages;
    try {
        std::vector<customers::CustomerPackageDto> cards = co_await read(customerId);
        if (!*alive)
            co_return;
        // Stored before arming, because armPackageCard looks the card up in packages_.
        packages_[customerId] = cards;
        for (const auto& c : cards)
            if (c.id == packageId) {
                armPackageCard(int(c.id));
                break;
            }
    } catch (...) {
        if (report) {
            obs::ObsEventDraft draft;
            draft.type = "error";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "booking_modal: arm initial package failed (" + obs::failureText(std::current_exception()) + ")";
            draft.context["reason"] = "arm_initial_package_failed";
            draft.context["screen"] = "dashboard";
            draft.error = std::current_exception();
            report(std::move(draft));
        }
    }
}

} // namespace glimmerpad::booking
