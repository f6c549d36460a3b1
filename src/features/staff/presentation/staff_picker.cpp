/*
 * Turns the staff list built by the data layer into what the picker dialog shows, and reports the
 * choice once. staffPickerListOf converts the list and setList stores it; tiles, counts, widths
 * and texts are then worked out from list_ at each read, so a setter just stores its value and
 * signals. pick, pickAny and cancel share closed_, which lets the first of them that succeeds emit
 * finished and silences the rest. The free functions at the end serve the field that opens the
 * picker.
 */
#include "features/staff/presentation/staff_picker.h"

#include "core/utils/name_utils.h"
#include "features/staff/data/staff_availability.h"

#include "shared/l10n/app_localizations.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace glimmerpad {

namespace {

constexpr double kStaffTileWidth = 216;
constexpr double kStaffTileGap = 10;
constexpr double kStaffPickerPad = 24;
constexpr double kStaffPickerMinWidth = 380;

// Gaps lie between tiles only: three columns take 3 * 216 + 2 * 10 = 668, one takes 216. Expects
// at least one column.
double staffPanelWidth(int columns) {
    return columns * kStaffTileWidth + (columns - 1) * kStaffTileGap;
}

} // namespace

namespace {

StaffPickerEntry staffPickerEntryOf(const staff::StaffPickerEntry& e) {
    StaffPickerEntry out;
    out.staffId = e.staff.id;
    out.name = e.staff.name;
    out.roleName = e.staff.roleName;
    out.initials = utils::initialsOf(e.staff.name);
    out.active = e.staff.isActive;
    // The two enums are matched by name, so their order may differ. Without a reason the entry
    // keeps its default, none.
    if (e.reason) {
        switch (*e.reason) {
        case staff::StaffPickerReason::offShift: out.reason = StaffPickerReason::offShift; break;
        case staff::StaffPickerReason::notSetUp: out.reason = StaffPickerReason::notSetUp; break;
        case staff::StaffPickerReason::onLeave: out.reason = StaffPickerReason::onLeave; break;
        case staff::StaffPickerReason::busy: out.reason = StaffPickerReason::busy; break;
        }
    }
    // An empty label later makes the tile fall back to the general "Busy" text.
    out.busyLabel = e.busyLabel.value_or(QString());
    out.inShiftSet = e.inShiftSet;
    return out;
}

} // namespace

// Keeps the order of both lists, and keeps the current member apart from them.
StaffPickerList staffPickerListOf(const staff::StaffPickerList& list) {
    StaffPickerList out;
    if (list.current)
        out.current = staffPickerEntryOf(*list.current);
    for (const auto& e : list.available)
        out.available.push_back(staffPickerEntryOf(e));
    for (const auto& e : list.unavailable)
        out.unavailable.push_back(staffPickerEntryOf(e));
    out.noActiveStaffForCategory = list.noActiveStaffForCategory;
    return out;
}

// An empty panel still counts as one column, so widths stay positive: 0 gives 1, 2 gives 2, 7
// gives 3.
int staffPickerColumns(int count) {
    if (count < 1)
        return 1;
    return std::min(count, 3);
}

std::pair<int, int> staffPickerPanelColumns(int availableCount, int otherCount) {
    const int main = staffPickerColumns(availableCount);
    // A column takes 226 with its gap, but the last one has no gap, so one gap is added before
    // dividing. With five available, main is 3 columns or 668 wide, left is 310 and room is 1;
    // with two available, left is 536 and room is 2.
    const double left = 968 - (main * kStaffTileWidth + (main - 1) * kStaffTileGap) + kStaffTileGap;
    const int room = std::max(1, int(std::floor(left / (kStaffTileWidth + kStaffTileGap))));
    return {main, std::min(staffPickerColumns(otherCount), room)};
}

void StaffPickerViewModel::setList(StaffPickerList list) {
    // showOthers_ is not reset, so a panel the user opened or closed stays that way when new data
    // arrives.
    list_ = std::move(list);
    failed_ = false;
    emit changed();
}

void StaffPickerViewModel::setLoadFailed(const QString& failureText) {
    failed_ = true;
    // Compared with the last failure only, so a retry that fails the same way is not reported
    // again. setList leaves this text alone, so a good load in between does not change that.
    if (failureText != lastLoadError_) {
        lastLoadError_ = failureText;
        // The second argument is the text before the first colon: "Timeout: no answer" gives
        // "Timeout", and a text without a colon is passed whole.
        if (reportLoadFailure)
            reportLoadFailure(QStringLiteral("StaffPicker staff list load failed: ") + failureText,
                              failureText.section(QLatin1Char(':'), 0, 0));
    }
    emit changed();
}

// A list outranks a failure, so Failed shows only while no list has arrived.
int StaffPickerViewModel::status() const {
    if (list_)
        return Ready;
    return failed_ ? Failed : Loading;
}

// The pointers lead into list_ and are valid until setList replaces it, so they must not be
// stored.
std::vector<const StaffPickerEntry*> StaffPickerViewModel::mainEntries() const {
    std::vector<const StaffPickerEntry*> out;
    if (!list_)
        return out;
    if (list_->current)
        out.push_back(&*list_->current);
    for (const auto& e : list_->available)
        out.push_back(&e);
    return out;
}

// Both column counts come from one calculation, because the width of the main panel limits the
// other. Before a list arrives both are 1.
int StaffPickerViewModel::mainColumns() const {
    return staffPickerPanelColumns(int(mainEntries().size()), list_ ? int(list_->unavailable.size()) : 0).first;
}

int StaffPickerViewModel::otherColumns() const {
    return staffPickerPanelColumns(int(mainEntries().size()), list_ ? int(list_->unavailable.size()) : 0).second;
}

bool StaffPickerViewModel::othersOpen() const {
    if (!list_ || list_->unavailable.empty())
        return false;
    // The user's own choice outranks the default below, which opens the panel when there is nobody
    // available to offer or no active staff for the category.
    if (showOthers_)
        return *showOthers_;
    return list_->available.empty() || list_->noActiveStaffForCategory;
}

double StaffPickerViewModel::mainWidth() const {
    // The dialog's minimum without its padding is 380 - 48 = 332. One column of 216 is widened to
    // that; two columns, 442, stay as they are.
    return std::max(kStaffPickerMinWidth - 2 * kStaffPickerPad, staffPanelWidth(mainColumns()));
}

double StaffPickerViewModel::otherWidth() const {
    return staffPanelWidth(otherColumns());
}

// With two main columns and one other column open: 442 + 24 + 1 + 216 = 683, plus 48 of padding
// gives 731. With the other panel closed, the same main panel gives 490.
double StaffPickerViewModel::contentWidth() const {
    double total = mainWidth();
    if (othersOpen())
        total += kStaffPickerPad + 1 + otherWidth();
    return std::max(kStaffPickerMinWidth, total + 2 * kStaffPickerPad);
}

QString StaffPickerViewModel::hint() const {
    if (!list_)
        return {};
    // Checked first because it is the more specific cause; the second hint could hold at the same
    // time.
    if (list_->noActiveStaffForCategory)
        return tr3("No active technician is set up for this service. Reactivate one or add the category to an "
                      "active staff member under Settings → Staff.",
                      "這項服務目前沒有可用的技師。請重新啟用技師，或到 設定 → 員工，為在職員工加上此服務的類別。",
                      "这项服务目前没有可用的技师。请重新启用技师，或到 设置 → 员工，为在职员工加上此服务的类别。");
    const bool noneAvailable = list_->available.empty() && !list_->unavailable.empty();
    // Having no current member counts as unavailable too. A current member without a reason can do
    // the service, so the second hint would be untrue and is held back.
    const bool currentUnavailable = !list_->current || list_->current->reason != StaffPickerReason::none;
    if (noneAvailable && category_ && currentUnavailable)
        return tr3("No one set up for this service is on shift. Showing other staff.",
                      "沒有已設定這項服務、且有排班的技師，以下為其他員工",
                      "没有已设置这项服务、且有排班的技师，以下为其他员工");
    return {};
}

// False until a list is there, so loading or failing is not shown as having no staff.
bool StaffPickerViewModel::noStaff() const {
    return list_ && !list_->current && list_->available.empty() && list_->unavailable.empty();
}

QString StaffPickerViewModel::showMoreText() const {
    if (!list_ || list_->unavailable.empty())
        return {};
    if (othersOpen())
        return tr3("Show less", "收合", "收合");
    const QString n = QString::number(list_->unavailable.size());
    return tr3(QStringLiteral("Show more (") + n + QStringLiteral(")"),
               QStringLiteral("顯示更多（") + n + QStringLiteral("）"),
               QStringLiteral("显示更多（") + n + QStringLiteral("）"));
}

// Off shift and not set up are just warnings, while time off and busy block the pick. The current
// member can be picked whatever the reason. tile and pick both ask here, so what looks tappable
// and what is accepted agree.
bool StaffPickerViewModel::tappable(const StaffPickerEntry& e, bool isCurrent) const {
    return isCurrent || (e.reason != StaffPickerReason::onLeave && e.reason != StaffPickerReason::busy);
}

QVariantMap StaffPickerViewModel::tile(const StaffPickerEntry& e, bool isCurrent) const {
    QStringList tags;
    // The tags keep a fixed order: current, inactive, then at most one for the reason.
    if (isCurrent)
        tags << tr3("Current", "目前", "目前");
    if (!e.active)
        tags << tr3("Inactive", "已停用", "已停用");
    switch (e.reason) {
    case StaffPickerReason::offShift:
        tags << tr3("Off shift", "未排班", "未排班");
        break;
    case StaffPickerReason::notSetUp:
        tags << tr3("Not set up for this service", "未設定這項服務", "未设置这项服务");
        break;
    case StaffPickerReason::onLeave:
        tags << tr3("Time off", "請假", "请假");
        break;
    case StaffPickerReason::busy:
        tags << (e.busyLabel.isEmpty() ? tr3("Busy", "忙碌中", "忙碌中") : e.busyLabel);
        break;
    case StaffPickerReason::none:
        // Only for a list without a category, where asked for: the entry carries no reason then,
        // and its place outside the shift set is the remaining sign.
        if (tagOffShift_ && !category_ && !e.inShiftSet)
            tags << tr3("Off shift", "未排班", "未排班");
        break;
    }
    QVariantMap m;
    // The explicit qint64 gives the variant Qt's own 64-bit type, also on platforms where
    // std::int64_t is a different type of the same size.
    m[QStringLiteral("staffId")] = QVariant::fromValue<qint64>(e.staffId);
    m[QStringLiteral("name")] = e.name;
    m[QStringLiteral("roleName")] = e.roleName;
    m[QStringLiteral("initials")] = e.initials;
    m[QStringLiteral("tags")] = tags;
    m[QStringLiteral("busyNow")] = showBusy_ && busyNow_.contains(e.staffId);
    m[QStringLiteral("busyNowText")] = tr3("Busy", "忙碌中", "忙碌中");
    // Goes by the id that was set, not by the list's current entry, so a tile in either panel can
    // be marked.
    m[QStringLiteral("selected")] = currentId_ && *currentId_ == e.staffId;
    m[QStringLiteral("tappable")] = tappable(e, isCurrent);
    return m;
}

StaffPickerViewModel::StaffPickerViewModel(QObject* parent) : QObject(parent) {
    // The view-model is the parent, so the catalogue is deleted with it. A language switch is
    // passed on as changed, which makes QML read the worded properties again.
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, &StaffPickerViewModel::changed);
}

// Has to list the same members as mainEntries and mainCount, since the columns and the repeated
// tiles are sized by those.
QVariantList StaffPickerViewModel::mainTiles() const {
    QVariantList out;
    if (!list_)
        return out;
    if (list_->current)
        out << tile(*list_->current, true);
    for (const auto& e : list_->available)
        out << tile(e, false);
    return out;
}

QVariantList StaffPickerViewModel::otherTiles() const {
    QVariantList out;
    if (!list_)
        return out;
    for (const auto& e : list_->unavailable)
        out << tile(e, false);
    return out;
}

int StaffPickerViewModel::mainCount() const {
    if (!list_)
        return 0;
    return int(list_->available.size()) + (list_->current ? 1 : 0);
}

int StaffPickerViewModel::otherCount() const { return list_ ? int(list_->unavailable.size()) : 0; }

void StaffPickerViewModel::toggleOthers() {
    // Starts from what is shown, not from the stored choice. If the panel is open by default, the
    // first tap therefore stores false and closes it.
    showOthers_ = !othersOpen();
    emit changed();
}

void StaffPickerViewModel::pick(const QVariant& staffId) {
    if (closed_ || !list_)
        return;
    const std::int64_t id = staffId.toLongLong();
    auto find = [&]() -> std::pair<const StaffPickerEntry*, bool> {
        // The current member is looked up first, so an id that is also in one of the lists still
        // counts as current and stays tappable.
        if (list_->current && list_->current->staffId == id)
            return {&*list_->current, true};
        for (const auto* v : {&list_->available, &list_->unavailable})
            for (const auto& e : *v)
                if (e.staffId == id)
                    return {&e, false};
        return {nullptr, false};
    };
    const auto [entry, isCurrent] = find();
    if (!entry || !tappable(*entry, isCurrent))
        return;
    // Set before the signal, so a handler that calls cancel or pick again does not cause a second
    // result.
    closed_ = true;
    QVariantMap result;
    result[QStringLiteral("staffId")] = QVariant::fromValue<qint64>(id);
    emit finished(result);
}

void StaffPickerViewModel::pickAny() {
    if (closed_ || !anyLabel_)
        return;
    closed_ = true;
    QVariantMap result;
    // A valid variant holding null means any staff member, which the receiver can tell apart from
    // the invalid variant that cancel sends.
    result[QStringLiteral("staffId")] = QVariant::fromValue(nullptr);
    emit finished(result);
}

void StaffPickerViewModel::cancel() {
    if (closed_)
        return;
    closed_ = true;
    emit finished(QVariant());
}

std::optional<QString> staffPickerFieldName(const std::optional<QString>& shownName,
                                            std::optional<std::int64_t> currentStaffId,
                                            const std::optional<QString>& anyLabel,
                                            const std::function<std::optional<QString>(std::int64_t)>& nameOf) {
    if (shownName)
        return shownName;
    // An assigned member without a known name gives nothing and does not fall through to the
    // any-staff label, which would wrongly say that nobody is assigned.
    if (currentStaffId)
        return nameOf ? nameOf(*currentStaffId) : std::nullopt;
    return anyLabel;
}

bool staffPickerPickChanges(std::optional<std::int64_t> picked, std::optional<std::int64_t> current) {
    // An empty optional differs from every id, 0 included, so going from a member to any staff
    // counts as a change.
    return picked != current;
}

} // namespace glimmerpad
