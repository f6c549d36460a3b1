/*
 * Holds the fields of the staff form, cleans them as they are typed and checks them before handing
 * them to the opener's save as a map. Setters and both list queries report through one changed
 * signal, so QML re-reads the getters after any of them. Submitting validates first, then marks
 * the form as saving, waits for the save, and either emits finished with the map or puts the
 * refusal beside its field and in a toast. The form may be destroyed during that wait, which a
 * shared flag tells the coroutine. Rates are percentages in the fields (40) and fractions in the
 * map (0.4).
 */
#include "features/settings/presentation/staff_form_view_model.h"

#include "core/network/client/api_client.h"
#include "core/utils/phone.h"
#include "features/booking/data/booking_deposit_settings.h"
#include "features/booking/presentation/deposit_form_save.h"
#include "features/settings/data/catalogue_dtos.h"
#include "features/staff/data/role_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/guarded_mutation.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace glimmerpad::settings {

namespace {

// Reads field text as a finite number: " 12.5 " gives 12.5, while empty text, letters, "inf" and
// "nan" give none. Each caller decides whether none is an error or a 0.
std::optional<double> staffFormNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString staffPinInUseText() {
    return tr3("This PIN is already used by another staff member.", "此 PIN 已被其他員工使用。", "此 PIN 已被其他员工使用。");
}

QString staffFormFailureText() {
    return tr3("Something went wrong. Please try again.", "發生錯誤，請再試一次。", "发生错误，请再试一次。");
}

// Accepts ASCII digits only. This is stricter than the filter in setPin, whose isDigit also lets
// through decimal digits of other scripts.
bool staffPinFourDigits(const QString& pin) {
    if (pin.size() != 4)
        return false;
    return std::all_of(pin.begin(), pin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

QString trimRate(double value) {
    if (value == std::round(value))
        return QString::number(static_cast<qint64>(std::llround(value)));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Copies the edited member into field text, then sets up both list queries. Each query gets its
// fetch before it is watched and loaded, since a reload has nothing to run without one.
StaffFormScreenViewModel::StaffFormScreenViewModel(StaffAdminServices services, std::optional<staff::StaffDto> member,
                                                   Save save, CategoriesFetch categories, QObject* parent)
    : QObject(parent), services_(std::move(services)), member_(std::move(member)), save_(std::move(save)),
      roles_(new QueryOf<std::vector<staff::RoleDto>>(QStringLiteral("staffFormRoles"), this)),
      categories_(new QueryOf<std::vector<CategoryDto>>(QStringLiteral("staffFormCategories"), this)) {
    // The starting rate of a new member; an edited member's own rate replaces it below.
    percent_ = QStringLiteral("40");
    if (member_) {
        const staff::StaffDto& m = *member_;
        name_ = m.name;
        phone_ = m.phone ? utils::formatPhone(*m.phone) : QString();
        // The stored rate is a fraction, so 0.4 shows as 40. runSubmit divides by 100 again.
        percent_ = trimRate(m.defaultCommissionRate * 100);
        flat_ = m.commissionFlat ? trimRate(*m.commissionFlat) : QString();
        // An hourly rate of 0 shows as an empty field, and runSubmit reads an empty field back as
        // 0, so an untouched form keeps the value.
        hourly_ = m.hourlyRate > 0 ? trimRate(m.hourlyRate) : QString();
        roleId_ = m.roleId;
        commissionType_ = m.commissionType;
        // Drops repeated ids. toggleCategory erases one entry per call, so a duplicate would leave
        // the category selected after it was switched off.
        for (std::int64_t id : m.serviceCategoryIds)
            if (std::find(selected_.begin(), selected_.end(), id) == selected_.end())
                selected_.push_back(id);
        depositRequired_ = m.bookingDepositRequired;
        providesServices_ = m.providesServices;
    }
    const ScreenServices s = services_.screen;
    roles_->setFetch([s]() {
        // The inner lambda captures nothing and takes the services as a parameter, which puts them
        // in the coroutine frame. Captures would belong to the temporary lambda object, which is
        // gone once the coroutine first suspends.
        return [](ScreenServices s) -> QCoro::Task<std::vector<staff::RoleDto>> {
            staff::RoleRepository repository(s.requireClient());
            co_return co_await repository.getAll();
        }(s);
    });
    roles_->watch(services_.screen, {models::DataDomain::staff});
    categories_->setFetch(std::move(categories));
    categories_->watch(services_.screen, {models::DataDomain::catalogue});
    connect(roles_, &Query::changed, this, &StaffFormScreenViewModel::changed);
    connect(categories_, &Query::changed, this, &StaffFormScreenViewModel::changed);
    // Texts such as the title are built in their getters, so announcing a change is enough to have
    // them read again in the new language.
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
    roles_->reload();
    if (categories_)
        categories_->reload();
}

// runSubmit keeps its own copy of this flag and tests it after its wait, before it touches a
// member.
StaffFormScreenViewModel::~StaffFormScreenViewModel() {
    *alive_ = false;
}

QString StaffFormScreenViewModel::title() const {
    return member_ ? tr3("Edit Staff", "編輯員工", "编辑员工") : tr3("Add Staff", "新增員工", "新增员工");
}

// Setting the same name again still goes through while the field is marked as missing, so that the
// mark is cleared.
void StaffFormScreenViewModel::setName(const QString& v) {
    if (v == name_ && !nameMissing_)
        return;
    name_ = v;
    nameMissing_ = false;
    emit changed();
}

// Keeps the first ten digits and drops the rest, so "555-123-45678" is formatted from 5551234567.
// The comparison is made on formatted text, because that is what the field holds.
void StaffFormScreenViewModel::setPhone(const QString& v) {
    QString digits;
    for (QChar c : v)
        if (c.isDigit() && digits.size() < 10)
            digits.append(c);
    const QString formatted = utils::formatPhone(digits);
    if (formatted == phone_)
        return;
    phone_ = formatted;
    emit changed();
}

// Keeps the first four digits: "12a345" becomes "1234". An unchanged PIN returns early only when
// no error is showing, so typing a refused PIN again clears its message.
void StaffFormScreenViewModel::setPin(const QString& v) {
    QString digits;
    for (QChar c : v)
        if (c.isDigit() && digits.size() < 4)
            digits.append(c);
    if (digits == pin_ && pinError_.isEmpty())
        return;
    pin_ = digits;
    pinError_.clear();
    emit changed();
}

void StaffFormScreenViewModel::setPercent(const QString& v) {
    percent_ = v;
    commissionError_.clear();
    emit changed();
}

void StaffFormScreenViewModel::setFlat(const QString& v) {
    flat_ = v;
    commissionError_.clear();
    emit changed();
}

void StaffFormScreenViewModel::setHourly(const QString& v) {
    if (v == hourly_)
        return;
    hourly_ = v;
    emit changed();
}

// Whatever is not "flat" becomes "percent", so the type has just two values. The texts of both
// rates are kept, and switching back brings the earlier entry up again.
void StaffFormScreenViewModel::setCommissionType(const QString& v) {
    commissionType_ = v == u"flat" ? QStringLiteral("flat") : QStringLiteral("percent");
    commissionError_.clear();
    emit changed();
}

void StaffFormScreenViewModel::chooseRole(qint64 id) {
    roleId_ = id;
    emit changed();
}

void StaffFormScreenViewModel::setProvidesServices(bool v) {
    if (v == providesServices_)
        return;
    providesServices_ = v;
    emit changed();
}

void StaffFormScreenViewModel::setDepositRequired(bool v) {
    depositRequired_ = v;
    depositError_.reset();
    emit changed();
}

// New ids go to the end, so the saved list follows the order of selection.
void StaffFormScreenViewModel::toggleCategory(qint64 id) {
    const auto it = std::find(selected_.begin(), selected_.end(), id);
    if (it == selected_.end())
        selected_.push_back(id);
    else
        selected_.erase(it);
    emit changed();
}

// A mode that is still unknown hides the commission fields. runSubmit asks the same question to
// decide whether a missing rate blocks the save.
bool StaffFormScreenViewModel::commissionShown() const {
    const std::optional<QString> mode = services_.commissionMode ? services_.commissionMode() : std::nullopt;
    return mode && *mode == u"staff_rate";
}

// A list that is held wins over a failure, so the form stays usable when a later load fails.
QString StaffFormScreenViewModel::rolesState() const {
    if (roles_->value())
        return QStringLiteral("ready");
    return roles_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
}

QString StaffFormScreenViewModel::rolesError() const { return roles_->failed() ? roles_->errorText() : QString(); }

QVariantList StaffFormScreenViewModel::roleEntries() const {
    QVariantList out;
    if (const auto& roles = roles_->value())
        for (const staff::RoleDto& r : *roles) {
            QVariantMap entry;
            entry.insert(QStringLiteral("value"), qint64(r.id));
            entry.insert(QStringLiteral("label"), r.name);
            out.append(entry);
        }
    return out;
}

QString StaffFormScreenViewModel::categoriesState() const {
    if (categories_->value())
        return QStringLiteral("ready");
    return categories_->failed() ? QStringLiteral("error") : QStringLiteral("loading");
}

QVariantList StaffFormScreenViewModel::categories() const {
    QVariantList out;
    if (const auto& all = categories_->value())
        for (const CategoryDto& c : *all) {
            // Filters the rows only. A selected id whose category is inactive has no row here but
            // stays in the selection and is still part of the saved ids.
            if (c.type != CategoryType::service || !c.isActive)
                continue;
            QVariantMap row;
            row.insert(QStringLiteral("id"), qint64(c.id));
            row.insert(QStringLiteral("name"), c.name);
            row.insert(QStringLiteral("selected"), std::find(selected_.begin(), selected_.end(), c.id) != selected_.end());
            out.append(row);
        }
    return out;
}

bool StaffFormScreenViewModel::depositCardShown() const {
    const std::optional<StaffDepositRule> rule = services_.depositRule ? services_.depositRule() : std::nullopt;
    // Looks at the member as opened, not at the switch, so the card does not vanish while the user
    // turns the mark off.
    const bool stored = member_ && member_->bookingDepositRequired;
    return (rule && rule->enabled) || stored;
}

// A rule that is not known yet counts as off, the same as a disabled one.
bool StaffFormScreenViewModel::depositsOff() const {
    const std::optional<StaffDepositRule> rule = services_.depositRule ? services_.depositRule() : std::nullopt;
    return !rule || !rule->enabled;
}

QString StaffFormScreenViewModel::depositScopeNote() const {
    const std::optional<StaffDepositRule> rule = services_.depositRule ? services_.depositRule() : std::nullopt;
    if (!rule || rule->staffScope == u"all")
        return tr3("The store rule currently covers all staff, so this mark only matters if you switch it to Selected staff.",
                   "目前店家規則套用於所有員工，此標記僅在改為「指定員工」時才有作用。",
                   "目前店家规则套用于所有员工，此标记仅在改为「指定员工」时才有作用。");
    return tr3("Used when the store rule is set to Selected staff.", "當店家規則設為「指定員工」時使用。",
               "当店家规则设为「指定员工」时使用。");
}

QString StaffFormScreenViewModel::depositErrorText() const {
    return depositError_ ? booking::depositFormErrorText(*depositError_) : QString();
}

void StaffFormScreenViewModel::toastError(const QString& text) const {
    if (services_.screen.toast)
        services_.screen.toast->error(text);
}

// Starts the save and drops the task; QCoro tasks begin running at once and do not need an
// awaiting caller.
void StaffFormScreenViewModel::submit() {
    if (!saving_)
        runSubmit();
}

// Checks run in a fixed order: name and commission together, the upper limit of the rate, the PIN,
// then the role. The first step that fails shows its toast and ends the attempt, before the saving
// flag is set. The guard is repeated here because this method is public and can be called without
// submit.
QCoro::Task<> StaffFormScreenViewModel::runSubmit() {
    if (saving_)
        co_return;
    const QString name = name_.trimmed();
    const QString pin = pin_.trimmed();
    // An empty or unreadable hourly rate counts as 0 and does not block the save.
    const double hourly = staffFormNumber(hourly_).value_or(0);
    const bool isNew = !member_;
    const bool staffRate = commissionShown();
    std::optional<double> percent;
    std::optional<double> flat;
    bool commissionMissing = false;
    // With the fields shown, the rate of the chosen type is required: a flat "15" gives flat 15
    // and percent 0. With the fields hidden, the user could not correct an error, so an unreadable
    // percent becomes 0 and an unreadable flat rate is left out.
    if (staffRate && commissionType_ == u"flat") {
        flat = staffFormNumber(flat_);
        commissionMissing = !flat;
        percent = 0;
    } else if (staffRate) {
        percent = staffFormNumber(percent_);
        commissionMissing = !percent;
    } else {
        percent = staffFormNumber(percent_).value_or(0);
        if (commissionType_ == u"flat")
            flat = staffFormNumber(flat_);
    }
    nameMissing_ = name.isEmpty();
    commissionError_ = commissionMissing ? tr3("Please enter a commission rate", "請輸入佣金比例", "请输入佣金比例") : QString();
    emit changed();
    if (nameMissing_ || commissionMissing) {
        toastError(nameMissing_ && commissionMissing ? tr3("Please enter name and commission rate", "請填寫姓名與佣金比例", "请填写姓名与佣金比例")
                   : nameMissing_                   ? tr3("Please enter a name", "請輸入姓名", "请输入姓名")
                                                    : commissionError_);
        co_return;
    }
    // The percent is set here, because a missing one has already returned above. 100 passes and
    // 100.5 is refused.
    if (staffRate && commissionType_ != u"flat" && *percent > 100) {
        commissionError_ = tr3("Commission must be between 0 and 100%", "佣金比例須介於 0 到 100% 之間", "佣金比例须介于 0 到 100% 之间");
        emit changed();
        toastError(commissionError_);
        co_return;
    }
    // A new member needs a PIN. For an edited one an empty field is fine and goes into the map as
    // a null value.
    if (isNew ? !staffPinFourDigits(pin) : !(pin.isEmpty() || staffPinFourDigits(pin))) {
        pinError_ = isNew ? tr3("PIN must be 4 digits", "PIN 必須是 4 位數字", "PIN 必须是 4 位数字")
                          : tr3("New PIN must be 4 digits", "新 PIN 必須是 4 位數字", "新 PIN 必须是 4 位数字");
        emit changed();
        toastError(pinError_);
        co_return;
    }
    // A new member's role is chosen, never assumed: the first role of the list is the owner's.
    if (isNew && !roleId_) {
        toastError(tr3("Please choose a role", "請選擇角色", "请选择角色"));
        co_return;
    }

    QVariantMap values;
    values.insert(QStringLiteral("name"), name);
    values.insert(QStringLiteral("phone"), phone_.trimmed());
    // Null is possible only for an edited member without a role; a new one was stopped above.
    values.insert(QStringLiteral("roleId"), roleId_ ? QVariant(qint64(*roleId_)) : QVariant());
    values.insert(QStringLiteral("pin"), pin.isEmpty() ? QVariant() : QVariant(pin));
    // Back to a fraction: 12.5 becomes 0.125.
    values.insert(QStringLiteral("defaultCommissionRate"), *percent / 100.0);
    values.insert(QStringLiteral("hourlyRate"), hourly);
    values.insert(QStringLiteral("commissionType"), commissionType_);
    // Flat text left over from before a switch to percent is not sent.
    values.insert(QStringLiteral("commissionFlat"), commissionType_ == u"flat" && flat ? QVariant(*flat) : QVariant());
    QVariantList ids;
    // A member who provides no services is saved with an empty list, while the selection itself
    // stays in the form in case the switch is turned back on.
    if (providesServices_)
        for (std::int64_t id : selected_)
            ids.append(qint64(id));
    values.insert(QStringLiteral("serviceCategoryIds"), ids);
    values.insert(QStringLiteral("bookingDepositRequired"), depositRequired_);
    values.insert(QStringLiteral("providesServices"), providesServices_);

    // Set before the wait, so a second submit during it does nothing. It is reset only on failure;
    // after a success the form is finished and accepts no further save.
    saving_ = true;
    depositError_.reset();
    emit changed();
    // Local copies live in the coroutine frame and stay valid even if the form is destroyed during
    // the save.
    const auto alive = alive_;
    const Save save = save_;
    std::exception_ptr failure;
    // The reference to the local exception holds because this frame stays suspended while the
    // action runs. The inner lambda again takes its data as parameters instead of captures.
    std::function<QCoro::Task<>()> action = [save, values, &failure]() {
        return [](Save save, QVariantMap values, std::exception_ptr* failure) -> QCoro::Task<> {
            try {
                co_await save(values);
            } catch (...) {
                *failure = std::current_exception();
                // Thrown on so that runFormSave sees the failure too. The copy kept here is what
                // the PIN check below reads its error code from.
                throw;
            }
        }(save, values, &failure);
    };
    const booking::FormSaveResult result = co_await booking::runFormSave(services_.screen.report, "staff", std::move(action));
    // Nothing of the form may be used before this test, since it may have been destroyed during
    // the save.
    if (!*alive)
        co_return;
    if (result.ok) {
        emit finished(values);
        co_return;
    }
    saving_ = false;
    depositError_ = result.deposit;
    emit changed();
    // A deposit refusal comes first, then a PIN that is already taken, which is also shown at its
    // field; other failures get the general text.
    if (depositError_) {
        toastError(booking::depositFormErrorText(*depositError_));
    } else if (mutationErrorCode(failure) == std::optional<std::string>("pin_in_use")) {
        pinError_ = staffPinInUseText();
        emit changed();
        toastError(pinError_);
    } else {
        toastError(staffFormFailureText());
    }
}

} // namespace glimmerpad::settings
