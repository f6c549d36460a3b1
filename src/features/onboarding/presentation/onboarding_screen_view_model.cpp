/*
 * Drives a setup wizard whose field values live in one draft held by the controller: the edit
 * methods write to it through update, and the getters and validation read it back on each call.
 * The controller's draftChanged signal is passed on as changed and restarts a delayed save. choose
 * opens page 1, next moves on only when stepValid accepts the page, and finish runs from page 4.
 * Faults are computed separately from whether they are shown, which storeShown_ and ownerShown_
 * track. Accessors and edits dereference the controller directly, so it must be set and outlive
 * this object. Coroutines test alive_ before touching members after a wait.
 */
#include "features/onboarding/presentation/onboarding_screen_view_model.h"

#include "core/utils/detach.h"
#include "core/utils/phone.h"
#include "core/utils/us_states.h"
#include "features/onboarding/data/onboarding_controller.h"
#include "features/onboarding/data/onboarding_draft.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/first_run/hours_editing.h"
#include "shared/ui/onboarding_error_message.h"

namespace glimmerpad::onboarding {

namespace {

using utils::OnboardingError;
using utils::OwnerField;
using utils::StoreField;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The order matters: showStoreErrors walks this list and scrolls to the first field with a fault.
// The strings are also the keys QML passes in and finds in storeErrors, so renaming one changes
// that contract.
const std::vector<std::pair<StoreField, const char*>>& storeKeys() {
    static const std::vector<std::pair<StoreField, const char*>> keys = {
        {StoreField::name, "name"}, {StoreField::phone, "phone"}, {StoreField::street, "street"},
        {StoreField::suite, "suite"}, {StoreField::city, "city"},   {StoreField::state, "state"},
        {StoreField::zip, "zip"},     {StoreField::hours, "hours"}};
    return keys;
}

// As with storeKeys, the list order decides which owner field showOwnerErrors scrolls to first.
const std::vector<std::pair<OwnerField, const char*>>& ownerKeys() {
    static const std::vector<std::pair<OwnerField, const char*>> keys = {
        {OwnerField::name, "name"}, {OwnerField::phone, "phone"}, {OwnerField::email, "email"}};
    return keys;
}

// Turns a key from QML into its enum value. An unknown key gives nullopt, which the edit and blur
// methods treat as nothing to do.
template <class F>
std::optional<F> fieldOf(const std::vector<std::pair<F, const char*>>& keys, const QString& key) {
    for (const auto& [field, name] : keys)
        if (key == QLatin1String(name))
            return field;
    return std::nullopt;
}

// The operating modes, each with the two switches it sets.
struct Mode {
    const char* id;
    bool autoAssign;
    bool autoStart;
};
// Three of the four switch combinations are named. Auto-assign off with auto-start on has no
// entry, so selectedMode answers an empty string for it.
constexpr Mode kModes[] = {{"walkInQueue", true, true}, {"directSeatPrep", true, false}, {"appointmentOnly", false, false}};

// Cuts the digits to ten before formatting, so if usDigits yields twelve, the last two are dropped
// rather than formatted.
QString phoneShown(const QString& text) {
    return utils::formatPhone(utils::usDigits(text).left(10));
}

} // namespace

// deps_ is declared before the two validators, so it is already filled when their initialisers
// read deps_.timers. Reordering those members in the class would make them read an unconstructed
// object.
OnboardingScreenViewModel::OnboardingScreenViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), storeShown_([this] { emit changed(); }, deps_.timers),
      ownerShown_([this] { emit changed(); }, deps_.timers) {
    // From here on deps_.timers can be called without a check, as draftChanged and pinDigit do
    // when they create their timers on first use.
    deps_.timers = utils::orEventLoopTimers(deps_.timers);
    if (deps_.controller)
        connect(deps_.controller, &OnboardingController::draftChanged, this, &OnboardingScreenViewModel::draftChanged);
    if (deps_.localizations)
        connect(deps_.localizations.data(), &AppLocalizations::languageChanged, this, &OnboardingScreenViewModel::changed);
}

// The flag goes false first, so a coroutine that resumes later finds the object gone; it lives on
// because each coroutine holds its own shared pointer. The timers are stopped because their
// callbacks capture this.
OnboardingScreenViewModel::~OnboardingScreenViewModel() {
    *alive_ = false;
    if (saveTimer_)
        saveTimer_->stop();
    if (pinTimer_)
        pinTimer_->stop();
    storeShown_.dispose();
    ownerShown_.dispose();
}

// --- the wizard -----------------------------------------------------------------------------------

QVariant OnboardingScreenViewModel::online() const {
    // An invalid QVariant reaches QML as undefined, which keeps "not known yet" apart from false.
    return online_ ? QVariant(*online_) : QVariant();
}

QStringList OnboardingScreenViewModel::steps() const {
    return {tr3("Store Info", "店家資訊", "店家信息"), tr3("Owner Account", "負責人帳號", "负责人账号"),
            tr3("Service Setup", "服務設定", "服务设置"), tr3("Finish", "完成", "完成")};
}

// The kept draft is taken only while the controller's own is blank, so anything already entered in
// this run wins over the stored copy.
void OnboardingScreenViewModel::restoreDraft() {
    if (!deps_.drafts || !deps_.controller)
        return;
    std::optional<OnboardingDraft> kept = deps_.drafts->load();
    if (kept && deps_.controller->draft().isBlank())
        deps_.controller->replace(std::move(*kept));
}

void OnboardingScreenViewModel::checkOnline() {
    if (!deps_.online)
        return;
    std::shared_ptr<bool> alive = alive_;
    // The lambda captures nothing and takes all it needs as parameters, because parameters are
    // copied into the coroutine frame while captures would die with the temporary lambda.
    utils::detach(
        [](OnboardingScreenViewModel* self, std::shared_ptr<bool> alive,
           std::function<QCoro::Task<bool>()> check) -> QCoro::Task<> {
            const bool online = co_await check();
            // The flag is tested before self is dereferenced; swapping the two would read a
            // destroyed object. An empty online_ never equals a bool, so the first answer is
            // published even when it is false, while a repeated answer emits nothing.
            if (!*alive || self->online_ == online)
                co_return;
            self->online_ = online;
            emit self->changed();
        }(this, alive, deps_.online),
        {});
}

// Answers only on the welcome page, so a late second tap cannot throw the user back to page 1 from
// further on.
void OnboardingScreenViewModel::choose(const QString& entry) {
    if (page_ == 0 && entry == QLatin1String("signUp"))
        goTo(1);
}

void OnboardingScreenViewModel::pickLanguage(const QString& code) {
    // Any code other than "zh" and "zh-Hans" falls to English.
    const AppLanguage wanted = code == QLatin1String("zh") ? AppLanguage::TraditionalChinese
                             : code == QLatin1String("zh-Hans") ? AppLanguage::SimplifiedChinese
                                                                : AppLanguage::English;
    const std::string tag = wanted == AppLanguage::TraditionalChinese   ? "zh"
                          : wanted == AppLanguage::SimplifiedChinese ? "zh-Hans"
                                                                      : "en";
    if (deps_.setLanguage) {
        // The callback ignores the exception it is given and captures only the language value, so
        // it does not depend on this view model still existing.
        utils::detach(deps_.setLanguage(tag), [wanted](std::exception_ptr) { setActiveLanguage(wanted); });
        return;
    }
    setActiveLanguage(wanted);
}

// The joined address is split before changed is emitted, so bindings that refresh on that signal
// already find the separate parts. Each real page change also checks the network again; asking for
// the current page does nothing.
void OnboardingScreenViewModel::goTo(int page) {
    if (page_ == page)
        return;
    page_ = page;
    if (page_ == 1)
        takeJoinedAddress();
    emit changed();
    checkOnline();
}

// Fills the separate address fields from the single line when page 1 opens. It stops if street,
// city, zip or state is already present, so typed parts are not overwritten, or if the line is
// blank.
void OnboardingScreenViewModel::takeJoinedAddress() {
    const OnboardingDraft& d = deps_.controller->draft();
    // A draft holding the address only as one line (the suite alone does not count as parts).
    if (!d.storeStreet.empty() || !d.storeCity.empty() || !d.storeZip.empty() || d.storeState ||
        trimmedText(d.storeAddress).empty())
        return;
    const ParsedAddress parsed = ParsedAddress::fromJoined(d.storeAddress);
    deps_.controller->update([&](OnboardingDraft& draft) {
        draft.storeStreet = parsed.street;
        draft.storeSuite = parsed.suite;
        draft.storeCity = parsed.city;
        draft.storeState = parsed.state;
        draft.storeZip = parsed.zip;
        // The line is rebuilt from the parsed parts so both forms agree, as editStore and
        // chooseState also do after a change.
        draft.storeAddress = parsed.joined();
    });
}

// Page 2 needs both faultless owner fields and a set PIN. Pages without a rule here, such as 3,
// count as valid.
bool OnboardingScreenViewModel::stepValid(int page) const {
    if (page == 1)
        return storeIssues().empty();
    if (page == 2)
        return ownerIssues().empty() && pinSet();
    return true;
}

// Pages 1 to 3 can advance, so page 4 is the furthest this reaches. A refused step stays put and
// reveals its faults instead. Moves are blocked while a finish is running.
void OnboardingScreenViewModel::next() {
    if (finishing_ || page_ < 1 || page_ > 3)
        return;
    if (stepValid(page_)) {
        goTo(page_ + 1);
        return;
    }
    if (page_ == 1)
        showStoreErrors();
    else if (page_ == 2)
        showOwnerErrors();
}

void OnboardingScreenViewModel::back() {
    if (finishing_ || page_ < 1)
        return;
    goTo(page_ - 1);
}

// Relays the change first, so the screen updates even when no draft store is given. The pending
// save is stopped before the blank check, so a draft that has just become blank also cancels the
// save queued for its earlier content.
void OnboardingScreenViewModel::draftChanged() {
    emit changed();
    if (saveTimer_)
        saveTimer_->stop();
    if (!deps_.controller || !deps_.drafts)
        return;
    const OnboardingDraft& draft = deps_.controller->draft();
    // A blank draft never overwrites or clears the kept one.
    if (draft.isBlank())
        return;
    if (!saveTimer_)
        saveTimer_ = deps_.timers();
    // Each change restarts the full wait: edits at 0 s and 2 s lead to one save at 5 s. The
    // callback reads the draft when it fires, not when it was scheduled, so it stores the latest
    // content.
    saveTimer_->start(kSaveDelay, [this] {
        if (deps_.controller && deps_.drafts)
            deps_.drafts->save(deps_.controller->draft());
    });
}

// --- store information ----------------------------------------------------------------------------

QString OnboardingScreenViewModel::storeName() const { return q(deps_.controller->draft().storeName); }
QString OnboardingScreenViewModel::storePhone() const { return q(deps_.controller->draft().storePhone); }
QString OnboardingScreenViewModel::storeStreet() const { return q(deps_.controller->draft().storeStreet); }
QString OnboardingScreenViewModel::storeSuite() const { return q(deps_.controller->draft().storeSuite); }
QString OnboardingScreenViewModel::storeCity() const { return q(deps_.controller->draft().storeCity); }
QString OnboardingScreenViewModel::storeZip() const { return q(deps_.controller->draft().storeZip); }

QString OnboardingScreenViewModel::storeState() const {
    const auto& state = deps_.controller->draft().storeState;
    return state ? q(*state) : QString();
}

// Looks the stored code up in the state list; no state chosen, or a code not in the list, gives an
// empty label.
QString OnboardingScreenViewModel::storeStateLabel() const {
    const QString code = storeState();
    for (const auto& s : utils::usStates())
        if (s.code == code)
            return s.name;
    return {};
}

QVariantMap OnboardingScreenViewModel::hours() const {
    return weeklyHoursToVariant(deps_.controller->draft().hours);
}

QVariantList OnboardingScreenViewModel::stateOptions() const {
    QVariantList out;
    for (const auto& s : utils::usStates())
        out.push_back(QVariantMap{{QStringLiteral("label"), s.name}, {QStringLiteral("value"), s.code}});
    return out;
}

// Validates the draft afresh on each call and returns every fault, shown or not. stepValid relies
// on this full set, while storeErrors filters it for display.
std::map<StoreField, OnboardingError> OnboardingScreenViewModel::storeIssues() const {
    const OnboardingDraft& d = deps_.controller->draft();
    utils::StoreInfoFields f;
    f.name = q(d.storeName);
    f.phone = q(d.storePhone);
    f.street = q(d.storeStreet);
    f.suite = q(d.storeSuite);
    f.city = q(d.storeCity);
    f.stateCode = d.storeState ? q(*d.storeState) : QString();
    f.zip = q(d.storeZip);
    f.hoursOpenSomeDay = hasAtLeastOneOpenDay(d.hours);
    return utils::validateStoreInfo(f);
}

QVariantMap OnboardingScreenViewModel::storeErrors() const {
    QVariantMap out;
    const auto issues = storeIssues();
    for (const auto& [field, key] : storeKeys()) {
        const auto it = issues.find(field);
        // A fault reaches the screen only once its field counts as shown, so an untouched form can
        // be invalid without displaying messages.
        if (it != issues.end() && storeShown_.shown(field))
            out.insert(QString::fromLatin1(key), onboardingErrorMessage(it->second));
    }
    return out;
}

// Returns the text the field should now display, which for the phone may differ from what was
// typed. An unknown key hands the text back and leaves the draft alone.
QString OnboardingScreenViewModel::editStore(const QString& field, const QString& text) {
    const auto which = fieldOf(storeKeys(), field);
    if (!which)
        return text;
    const QString kept = *which == StoreField::phone ? phoneShown(text) : text;
    const std::string value = kept.toStdString();
    deps_.controller->update([&](OnboardingDraft& d) {
        switch (*which) {
        case StoreField::name: d.storeName = value; break;
        case StoreField::phone: d.storePhone = value; break;
        case StoreField::street: d.storeStreet = value; break;
        case StoreField::suite: d.storeSuite = value; break;
        case StoreField::city: d.storeCity = value; break;
        case StoreField::zip: d.storeZip = value; break;
        // State and hours have their own setters, chooseState and setHours, so their keys change
        // no field of the draft here.
        default: break;
        }
        // Built after the switch so the joined line includes the value just written.
        ParsedAddress address{d.storeStreet, d.storeSuite, d.storeCity, d.storeState, d.storeZip};
        d.storeAddress = address.joined();
    });
    // The second argument tells the validator whether the field holds anything besides whitespace.
    storeShown_.edited(*which, !kept.trimmed().isEmpty());
    return kept;
}

void OnboardingScreenViewModel::blurStore(const QString& field) {
    if (const auto which = fieldOf(storeKeys(), field))
        storeShown_.blur(*which);
}

// A code outside the known list is dropped, leaving the earlier choice in place. Choosing does not
// mark the field as left; stateMenuClosed does that, so closing the menu without a choice counts
// too.
void OnboardingScreenViewModel::chooseState(const QString& code) {
    if (!utils::isUsStateCode(code))
        return;
    deps_.controller->update([&](OnboardingDraft& d) {
        d.storeState = code.toStdString();
        ParsedAddress address{d.storeStreet, d.storeSuite, d.storeCity, d.storeState, d.storeZip};
        d.storeAddress = address.joined();
    });
}

void OnboardingScreenViewModel::stateMenuClosed() {
    storeShown_.blur(StoreField::state);
}

void OnboardingScreenViewModel::setHours(const QVariantMap& hours) {
    const booking::WeeklyHours next = weeklyHoursFromVariant(hours);
    deps_.controller->update([&](OnboardingDraft& d) { d.hours = next; });
    // Hours are reported as left with every change, so no separate blurStore call is needed for
    // them.
    storeShown_.blur(StoreField::hours);
}

// Reveals all current faults at once, then scrolls to one field. The issues map is ordered by enum
// value, so the target comes from storeKeys instead: with phone and zip at fault, the page goes to
// "field-store-phone".
void OnboardingScreenViewModel::showStoreErrors() {
    const auto issues = storeIssues();
    std::vector<StoreField> fields;
    for (const auto& [field, error] : issues)
        fields.push_back(field);
    storeShown_.showAll(fields);
    for (const auto& [field, key] : storeKeys())
        if (issues.count(field)) {
            emit scrollTo(QStringLiteral("field-store-") + QString::fromLatin1(key));
            break;
        }
}

// --- owner account --------------------------------------------------------------------------------

QString OnboardingScreenViewModel::ownerName() const { return q(deps_.controller->draft().ownerName); }
QString OnboardingScreenViewModel::ownerPhone() const { return q(deps_.controller->draft().ownerPhone); }
QString OnboardingScreenViewModel::ownerEmail() const { return q(deps_.controller->draft().ownerEmail); }

std::map<OwnerField, OnboardingError> OnboardingScreenViewModel::ownerIssues() const {
    const OnboardingDraft& d = deps_.controller->draft();
    return utils::validateOwnerFields(true, q(d.ownerEmail), q(d.ownerName), q(d.ownerPhone));
}

QVariantMap OnboardingScreenViewModel::ownerErrors() const {
    QVariantMap out;
    const auto issues = ownerIssues();
    for (const auto& [field, key] : ownerKeys()) {
        const auto it = issues.find(field);
        if (it != issues.end() && ownerShown_.shown(field))
            out.insert(QString::fromLatin1(key), onboardingErrorMessage(it->second));
    }
    return out;
}

QString OnboardingScreenViewModel::editOwner(const QString& field, const QString& text) {
    const auto which = fieldOf(ownerKeys(), field);
    if (!which)
        return text;
    const QString kept = *which == OwnerField::phone ? phoneShown(text) : text;
    const std::string value = kept.toStdString();
    deps_.controller->update([&](OnboardingDraft& d) {
        if (*which == OwnerField::name)
            d.ownerName = value;
        else if (*which == OwnerField::phone)
            d.ownerPhone = value;
        else
            d.ownerEmail = value;
    });
    ownerShown_.edited(*which, !kept.trimmed().isEmpty());
    return kept;
}

void OnboardingScreenViewModel::blurOwner(const QString& field) {
    if (const auto which = fieldOf(ownerKeys(), field))
        ownerShown_.blur(*which);
}

// A PIN reaches the draft only through submitPin, after both entries agree, so four characters
// there mean the PIN step is done.
bool OnboardingScreenViewModel::pinSet() const {
    return deps_.controller->draft().ownerPin.size() == 4;
}

QString OnboardingScreenViewModel::pinTitle() const {
    if (pinSet())
        return tr3("PIN set", "PIN 已設定", "PIN 已设置");
    // firstPin_ marks which round is running: empty during the first entry, filled while the
    // repeat is awaited.
    if (!firstPin_)
        return tr3("Enter a 4-digit PIN", "輸入 4 位數 PIN", "输入 4 位数 PIN");
    return tr3("Confirm PIN", "確認 PIN", "确认 PIN");
}

QString OnboardingScreenViewModel::pinError() const {
    switch (pinProblem_) {
    case PinProblem::mismatch: return tr3("PINs do not match. Please try again", "PIN 不一致，請再試一次", "PIN 不一致，请再试一次");
    case PinProblem::missing: return tr3("Please set a 4-digit PIN", "請設定 4 位數 PIN", "请设置 4 位数 PIN");
    case PinProblem::none: break;
    }
    return {};
}

// Collects one digit per call and refuses input once the PIN is set, four digits are in, or the
// settle wait is running. A new digit also clears the last PIN message.
void OnboardingScreenViewModel::pinDigit(const QString& digit) {
    if (pinSet() || typed_.size() >= 4 || pinWaiting_ || digit.size() != 1 || !digit[0].isDigit())
        return;
    typed_.push_back(digit);
    pinProblem_ = PinProblem::none;
    emit changed();
    if (typed_.size() < 4)
        return;
    pinWaiting_ = true;
    if (!pinTimer_)
        pinTimer_ = deps_.timers();
    // The fourth digit is published before this 250 ms wait, so the screen can show all four
    // filled before submitPin clears them. pinWaiting_ blocks digits, backspace and clear
    // meanwhile. submitPin does not emit changed itself; the emit after it covers each of its
    // outcomes.
    pinTimer_->start(kPinSettle, [this] {
        submitPin();
        pinWaiting_ = false;
        emit changed();
    });
}

// Called once per four digits. Entering 1234 stores it as firstPin_ and empties typed_ for the
// repeat; 1234 again goes on to be saved, while 1235 drops both entries, sets the mismatch message
// and starts over from the first round.
void OnboardingScreenViewModel::submitPin() {
    QString joined;
    for (const QString& d : typed_)
        joined += d;
    if (!firstPin_) {
        firstPin_ = joined;
        typed_.clear();
        return;
    }
    if (joined != *firstPin_) {
        firstPin_.reset();
        typed_.clear();
        pinProblem_ = PinProblem::mismatch;
        return;
    }
    // A truthy result here is a fault in the owner's name. The PIN is not saved without a valid
    // name: both entries are dropped, the name's fault is shown, and the PIN must be entered twice
    // again.
    if (utils::validateOwnerName(ownerName().trimmed())) {
        firstPin_.reset();
        typed_.clear();
        ownerShown_.showAll({OwnerField::name});
        emit scrollTo(QStringLiteral("field-owner-name"));
        return;
    }
    const std::string pin = joined.toStdString();
    deps_.controller->update([&](OnboardingDraft& d) { d.ownerPin = pin; });
}

void OnboardingScreenViewModel::pinBackspace() {
    if (pinWaiting_ || typed_.empty())
        return;
    typed_.pop_back();
    emit changed();
}

void OnboardingScreenViewModel::pinClear() {
    if (pinWaiting_ || typed_.empty())
        return;
    typed_.clear();
    emit changed();
}

void OnboardingScreenViewModel::showOwnerErrors() {
    const auto issues = ownerIssues();
    std::vector<OwnerField> fields;
    for (const auto& [field, error] : issues)
        fields.push_back(field);
    ownerShown_.showAll(fields);
    const bool missing = !pinSet();
    // A mismatch message already on view is kept, as it says more than the general request for a
    // PIN.
    if (missing && pinProblem_ == PinProblem::none) {
        pinProblem_ = PinProblem::missing;
        emit changed();
    }
    // A faulty field takes precedence over the PIN panel, which is scrolled to only when the
    // fields are fine and the PIN is missing.
    for (const auto& [field, key] : ownerKeys())
        if (issues.count(field)) {
            emit scrollTo(QStringLiteral("field-owner-") + QString::fromLatin1(key));
            return;
        }
    if (missing)
        emit scrollTo(QStringLiteral("onboardingPinPanel"));
}

// --- service setup --------------------------------------------------------------------------------

QString OnboardingScreenViewModel::selectedMode() const {
    const OnboardingDraft& d = deps_.controller->draft();
    for (const Mode& m : kModes)
        if (m.autoAssign == d.autoAssignStaff && m.autoStart == d.autoStartService)
            return QString::fromLatin1(m.id);
    return {};
}

bool OnboardingScreenViewModel::autoAssignStaff() const { return deps_.controller->draft().autoAssignStaff; }
bool OnboardingScreenViewModel::autoStartService() const { return deps_.controller->draft().autoStartService; }

// Writes both switches and the mode's id in a single update, so no listener sees half a mode. An
// unknown id changes nothing.
void OnboardingScreenViewModel::applyMode(const QString& mode) {
    for (const Mode& m : kModes)
        if (mode == QLatin1String(m.id)) {
            deps_.controller->update([&](OnboardingDraft& d) {
                d.autoAssignStaff = m.autoAssign;
                d.autoStartService = m.autoStart;
                d.operatingMode = m.id;
            });
            return;
        }
}

void OnboardingScreenViewModel::toggleAutoAssign() {
    deps_.controller->update([](OnboardingDraft& d) { d.autoAssignStaff = !d.autoAssignStaff; });
}

void OnboardingScreenViewModel::toggleAutoStart() {
    deps_.controller->update([](OnboardingDraft& d) { d.autoStartService = !d.autoStartService; });
}

// --- the finish -----------------------------------------------------------------------------------

QString OnboardingScreenViewModel::finishErrorMessage(const std::string& code) {
    if (code == "offline")
        return tr3("Network required to finish setup. Connect and try again.", "需要網路才能完成設定，請連線後再試。",
                   "需要网络才能完成设置，请连接后再试。");
    if (code == "onboard_failed")
        return tr3("Couldn't reach the cloud. Please try again.", "無法連到雲端，請再試一次。", "无法连到云端，请再试一次。");
    if (code == "login_failed")
        return tr3("Your setup was saved, but automatic sign-in failed. Tap Go To Dashboard again to continue.",
                   "設定已儲存，但自動登入失敗，請再次點擊「前往儀表板」繼續。",
                   "设置已保存，但自动登录失败，请再次点击「前往仪表板」继续。");
    // Catches any code not named above, including the "finish_failed" that runFinish uses for an
    // exception.
    return tr3("Setup failed. Please try again.", "設定失敗，請再試一次。", "设置失败，请再试一次。");
}

void OnboardingScreenViewModel::finish() {
    if (finishing_ || page_ != 4 || !deps_.controller)
        return;
    // Set before the first wait: a second tap finds it.
    finishing_ = true;
    emit changed();
    utils::detach(runFinish(), deps_.report);
}

// Makes the store, then runs the follow-up steps in order, ending with the move to the dashboard.
// The alive_ pointer is copied before the first wait, since reading the member afterwards could
// touch a destroyed object.
QCoro::Task<> OnboardingScreenViewModel::runFinish() {
    std::shared_ptr<bool> alive = alive_;
    // The store made, the router leaves "/onboarding" at once and this screen goes: what follows the
    // finish runs on copies, whether or not the screen is still there.
    const Deps deps = deps_;
    std::optional<std::string> failure;
    try {
        failure = co_await deps.controller->finishMainOnline();
    } catch (...) {
        // An exception is turned into a failure code so that it takes the same path as a returned
        // one; the original goes to report.
        failure = std::string("finish_failed");
        if (deps.report)
            deps.report(std::current_exception());
    }
    // Only this block touches members after the wait. finishing_ is released on success and
    // failure alike, so a failed run can be started again from the button.
    if (*alive) {
        finishing_ = false;
        // A save still pending would write the draft back after drafts->clear() below has removed
        // it.
        if (!failure && saveTimer_)
            saveTimer_->stop();
        emit changed();
        if (failure) {
            // The network state is refreshed on failure, so the online property can catch up with
            // what the finish ran into.
            checkOnline();
            emit toastError(finishErrorMessage(*failure));
        }
    }
    // A failure ends here with the kept draft untouched, so the entries are still there for
    // another try.
    if (failure)
        co_return;
    if (deps.drafts)
        deps.drafts->clear();
    // Detached rather than awaited, so the tour does not hold up the backup offer, the push
    // registration or the move to the dashboard.
    if (deps.welcomeTour)
        utils::detach(deps.welcomeTour(), {});
    if (deps.firstBackup) {
        // Its dialog and toasts stand on the program's overlay, above whatever screen follows.
        const std::function<bool()> stillShown = [] { return true; };
        try {
            QCoro::Task<> offer = deps.firstBackup(stillShown);
            co_await std::move(offer);
        } catch (...) {
            // The first backup is offered again later; the store is made.
        }
    }
    if (deps.registerPush) {
        try {
            // Awaited, with any exception dropped, so that a failed registration cannot keep the
            // user from the dashboard.
            co_await deps.registerPush();
        } catch (...) {
        }
    }
    if (deps.go)
        deps.go(QStringLiteral("/dashboard"));
}

} // namespace glimmerpad::onboarding
