/*
 * Loads a list of choices, tracks which ids are selected, and answers once with the chosen entries
 * or with a cancel. For the staff kind, a loaded list also starts one availability read per
 * member, and their answers fill in the rows as they arrive. An availability source has to be set
 * before load finishes, or readAvailability called afterwards, for states to appear. Coroutines
 * share the alive flag with the destructor and test it after each wait before touching members.
 */
#include "features/ticket/presentation/ticket_filter_picker_view_model.h"

#include "core/observability/obs_event.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

namespace glimmerpad::ticket {

TicketFilterPickerViewModel::TicketFilterPickerViewModel(QString kind, std::vector<std::int64_t> initialIds, Loader loader,
                                                         QObject* parent)
    : QObject(parent), kind_(std::move(kind)), selected_(std::move(initialIds)), loader_(std::move(loader)) {}

QCoro::Task<> TicketFilterPickerViewModel::load() {
    // The copied shared pointer keeps the flag itself alive in the coroutine after the view model
    // is gone; reading alive_ through the object would not work then.
    const auto alive = alive_;
    try {
        auto list = co_await loader_();
        if (!*alive)
            co_return;
        list_ = std::move(list);
        failed_ = false;
    } catch (...) {
        if (!*alive)
            co_return;
        // An earlier list stays shown; the failure shows only without one.
        failed_ = true;
        errorText_ = QString::fromStdString(obs::failureText(std::current_exception()));
    }
    emit changed();
    // Also runs after a failed reload that kept an earlier list, so the states are still
    // refreshed.
    if (list_)
        readAvailability();
}

void TicketFilterPickerViewModel::readAvailability() {
    if (kind_ != QLatin1String("staff") || !availabilityOf_ || !list_)
        return;
    // A later round overtakes the answers of an earlier one still under way.
    const std::uint64_t round = ++availabilityRound_;
    // The reads are started without waiting for one another, so answers can come in any order.
    for (const auto& c : *list_)
        readOne(c.id, round);
}

QCoro::Task<> TicketFilterPickerViewModel::readOne(std::int64_t staffId, std::uint64_t round) {
    const auto alive = alive_;
    std::optional<staff::AvailabilityState> state;
    try {
        state = co_await availabilityOf_(staffId);
    } catch (...) {
        // A failed read shows the member as off, like one not read yet.
    }
    // If round 2 starts while round 1 is still reading, round 1's late answers stop here and
    // cannot overwrite newer ones.
    if (!*alive || round != availabilityRound_)
        co_return;
    // Without an answer the old entry is removed, so availabilityName falls back to "off" instead
    // of repeating an outdated state.
    if (state)
        availability_[staffId] = *state;
    else
        availability_.erase(staffId);
    emit changed();
}

QString TicketFilterPickerViewModel::state() const {
    if (list_)
        return QStringLiteral("ready");
    return failed_ ? QStringLiteral("failed") : QStringLiteral("loading");
}

QVariantMap TicketFilterPickerViewModel::texts() const {
    const bool staff = kind_ == QLatin1String("staff");
    return {{"title", staff ? tr3("Staff", "服務員", "服务员") : tr3("Service", "服務項目", "服务项目")},
            {"all", staff ? tr3("All Staff", "所有員工", "所有员工") : tr3("All Service", "所有服務", "所有服务")},
            {"done", tr3("Done", "完成", "完成")},
            {"cancel", tr3("Cancel", "取消", "取消")}};
}

QString TicketFilterPickerViewModel::availabilityName(std::int64_t staffId) const {
    const auto it = availability_.find(staffId);
    if (it == availability_.end())
        return QStringLiteral("off");
    switch (it->second) {
    case staff::AvailabilityState::available:
        return QStringLiteral("available");
    case staff::AvailabilityState::busy:
        return QStringLiteral("busy");
    case staff::AvailabilityState::onLeave:
        return QStringLiteral("onLeave");
    case staff::AvailabilityState::off:
        break;
    }
    return QStringLiteral("off");
}

QVariantList TicketFilterPickerViewModel::rows() const {
    QVariantList out;
    if (!list_)
        return out;
    // Pointers into list_ are sorted, leaving the list in its own order, which confirm relies on.
    std::vector<const PickerChoice*> sorted;
    for (const auto& c : *list_)
        sorted.push_back(&c);
    // Plain comparison of the texts: capitals sort before small letters.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PickerChoice* a, const PickerChoice* b) { return QString::compare(a->name, b->name) < 0; });
    for (const auto* c : sorted) {
        const bool selected = std::find(selected_.begin(), selected_.end(), c->id) != selected_.end();
        out << QVariantMap{{"id", QVariant::fromValue<qlonglong>(c->id)},
                           {"name", c->name},
                           {"initial", c->name.isEmpty() ? QStringLiteral("?") : c->name.left(1).toUpper()},
                           {"selected", selected},
                           {"availability", availabilityName(c->id)}};
    }
    return out;
}

// Removing the last selected id leaves the selection empty, which counts as all: with only 5
// selected, toggle(5) makes allSelected true.
void TicketFilterPickerViewModel::toggle(qlonglong id) {
    const auto it = std::find(selected_.begin(), selected_.end(), id);
    if (it != selected_.end())
        selected_.erase(it);
    else
        selected_.push_back(id);
    emit changed();
}

void TicketFilterPickerViewModel::selectAll() {
    selected_.clear();
    emit changed();
}

// Walks the list, not the selection: with 3, 7, 9 listed and 9, 3 selected in that order, the
// result is 3, 9. Selected ids the list lacks are left out.
void TicketFilterPickerViewModel::confirm() {
    if (answered_)
        return;
    std::vector<PickerChoice> chosen;
    // The last list known; none ever read answers all (an empty choice).
    if (list_)
        for (const auto& c : *list_)
            if (std::find(selected_.begin(), selected_.end(), c.id) != selected_.end())
                chosen.push_back(c);
    // Set before finished is emitted, so a listener can read the result at once.
    result_ = std::move(chosen);
    answered_ = true;
    emit finished();
}

// Leaves result_ unset, which keeps a cancel distinct from confirming an empty choice.
void TicketFilterPickerViewModel::cancel() {
    if (answered_)
        return;
    answered_ = true;
    emit finished();
}

} // namespace glimmerpad::ticket
