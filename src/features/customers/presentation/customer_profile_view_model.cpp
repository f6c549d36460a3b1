/*
 * Holds the form for one customer, new or existing, and saves it. Opening the form copies a record
 * into separate fields, the setters change those fields, and draft() trims them into what is sent.
 * Saving goes through the create callback for a new customer, or through an optional phone
 * confirmation and the repository for an existing one. existing_ also marks the form as open, so a
 * new customer holds an empty record there. Because a save suspends, a session counter raised on
 * each open and close, and a shared alive flag, tell it on resuming whether the form is still the
 * one it started from.
 */
#include "features/customers/presentation/customer_profile_view_model.h"
#include "features/customers/presentation/customer_rows_model.h"

#include "core/utils/date_time_text.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/name_utils.h"
#include "core/utils/phone.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"


#include <algorithm>

namespace glimmerpad::customers {

namespace {

std::optional<QString> profileOrNone(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional(t);
}

// The digits of a phone as a comparable key; none for a blank one.
std::optional<QString> profilePhoneKey(const std::optional<QString>& phone) {
    // Comparing digits keeps a mere difference in formatting, such as brackets or dashes, from
    // counting as a changed phone.
    if (!phone)
        return std::nullopt;
    const QString digits = utils::usDigits(*phone);
    return digits.isEmpty() ? std::nullopt : std::optional(digits);
}

} // namespace

QStringList referralSourceOptions() {
    return {tr3("Walk-in", "自行到訪", "自行到访"), QStringLiteral("Instagram"), QStringLiteral("Facebook"),
            QStringLiteral("Google"), QStringLiteral("Yelp"), tr3("Friend / Family", "親友介紹", "亲友介绍"),
            tr3("Other", "其他", "其他")};
}

CustomerProfileViewModel::CustomerProfileViewModel(ScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // Several properties are texts built in the active language when read, so a language switch
    // has to announce them as changed.
    services_.onLanguageChange(this, [this] { emit changed(); });
}

// A suspended saveNow() holds its own copy of this shared pointer and checks the flag before it
// touches a member again.
CustomerProfileViewModel::~CustomerProfileViewModel() { *alive_ = false; }

QString CustomerProfileViewModel::initials() const { return utils::initialsOf(name_.trimmed()); }

QString CustomerProfileViewModel::birthdayText() const {
    return birthday_ ? dateTimeText(QDateTime(*birthday_, QTime(0, 0)), DateTimePattern::Date, activeLanguage()) : QString();
}

// Without a birthday the picker opens on January 1 thirty years back: any day in 2026 gives
// January 1, 1996.
QDate CustomerProfileViewModel::birthdayPickerStart() const {
    return birthday_ ? *birthday_ : QDate(services_.now().date().year() - 30, 1, 1);
}

QVariantList CustomerProfileViewModel::referralOptions() const {
    QVariantList out;
    for (const QString& o : referralSourceOptions())
        out << QVariantMap{{QStringLiteral("label"), o}, {QStringLiteral("current"), referral_ == o}};
    return out;
}

QString CustomerProfileViewModel::tierName() const {
    return existing_ && existing_->tier ? existing_->tier->name : QString();
}

QString CustomerProfileViewModel::tierForeground() const {
    return existing_ && existing_->tier ? CustomerTierStyle::of(*existing_->tier).foreground : QString();
}

QString CustomerProfileViewModel::tierBackground() const {
    return existing_ && existing_->tier ? CustomerTierStyle::of(*existing_->tier).chipBackground : QString();
}

// The order matters, as edit() sets creating_ to false. The empty record it stores is what lets
// saveNow() see the form as open.
void CustomerProfileViewModel::startNew() {
    edit(CustomerMembershipDto{});
    creating_ = true;
    emit changed();
}

void CustomerProfileViewModel::edit(const CustomerMembershipDto& customer) {
    existing_ = customer;
    creating_ = false;
    notes_.clear();
    // Cuts off a save still running for the customer shown before: it no longer matches the
    // session and leaves these fields alone.
    ++session_;
    name_ = customer.customerName;
    phone_ = customer.phone ? utils::formatPhone(*customer.phone) : QString();
    email_ = customer.email.value_or(QString());
    nameError_.clear();
    tags_ = customer.tags.value_or(QStringList());
    tagInputOpen_ = false;
    birthday_ = customer.birthday ? std::optional(customer.birthday->date()) : std::nullopt;
    referral_ = customer.referralSource;
    // Frees the new form for saving even though an earlier save may still be running.
    saving_ = false;
    emit changed();
}

// May be called on a closed form: closed is emitted only if a record was open, while the session
// moves on in either case.
void CustomerProfileViewModel::close() {
    const bool wasOpen = existing_.has_value();
    existing_.reset();
    creating_ = false;
    ++session_;
    saving_ = false;
    emit changed();
    if (wasOpen)
        emit closed();
}

void CustomerProfileViewModel::setName(const QString& name) {
    name_ = name;
    // The error goes away once the name holds something other than spaces, the same test that
    // saveNow() applies.
    if (!nameError_.isEmpty() && !name.trimmed().isEmpty())
        nameError_.clear();
    emit changed();
}

// Strips the input to digits, keeps the first ten and formats them again, so text that already
// carries formatting can be passed back in.
void CustomerProfileViewModel::setPhone(const QString& phone) {
    phone_ = utils::formatPhone(utils::usDigits(phone).left(10));
    emit changed();
}

// Blank text and a tag already present add nothing, but the input closes in every case. The match
// is case-sensitive, so "VIP" and "vip" are two tags.
void CustomerProfileViewModel::commitTag(const QString& text) {
    const QString tag = text.trimmed();
    if (!tag.isEmpty() && !tags_.contains(tag))
        tags_ << tag;
    tagInputOpen_ = false;
    emit changed();
}

void CustomerProfileViewModel::removeTag(const QString& tag) {
    tags_.removeAll(tag);
    emit changed();
}

QString CustomerProfileViewModel::pickerMonth() const {
    return dateText(picked_, DateTimePattern::Month, activeLanguage());
}

// Sets the day that the step methods move from, so it has to run before they are used.
void CustomerProfileViewModel::startBirthdayPicker() {
    picked_ = birthdayPickerStart();
    emit changed();
}

// A month or a year away keeps the day, up to the 28th, so that it is a day of every month.
void CustomerProfileViewModel::stepPickerMonth(int by) {
    // From January 31, one step forward gives February 28 and one step back from there gives
    // January 28, not the 31st.
    picked_ = QDate(picked_.year(), picked_.month(), std::min(picked_.day(), 28)).addMonths(by);
    emit changed();
}

void CustomerProfileViewModel::stepPickerDay(int by) {
    picked_ = picked_.addDays(by);
    emit changed();
}

void CustomerProfileViewModel::stepPickerYear(int by) {
    picked_ = QDate(picked_.year(), picked_.month(), std::min(picked_.day(), 28)).addYears(by);
    emit changed();
}

void CustomerProfileViewModel::setBirthday(const QDate& day) {
    // Both ends are allowed, January 1, 1920 and today. A day outside them is ignored without a
    // message and the former birthday stays.
    if (!day.isValid() || day < QDate(1920, 1, 1) || day > services_.now().date())
        return;
    birthday_ = day;
    emit changed();
}

CustomerProfileDraft CustomerProfileViewModel::draft() const {
    CustomerProfileDraft d;
    d.name = name_.trimmed();
    d.phone = profileOrNone(phone_);
    d.email = profileOrNone(email_);
    d.tags = tags_;
    if (birthday_)
        d.birthday = QDateTime(*birthday_, QTime(0, 0));
    d.referralSource = referral_;
    // Notes are sent only when creating; for an existing customer the draft leaves them unset.
    if (creating_)
        d.notes = profileOrNone(notes_);
    return d;
}

// For callers that do not wait for the result. The coroutine starts running on the call, and its
// outcome is seen through the signals and toasts.
void CustomerProfileViewModel::save() { saveNow(); }

QCoro::Task<bool> CustomerProfileViewModel::saveNow() {
    // Refuses a second save while one is running, as well as a save on a closed form.
    if (saving_ || !existing_)
        co_return false;
    if (name_.trimmed().isEmpty()) {
        nameError_ = tr3("Please fill in all required fields", "請填寫所有必填欄位", "请填写所有必填栏位");
        emit changed();
        co_return false;
    }
    // Everything needed after a suspension is copied here first, because the form may by then show
    // another customer or be destroyed.
    const auto alive = alive_;
    const quint64 session = session_;
    const qint64 customerId = existing_->customerId;
    const CustomerProfileDraft d = draft();
    // The alive flag is tested first, since session_ is a member and must not be read after
    // destruction.
    const auto shown = [&] { return *alive && session == session_; };
    saving_ = true;
    emit changed();
    if (creating_) {
        // Stays at failed when no create callback is set, so that case ends in the error toast
        // too.
        ProfileCreateOutcome outcome = ProfileCreateOutcome::failed;
        if (create_) {
            const Create create = create_;
            outcome = co_await create(d);
        }
        // Closing the form does not undo the creation, so the caller still learns whether it
        // happened, but without toast or signal.
        if (!shown())
            co_return outcome == ProfileCreateOutcome::created;
        saving_ = false;
        if (outcome == ProfileCreateOutcome::created) {
            existing_.reset();
            creating_ = false;
            ++session_;
            if (services_.toast)
                services_.toast->success(tr3("Customer saved", "顧客已儲存", "顾客已保存"));
            emit changed();
            emit closed();
            co_return true;
        } else if (outcome == ProfileCreateOutcome::failed && services_.toast) {
            services_.toast->error(tr3("We couldn't save the customer. Please try again.",
                                               "無法儲存客戶，請再試一次。", "无法保存客户，请再试一次。"));
        }
        emit changed();
        co_return outcome == ProfileCreateOutcome::created;
    }
    try {
        // Asks only when the digits differ from the stored phone, and before anything is written,
        // so declining leaves the customer unchanged.
        if (confirm_ && profilePhoneKey(d.phone) != profilePhoneKey(existing_->phone)) {
            const ConfirmSamePhone confirm = confirm_;
            const bool goOn = co_await confirm(d.phone, customerId);
            if (!shown())
                co_return false;
            if (!goOn) {
                saving_ = false;
                emit changed();
                co_return false;
            }
        }
        // Inside the try block so that a client that cannot be had is reported like a failed
        // update.
        CustomerMembershipRepository repository(services_.requireClient());
        co_await repository.updateCustomer(customerId, d);
        // Closed while the save ran: the rest of the flow is abandoned.
        if (!shown())
            co_return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Must come before the report, which goes through the member services_. A form that was
        // merely closed still files the failure and skips only the toast and the state change.
        if (!*alive)
            co_return false;
        obs::ObsEventDraft draft = obs::failureEvent("customer save failed (" + obs::errorTypeName(error) + ")", error);
        draft.context["reason"] = "customer_save_failed";
        draft.context["customerId"] = customerId;
        services_.file(std::move(draft));
        if (shown()) {
            saving_ = false;
            if (services_.toast)
                services_.toast->error(tr3("We couldn't save the customer. Please try again.",
                                          "無法儲存客戶，請再試一次。", "无法保存客户，请再试一次。"));
            emit changed();
        }
        co_return false;
    }
    if (!shown())
        co_return true;
    // The form closes itself here instead of calling close(), raising the session as close() does
    // so that nothing older can match it.
    existing_.reset();
    ++session_;
    saving_ = false;
    if (services_.toast)
        services_.toast->success(tr3("Customer saved", "顧客已儲存", "顾客已保存"));
    emit changed();
    emit closed();
    co_return true;
}

} // namespace glimmerpad::customers
