/*
 * Opens the staff picker for a cart row and turns the answer into a staff record. The view model
 * gets its texts and options first, then the staff list or a load failure, and only then is the
 * dialog awaited. The list comes from the same source that is searched afterwards, so the picked
 * id can be turned back into a full record. The model lives until the dialog closes and takes its
 * language follower with it.
 */
#include "features/cart/presentation/cart_staff_pick.h"

#include "core/observability/obs_event.h"
#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/presentation/staff_picker.h"
#include "features/staff/presentation/staff_picker_dialogs.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

#include <QCoreApplication>
#include <QEvent>

namespace glimmerpad::checkin {

namespace {

// Runs its action on every change of the active language while it lives.
class LanguageFollower : public QObject {
public:
    LanguageFollower(std::function<void()> action, QObject* parent) : QObject(parent), action_(std::move(action)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    // A filter on the application object sees the events of the other objects too, and a language
    // change also reaches windows. Checking the watched object runs the action for the
    // application's own event, not again for each window. The base call returns false, so the
    // event still reaches its target.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
            action_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

} // namespace

QCoro::Task<std::optional<std::optional<staff::StaffDto>>>
pickCartRowStaff(KitDialogs* dialogs, staff::StaffScheduleCache* schedule, CartStaffPickRequest request) {
    if (!dialogs)
        co_return std::nullopt;
    auto* vm = new StaffPickerViewModel();
    const auto word = [vm, title = request.title, anyLabel = request.anyLabel] {
        vm->setTitle(title ? title() : QString());
        vm->setAnyLabel(anyLabel ? anyLabel() : tr3("Any", "任意", "任意"));
    };
    word();
    // The follower is a child of the model it words, so it is destroyed with the model and the raw
    // pointer held by the action does not outlive its target.
    new LanguageFollower(word, vm);
    vm->setCategory(request.categoryId);
    vm->setCurrentStaffId(request.currentStaffId);
    vm->setShowBusy(request.showBusy);
    vm->setTagOffShift(request.tagOffShift);
    // Declared outside the try because the lookup after the dialog needs it. It stays empty when
    // the load fails.
    staff::StaffPickerSource source;
    try {
        // Thrown inside the try so that a missing cache takes the same path as a failed load and
        // the dialog still opens.
        if (!schedule)
            throw std::runtime_error("the staff list is not available");
        source = co_await schedule->staffPickerSource(QStringLiteral("now"));
        vm->setList(staffPickerListOf(staff::buildStaffPickerList(source.active, source.all, staff::StaffPickerBasis::day,
                                                           request.categoryId, source.onDuty, {},
                                                           request.currentStaffId)));
    } catch (...) {
        // The picker shows the failure; "Any" still clears the staff member.
        vm->setLoadFailed(QString::fromStdString(obs::failureText(std::current_exception())));
    }
    const auto picked = co_await StaffPickerDialogs(*dialogs).showStaffPicker(vm);
    vm->deleteLater();
    if (!picked)
        co_return std::nullopt;
    // The outer optional tells a closed dialog from an answer; an answer with an empty inner
    // optional is "Any".
    if (!*picked)
        co_return std::optional<std::optional<staff::StaffDto>>(std::optional<staff::StaffDto>());
    // The active list is searched first, so its record wins when an id is in both lists.
    for (const auto* list : {&source.active, &source.all})
        for (const auto& s : *list)
            if (s.id == **picked)
                co_return std::optional<std::optional<staff::StaffDto>>(std::optional<staff::StaffDto>(s));
    co_return std::nullopt;
}

} // namespace glimmerpad::checkin
