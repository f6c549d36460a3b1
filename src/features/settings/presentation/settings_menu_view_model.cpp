#include "features/settings/presentation/settings_menu_view_model.h"

#include "core/device/device_preferences.h"
#include "core/models/permission.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/presentation/settings_form_frame.h"
#include "shared/boot/staff_session_gate.h"
#include "shared/l10n/app_localizations.h"

#include <cmath>

namespace glimmerpad::settings {

QString menuRatePercent(double rate) {
    const QString text = QString::number(rate * 100.0, 'f', 2);
    return text.endsWith(QLatin1String(".00")) ? text.left(text.size() - 3) : text;
}

QString taxAndTipSummary(double serviceRate, double productRate, bool tipBaseIncludesTax) {
    const QString s = menuRatePercent(serviceRate);
    const QString p = menuRatePercent(productRate);
    return tr3(QStringLiteral("Service ") + s + QStringLiteral("% · Product ") + p + QStringLiteral("% · ") +
                   (tipBaseIncludesTax ? QStringLiteral("Tip on subtotal + tax") : QStringLiteral("Tip on subtotal")),
               QString::fromUtf8("服務稅 ") + s + QString::fromUtf8("% · 產品稅 ") + p + QStringLiteral("% · ") +
                   (tipBaseIncludesTax ? QString::fromUtf8("Tip 含稅") : QString::fromUtf8("Tip 不含稅")),
               QString::fromUtf8("服务税 ") + s + QString::fromUtf8("% · 产品税 ") + p + QStringLiteral("% · ") +
                   (tipBaseIncludesTax ? QString::fromUtf8("Tip 含税") : QString::fromUtf8("Tip 不含税")));
}

QString categoryCountText(std::optional<std::size_t> count) {
    if (!count)
        return tr3("Categories · Services · Products", "類別 · 服務 · 商品", "类别 · 服务 · 商品");
    if (*count == 0)
        return tr3("No categories", "無類別", "无类别");
    const QString n = QString::number(*count);
    return tr3(*count == 1 ? QStringLiteral("1 category") : n + QStringLiteral(" categories"),
               n + QString::fromUtf8(" 個類別"), n + QString::fromUtf8(" 个类别"));
}

QString activeStaffCountText(std::optional<std::size_t> count) {
    if (!count)
        return tr3("Add staff · Roles · PIN", "新增員工 · 角色 · PIN 設定", "新增员工 · 角色 · PIN 设置");
    const QString n = QString::number(*count);
    return tr3(n + QStringLiteral(" active"), n + QString::fromUtf8(" 名啟用"), n + QString::fromUtf8(" 名启用"));
}

QString resourceCountText(std::optional<std::size_t> count) {
    if (!count)
        return tr3("Rooms · Chairs · Equipment", "房間 · 椅子 · 設備", "房间 · 椅子 · 设备");
    const QString n = QString::number(*count);
    return tr3(n + QStringLiteral(" resources"), n + QString::fromUtf8(" 個資源"), n + QString::fromUtf8(" 个资源"));
}

QString terminalSummaryText(const terminal::TerminalConfig& config) {
    using terminal::TerminalTransport;
    if (config.transport == TerminalTransport::lan && !config.terminalIp.empty())
        return (config.brand == terminal::TerminalBrand::dejavoo ? QStringLiteral("Dejavoo · ") : QString()) +
               QStringLiteral("LAN · ") + QString::fromStdString(config.terminalIp);
    if (config.transport == TerminalTransport::onTerminal)
        return tr3("On this CodePay terminal", "在本台 CodePay 終端機", "在本台 CodePay 终端机");
    return tr3("Not configured (this device)", "尚未設定（本機）", "尚未设置（本机）");
}

SettingsMenuViewModel::SettingsMenuViewModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (SettingsProviders* s = deps_.settings) {
        for (StoreSettingWatch* w : {static_cast<StoreSettingWatch*>(&s->serviceTaxRate),
                                     static_cast<StoreSettingWatch*>(&s->productTaxRate),
                                     static_cast<StoreSettingWatch*>(&s->tipBaseIncludesTax)})
            connect(w, &StoreSettingWatch::changed, this, &SettingsMenuViewModel::changed);
    }
    if (deps_.catalogue) {
        CatalogueRead<CategoryList>& categories = deps_.catalogue->categories();
        connect(&categories, &CatalogueReadBase::changed, this, &SettingsMenuViewModel::changed);
        categoriesWatch_ = categories.watch();
    }
    if (router::StaffSessionGate* gate = deps_.staff) {
        certificateRecords_ = gate->canWithElevation(Permission::manageGiftCards);
        staffWatch_ = gate->onChanged([self = QPointer<SettingsMenuViewModel>(this), gate] {
            if (!self)
                return;
            self->certificateRecords_ = gate->canWithElevation(Permission::manageGiftCards);
            emit self->changed();
        });
    }
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
}

SettingsMenuViewModel::~SettingsMenuViewModel() = default;

QString SettingsMenuViewModel::taxSummary() const {
    SettingsProviders* s = deps_.settings;
    if (!s)
        return taxAndTipSummary(0, 0, false);
    return taxAndTipSummary(s->serviceTaxRate.valueOr(0.0), s->productTaxRate.valueOr(0.0),
                            s->tipBaseIncludesTax.valueOr(false));
}

QString SettingsMenuViewModel::categorySummary() const {
    if (!deps_.catalogue)
        return categoryCountText(std::nullopt);
    const CatalogueRead<CategoryList>& categories = deps_.catalogue->categories();
    if (categories.status() != CatalogueReadBase::Status::ready || !categories.value())
        return categoryCountText(std::nullopt);
    return categoryCountText(categories.value()->size());
}

QString SettingsMenuViewModel::terminalSummary() const {
    return terminalSummaryText(deps_.preferences ? terminal::TerminalConfig::read(*deps_.preferences)
                                                 : terminal::TerminalConfig{});
}

void SettingsMenuViewModel::load() {
    const QPointer<SettingsMenuViewModel> self(this);
    if (deps_.countActiveStaff)
        utils::detach(count(self, deps_.countActiveStaff, &SettingsMenuViewModel::staffCount_), {});
    if (deps_.countResources)
        utils::detach(count(self, deps_.countResources, &SettingsMenuViewModel::resourceCount_), {});
    emit changed();
}

QCoro::Task<> SettingsMenuViewModel::count(QPointer<SettingsMenuViewModel> self,
                                           std::function<QCoro::Task<std::size_t>()> counter,
                                           std::optional<std::size_t> SettingsMenuViewModel::*into) {
    std::optional<std::size_t> counted;
    try {
        counted = co_await counter();
    } catch (...) {
        // The tile keeps its fixed text.
    }
    if (!self || !counted)
        co_return;
    (self.data()->*into) = counted;
    emit self->changed();
}

void SettingsMenuViewModel::exitProgram() {
    if (deps_.exitFlow)
        utils::detach(deps_.exitFlow(), fileAsCrash(deps_.services));
}

LanguageSettingsViewModel::LanguageSettingsViewModel(ScreenServices services, LocaleNotifier* locale, QObject* parent)
    : QObject(parent), services_(std::move(services)), locale_(locale) {
    if (locale_)
        connect(locale_, &LocaleNotifier::changed, this, &LanguageSettingsViewModel::changed);
}

QString LanguageSettingsViewModel::selected() const {
    if (!locale_ || locale_->status() != LocaleNotifier::Status::data || !locale_->locale())
        return QStringLiteral("en");
    return QString::fromStdString(locale_->locale()->tag());
}

void LanguageSettingsViewModel::choose(const QString& code) {
    if (!locale_)
        return;
    utils::detach(locale_->setLocale(parseLocaleTag(code.toStdString())), fileAsCrash(services_));
}

} // namespace glimmerpad::settings
