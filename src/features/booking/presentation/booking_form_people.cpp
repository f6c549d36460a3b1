// The people of a booking: the booker, the companions of a party with their tabs, and keeping guest
// numbers, lines and the selected guest together as guests come and go.

#include "core/utils/contact_normalize.h"
#include "features/booking/presentation/booking_form_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

namespace glimmerpad::booking {

// Guest 0 is the booker, held in customer_; companions live in guests_ and are numbered from 1 in
// list order. Lines point to their guest by that number, so adding or removing someone has to keep
// the drafts, the lines and activeGuest_ in step. The dialog runs await a port, check the shared
// alive flag and only then change the form. Replacing or unlinking a companion's customer also
// takes the package cards off that guest's lines.
std::vector<std::int64_t> BookingFormViewModel::guestIndexes() const {
    std::vector<std::int64_t> out{0};
    for (const auto& g : guests_)
        out.push_back(g.guestIndex);
    return out;
}

// Guest 0 has no draft, so the booker gives null here just as an unknown number does. The pointer
// goes into guests_ and must not be kept across an add, a removal or an await.
const GuestDraft* BookingFormViewModel::draftOf(std::int64_t guestIndex) const {
    for (const auto& g : guests_)
        if (g.guestIndex == guestIndex)
            return &g;
    return nullptr;
}

GuestDraft* BookingFormViewModel::draftOf(std::int64_t guestIndex) {
    for (auto& g : guests_)
        if (g.guestIndex == guestIndex)
            return &g;
    return nullptr;
}

std::optional<models::CustomerDto> BookingFormViewModel::customerOf(std::int64_t guestIndex) const {
    if (guestIndex == 0)
        return customer_;
    const GuestDraft* d = draftOf(guestIndex);
    return d ? d->customer : std::nullopt;
}

// A linked customer's name wins over a typed one. A typed name is trimmed, so "  " counts as no
// name and guestLabel then shows the number alone.
std::optional<QString> BookingFormViewModel::guestNameOf(std::int64_t guestIndex) const {
    if (const auto c = customerOf(guestIndex))
        return c->name;
    const GuestDraft* d = draftOf(guestIndex);
    if (!d || d->name.trimmed().isEmpty())
        return std::nullopt;
    return d->name.trimmed();
}

QString BookingFormViewModel::guestLabel(std::int64_t guestIndex) const {
    QString label = tr3("Guest %1", "客人 %1", "客人 %1").arg(guestIndex + 1);
    if (const auto name = guestNameOf(guestIndex))
        label += QStringLiteral(" (") + *name + QStringLiteral(")");
    return label;
}

// Finds companions with a phone that normalizes but neither a customer nor a name. The booker is
// not looked at.
std::set<std::int64_t> BookingFormViewModel::guestsWithPhoneOnly() const {
    std::set<std::int64_t> out;
    for (const auto& g : guests_)
        if (!g.customer && g.name.trimmed().isEmpty() && utils::normalizePhone(g.phone))
            out.insert(g.guestIndex);
    return out;
}

// Several conflicting lines of one guest collapse into one entry of the set.
std::set<std::int64_t> BookingFormViewModel::conflictGuests() const {
    std::set<std::int64_t> out;
    for (int j : conflictLines())
        out.insert(lines_[std::size_t(j)]->guestIndex);
    return out;
}

// A package belongs to a customer, so a line must not keep its card once the guest is someone
// else. The line's service, staff and resource stay.
void BookingFormViewModel::dropCardsOf(std::int64_t guestIndex) {
    for (auto& line : lines_)
        if (line->guestIndex == guestIndex)
            line->customerPackageId.reset();
}

QCoro::Task<> BookingFormViewModel::pickCustomerRun() {
    // This copy keeps the flag readable after the form is gone; once it reads false, no member may
    // be touched.
    const std::shared_ptr<bool> alive = alive_;
    if (!ports_.pickCustomer)
        co_return;
    const std::optional<models::CustomerDto> picked = co_await ports_.pickCustomer();
    if (!*alive || !picked)
        co_return;
    customer_ = picked;
    customerError_ = false;
    redraw();
    // The risk read is started on its own so that the packages do not wait for it.
    start(loadRisk(picked->id));
    co_await loadPackages(picked->id);
}

QCoro::Task<> BookingFormViewModel::loadRisk(std::int64_t customerId) {
    const std::shared_ptr<bool> alive = alive_;
    if (!ports_.customerRisk)
        co_return;
    network::CustomerRisk read;
    try {
        read = co_await ports_.customerRisk(customerId);
    } catch (...) {
        // No badge.
        co_return;
    }
    if (!*alive)
        co_return;
    // Stored under the customer's id, so a late answer for an earlier customer cannot show up as
    // the current one's risk.
    risks_[customerId] = read;
    redraw();
}

QVariantMap BookingFormViewModel::risk() const {
    QVariantMap m;
    // No customer, a risk not yet read and a low level all lead to a hidden badge.
    const auto it = customer_ ? risks_.find(customer_->id) : risks_.end();
    const bool shown = it != risks_.end() && it->second.level != network::RiskLevel::low;
    m["visible"] = shown;
    if (shown) {
        m["noShows"] = QVariant::fromValue(it->second.noShowCount);
        m["lateCancels"] = QVariant::fromValue(it->second.lateCancelCount);
        m["high"] = it->second.level == network::RiskLevel::high;
    }
    return m;
}

QCoro::Task<> BookingFormViewModel::addNewCustomerRun() {
    const std::shared_ptr<bool> alive = alive_;
    if (!ports_.addCustomer)
        co_return;
    const std::optional<std::int64_t> id = co_await ports_.addCustomer();
    if (!*alive || !id)
        co_return;
    // A failure of this read passes on to the run's detach handler: nothing is attached.
    std::vector<models::CustomerDto> all;
    if (ports_.customers)
        all = co_await ports_.customers();
    if (!*alive)
        co_return;
    // Starts with the id alone, so the new customer can still be attached when the list does not
    // contain them.
    models::CustomerDto found;
    found.id = *id;
    for (const auto& c : all)
        if (c.id == *id)
            found = c;
    bool goOn = true;
    if (ports_.customerAlerts)
        goOn = co_await ports_.customerAlerts(found);
    if (!*alive || !goOn)
        co_return;
    customer_ = found;
    customerError_ = false;
    redraw();
    start(loadRisk(found.id));
    start(loadPackages(found.id));
}

void BookingFormViewModel::clearCustomer() {
    customer_.reset();
    // An armed card and the cards on guest 0's lines came with this customer, so they go too.
    armedCardId_.reset();
    dropCardsOf(0);
    redraw();
}

void BookingFormViewModel::addGuest() {
    if (!isAppointment() || !canAddGuest())
        return;
    GuestDraft draft;
    // With companions 1 and 2 the new one gets 3. This relies on the numbers having no gaps, which
    // removeGuest restores.
    draft.guestIndex = std::int64_t(guests_.size()) + 1;
    guests_.push_back(draft);
    activeGuest_ = draft.guestIndex;
    armedCardId_.reset();
    // The new guest has no lines yet, so none is selected, and refreshResources below then empties
    // the resources section.
    activeLine_.reset();
    recurring_ = false;
    redraw();
    emit revealGuest(int(draft.guestIndex), false);
    start(refreshResources());
}

void BookingFormViewModel::removeGuest(int guestIndexArg) {
    const std::int64_t i = guestIndexArg;
    if (i == 0 || !draftOf(i))
        return;
    // Read before the erase, because afterwards the number belongs to the next guest or to nobody.
    const QString name = guestNameOf(i).value_or(tr3("Guest %1", "客人 %1", "客人 %1").arg(i + 1));
    std::int64_t selected = activeGuest_;
    // The selection follows the renumbering. Removing guest 2 moves a selected 3 to 2 and a
    // selected 2 to 1, while a selected 1 stays.
    if (i == activeGuest_)
        selected = i - 1;
    else if (i < activeGuest_)
        selected = activeGuest_ - 1;

    guests_.erase(std::remove_if(guests_.begin(), guests_.end(), [i](const GuestDraft& g) { return g.guestIndex == i; }),
                  guests_.end());
    lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [i](const LinePtr& l) { return l->guestIndex == i; }),
                 lines_.end());
    // Built from the old numbers, so it must be filled and applied to the lines before the drafts
    // are renumbered. After 2 leaves 1, 2, 3 it holds 1 to 1 and 3 to 2.
    std::map<std::int64_t, std::int64_t> renumber;
    for (std::size_t p = 0; p < guests_.size(); ++p)
        renumber[guests_[p].guestIndex] = std::int64_t(p) + 1;
    for (auto& line : lines_)
        if (line->guestIndex != 0)
            line->guestIndex = renumber[line->guestIndex];
    for (std::size_t p = 0; p < guests_.size(); ++p)
        guests_[p].guestIndex = std::int64_t(p) + 1;
    // These names are matched to lines by position, and the erase has shifted the positions.
    attemptStaffNames_.clear();
    closeLeadingGap();
    activeGuest_ = selected;
    armedCardId_.reset();
    activeLine_ = lastLineOf(selected);
    conflict_.reset();
    redraw();
    emit revealGuest(int(selected), true);
    start(refreshResources());
    start(refreshHoursHint());
    // The booker is not in guests_ and is added here.
    const std::size_t left = guests_.size() + 1;
    const QString count = left == 1 ? QStringLiteral("1 guest") : QStringLiteral("%1 guests").arg(left);
    toast(ToastKind::success,
          tr3(QStringLiteral("Removed %1 · %2 left · guest numbers updated").arg(name, count),
              QStringLiteral("已移除 %1 · 還剩 %2 位 · 客人編號已重新排列").arg(name).arg(left),
              QStringLiteral("已移除 %1 · 还剩 %2 位 · 客人编号已重新排列").arg(name).arg(left)));
}

// Selecting the current guest again changes nothing, so the selected line and an armed card
// survive. The booking checks call this directly to bring up the guest they complain about.
void BookingFormViewModel::selectGuestNow(std::int64_t guestIndex) {
    if (guestIndex == activeGuest_)
        return;
    activeGuest_ = guestIndex;
    armedCardId_.reset();
    activeLine_ = lastLineOf(guestIndex);
    redraw();
    start(refreshResources());
}

void BookingFormViewModel::selectGuest(int guestIndex) {
    if (guestIndex != 0 && !draftOf(guestIndex))
        return;
    // Emitted before the switch, so a tap on the guest already selected still reveals it.
    emit revealGuest(guestIndex, true);
    selectGuestNow(guestIndex);
}

QCoro::Task<> BookingFormViewModel::pickGuestCustomerRun(std::int64_t guestIndex) {
    const std::shared_ptr<bool> alive = alive_;
    if (!ports_.pickCustomer)
        co_return;
    const std::optional<models::CustomerDto> picked = co_await ports_.pickCustomer();
    if (!*alive || !picked)
        co_return;
    // The booker is compared too. The guest's own number is skipped, so picking the same customer
    // again for that guest is allowed.
    for (std::int64_t j : guestIndexes()) {
        if (j == guestIndex)
            continue;
        const auto other = customerOf(j);
        if (other && other->id == picked->id) {
            toast(ToastKind::error,
                  tr3("That customer is already on this booking.", "這位客人已在這筆預約中。", "这位客人已在这笔预约中。"));
            co_return;
        }
    }
    // Looked up after the dialog, since a pointer taken before it could dangle once guests_
    // changes.
    GuestDraft* draft = draftOf(guestIndex);
    if (!draft)
        co_return;
    draft->customer = picked;
    // The linked customer supplies the name now; clearing the typed text also keeps it from coming
    // back after an unlink.
    draft->name.clear();
    draft->phone.clear();
    armedCardId_.reset();
    dropCardsOf(guestIndex);
    redraw();
    co_await loadPackages(picked->id);
}

void BookingFormViewModel::unlinkGuestCustomer(int guestIndex) {
    GuestDraft* draft = draftOf(guestIndex);
    if (!draft)
        return;
    draft->customer.reset();
    draft->name.clear();
    draft->phone.clear();
    armedCardId_.reset();
    dropCardsOf(guestIndex);
    redraw();
}

void BookingFormViewModel::setGuestName(int guestIndex, const QString& name) {
    GuestDraft* draft = draftOf(guestIndex);
    // Equal text stops here, so a field that echoes its value causes no redraw.
    if (!draft || draft->name == name)
        return;
    draft->name = name;
    redraw();
}

void BookingFormViewModel::setGuestPhone(int guestIndex, const QString& phone) {
    GuestDraft* draft = draftOf(guestIndex);
    if (!draft || draft->phone == phone)
        return;
    draft->phone = phone;
    redraw();
}

} // namespace glimmerpad::booking
