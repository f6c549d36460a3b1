#include "features/settings/presentation/service_package_form_view_model.h"

#include "features/settings/presentation/settings_form_frame.h"
#include "core/utils/money_format.h"
#include "core/utils/money_input.h"
#include "features/settings/data/catalogue_queries.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/kit_dialogs.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace glimmerpad::settings {

using models::Json;

namespace {

QString packageMoneyText(Money m) {
    const std::int64_t c = m.cents();
    const std::int64_t a = c < 0 ? -c : c;
    return QStringLiteral("%1%2.%3").arg(c < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString packageDigits(const QString& v) {
    QString out;
    for (const QChar c : v)
        if (c.unicode() >= '0' && c.unicode() <= '9')
            out += c;
    return out;
}

QString packageDecimalChars(const QString& v) {
    QString out;
    for (const QChar c : v)
        if ((c.unicode() >= '0' && c.unicode() <= '9') || c == QLatin1Char('.'))
            out += c;
    return out;
}

// A money field's amount in cents; none when it does not read.
std::optional<Money> packageMoney(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const auto cents = utils::parseDollarsToCents(t);
    return cents ? std::optional<Money>(Money::fromCents(*cents)) : std::nullopt;
}

std::optional<std::int64_t> packageWhole(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(v) : std::nullopt;
}

std::optional<double> packageDecimal(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

template <class T>
Json packageOrNull(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// The commission rate as a percent: two decimals, or the whole number when they are both 0.
QString packagePercentText(double rate) {
    const QString two = QString::number(rate * 100.0, 'f', 2);
    return two.endsWith(QLatin1String(".00")) ? two.left(two.size() - 3) : two;
}

QString requiredFieldsText() {
    return tr3("Please fill in all required fields", "請填寫所有必填欄位", "请填写所有必填栏位");
}

QString faceValueText() {
    return tr3("Face value must be at least the price", "面額不能低於售價", "面额不能低于售价");
}

} // namespace

ServicePackageFormViewModel::ServicePackageFormViewModel(std::optional<ServicePackageDto> initial, bool certificate,
                                                         ScreenServices services, CatalogueQueries* queries,
                                                         std::string primaryLocale, std::optional<std::string> altLocale,
                                                         Save save, QObject* parent)
    : QObject(parent), services_(std::move(services)), queries_(queries), initial_(std::move(initial)),
      certificate_(certificate), editing_(initial_.has_value()),
      primaryLocale_(primaryLocale.empty() ? QStringLiteral("en") : QString::fromStdString(primaryLocale)),
      save_(std::move(save)) {
    if (altLocale && !altLocale->empty())
        altLocale_ = QString::fromStdString(*altLocale);
    if (initial_) {
        const ServicePackageDto& d = *initial_;
        type_ = d.type;
        name_ = d.name;
        nameAlt_ = d.nameAlt.value_or(QString());
        price_ = packageMoneyText(d.price);
        sessions_ = d.totalSessions ? QString::number(*d.totalSessions) : QStringLiteral("0");
        if (d.validDays)
            validDays_ = QString::number(*d.validDays);
        if (d.redemptionBase)
            redemptionBase_ = packageMoneyText(*d.redemptionBase);
        commissionType_ = d.saleCommissionType;
        if (d.saleCommissionRate)
            commissionPercent_ = packagePercentText(*d.saleCommissionRate);
        if (d.saleCommissionFlat)
            commissionFlat_ = packageMoneyText(*d.saleCommissionFlat);
        if (d.faceValue)
            faceValue_ = packageMoneyText(*d.faceValue);
        allowProducts_ = d.allowProducts;
        if (d.dailyLimit)
            dailyLimit_ = QString::number(*d.dailyLimit);
        if (d.weeklyLimit)
            weeklyLimit_ = QString::number(*d.weeklyLimit);
        serviceId_ = d.serviceId;
        categoryIds_ = d.categoryIds;
        scope_ = d.serviceId ? QStringLiteral("service")
                             : (!d.categoryIds.empty() ? QStringLiteral("categories") : QStringLiteral("all"));
    }
    if (certificate_) {
        type_ = QStringLiteral("sessions");
        sessions_ = QStringLiteral("1");
        scope_ = QStringLiteral("service");
    }
    watchScopeReads();
    pageSave_.trackDraft<QVariantList>([this] { return draft(); });
    services_.onLanguageChange(this, [this] { emit changed(); });
}

QVariantList ServicePackageFormViewModel::draft() const {
    QVariantList categories;
    for (const std::int64_t id : categoryIds_)
        categories << QVariant::fromValue<qint64>(id);
    return {type_,      commissionType_, scope_,    allowProducts_, QVariant::fromValue<qint64>(serviceId_.value_or(0)),
            categories, name_,           nameAlt_,  price_,         sessions_,
            validDays_, redemptionBase_, commissionPercent_,        commissionFlat_,
            faceValue_, dailyLimit_,     weeklyLimit_};
}

void ServicePackageFormViewModel::watchScopeReads() {
    if (!queries_)
        return;
    // Each list is read while its scope shows.
    if (scope_ == u"service" && !servicesWatch_) {
        auto& read = queries_->activeServices();
        connect(&read, &CatalogueReadBase::changed, this, &ServicePackageFormViewModel::changed, Qt::UniqueConnection);
        servicesWatch_ = read.watch();
    }
    if (scope_ == u"categories" && !categoriesWatch_) {
        auto& read = queries_->categoriesByType(QStringLiteral("service"));
        connect(&read, &CatalogueReadBase::changed, this, &ServicePackageFormViewModel::changed, Qt::UniqueConnection);
        categoriesWatch_ = read.watch();
    }
}

QString ServicePackageFormViewModel::title() const {
    if (certificate_)
        return editing_ ? tr3("Edit Gift Certificate", "編輯服務券", "编辑服务券")
                        : tr3("Add Gift Certificate", "新增服務券", "新增服务券");
    return editing_ ? tr3("Edit Package", "編輯套餐", "编辑套餐") : tr3("Add Package", "新增套餐", "新增套餐");
}

QString ServicePackageFormViewModel::subtitle() const {
    return certificate_ ? tr3("Gift Certificate", "服務券", "服务券") : tr3("Service Packages", "服務套餐", "服务套餐");
}

QString ServicePackageFormViewModel::packageTypeLabel(const QString& type) {
    if (type == u"value")
        return tr3("Stored value", "儲值", "储值");
    if (type == u"period")
        return tr3("Period pass", "時效", "时效");
    return tr3("Sessions", "計次", "计次");
}

QString ServicePackageFormViewModel::typeExplanation() const {
    if (type_ == u"value")
        return tr3("Prepay a stored balance (may include a bonus — the face value). Used as a payment method at "
                   "checkout for anything, optionally limited to specific services or products.",
                   "預付一筆儲值金額（可能含贈額，即面額），結帳時當付款方式直接扣款支付任何項目，可限定只能用於特定服務/加購商品。",
                   "预付一笔储值金额（可能含赠额，即面额），结账时当付款方式直接扣款支付任何项目，可限定只能用于特定服务/加购商品。");
    if (type_ == u"period")
        return tr3("Unlimited redemptions of one service or category within a validity period — no total-count cap. "
                   "Without a daily/weekly limit, usage can exceed the amount paid; set a limit based on your risk "
                   "tolerance.",
                   "針對單一服務或服務分類，一段期間内無限次核銷，不設總次數上限——若不設每日/每週使用上限，顧客用量可能超過實付金額，請依風險承受度設定上限。",
                   "针对单一服务或服务分类，一段期间内无限次核销，不设总次数上限——若不设每日/每周使用上限，顾客用量可能超过实付金额，请依风险承受度设置上限。");
    return tr3("Prepay a fixed number of visits for one service or category (like a class package). Each redemption "
               "deducts one session until they run out.",
               "針對單一服務或服務分類預售固定次數（像買一堂堂的課程/療程包），每次到店核銷扣一次，用完即結束。",
               "针对单一服务或服务分类预售固定次数（像买一堂堂的课程/疗程包），每次到店核销扣一次，用完即结束。");
}

void ServicePackageFormViewModel::setType(const QString& type) {
    if (editing_ || certificate_)
        return;
    const QString next = type == u"value" || type == u"period" ? type : QStringLiteral("sessions");
    if (next != type_) {
        type_ = next;
        emit changed();
    }
}

void ServicePackageFormViewModel::setCommissionType(const QString& type) {
    const QString next = type == u"flat" ? QStringLiteral("flat") : QStringLiteral("percent");
    if (next != commissionType_) {
        commissionType_ = next;
        emit changed();
    }
}

void ServicePackageFormViewModel::setScope(const QString& scope) {
    if (certificate_)
        return;
    scope_ = scope == u"service" || scope == u"categories" ? scope : QStringLiteral("all");
    if (scope_ != u"service")
        serviceId_.reset();
    if (scope_ != u"categories")
        categoryIds_.clear();
    watchScopeReads();
    emit changed();
}

void ServicePackageFormViewModel::setAllowProducts(bool on) {
    if (on != allowProducts_) {
        allowProducts_ = on;
        emit changed();
    }
}

#define PACKAGE_TEXT_SETTER(setter, member, filter)                                                                    \
    void ServicePackageFormViewModel::setter(const QString& v) {                                                       \
        member = filter;                                                                                               \
        emit changed();                                                                                                \
    }

PACKAGE_TEXT_SETTER(setName, name_, v)
PACKAGE_TEXT_SETTER(setNameAlt, nameAlt_, v)
PACKAGE_TEXT_SETTER(setPrice, price_, utils::MoneyInputFilter{}.filter(v))
PACKAGE_TEXT_SETTER(setSessions, sessions_, packageDigits(v))
PACKAGE_TEXT_SETTER(setValidDays, validDays_, packageDigits(v))
PACKAGE_TEXT_SETTER(setRedemptionBase, redemptionBase_, utils::MoneyInputFilter{}.filter(v))
PACKAGE_TEXT_SETTER(setCommissionPercent, commissionPercent_, packageDecimalChars(v))
PACKAGE_TEXT_SETTER(setCommissionFlat, commissionFlat_, packageDecimalChars(v))
PACKAGE_TEXT_SETTER(setFaceValue, faceValue_, utils::MoneyInputFilter{}.filter(v))
PACKAGE_TEXT_SETTER(setDailyLimit, dailyLimit_, packageDigits(v))
PACKAGE_TEXT_SETTER(setWeeklyLimit, weeklyLimit_, packageDigits(v))

#undef PACKAGE_TEXT_SETTER

QString ServicePackageFormViewModel::nameLabel() const {
    return tr3("Name (", "名稱 (", "名称 (") + primaryLocale_ + QStringLiteral(") *");
}

QString ServicePackageFormViewModel::nameAltLabel() const {
    return tr3("Name (", "名稱 (", "名称 (") + altLocale_.value_or(QString()) + tr3(") — optional", ") — 選填", ") — 选填");
}

QString ServicePackageFormViewModel::bonusText() const {
    const auto price = packageMoney(price_);
    const auto face = packageMoney(faceValue_);
    if (!price || !face || *face <= *price)
        return QString();
    return tr3("Bonus: ", "贈送 ", "赠送 ") + utils::formatMoney((*face - *price).dollars());
}

bool ServicePackageFormViewModel::faceValueBelowPrice() const {
    const auto price = packageMoney(price_);
    const auto face = packageMoney(faceValue_);
    return price && face && *price > *face;
}

QString ServicePackageFormViewModel::redemptionHint() const {
    if (type_ == u"period")
        return QStringLiteral("0.00");
    const Money price = packageMoney(price_).value_or(Money());
    const std::int64_t sessions = packageWhole(sessions_).value_or(0);
    const Money each = sessions > 0 ? price.mulDiv(1, sessions) : Money();
    const QString amount = utils::formatMoney(each.dollars());
    return tr3("Auto: " + amount + " / session", "自動：每次 " + amount, "自动：每次 " + amount);
}

void ServicePackageFormViewModel::setServiceIdValue(double id) {
    const auto next = id > 0 ? std::optional<std::int64_t>(static_cast<std::int64_t>(id)) : std::nullopt;
    if (next != serviceId_) {
        serviceId_ = next;
        emit changed();
    }
}

QVariantList ServicePackageFormViewModel::serviceEntries() const {
    QVariantList out;
    if (!queries_)
        return out;
    const auto& v = queries_->activeServices().value();
    if (!v)
        return out;
    for (const auto& s : *v)
        out.append(QVariantMap{{"value", QVariant::fromValue<qlonglong>(s.id)}, {"label", s.name}});
    return out;
}

QString ServicePackageFormViewModel::serviceState() const {
    return choiceReadState(queries_ ? &queries_->activeServices() : nullptr);
}

QString ServicePackageFormViewModel::serviceError() const {
    return choiceReadError(queries_ ? &queries_->activeServices() : nullptr);
}

QVariantList ServicePackageFormViewModel::categoryChips() const {
    QVariantList out;
    if (!queries_)
        return out;
    const auto& v = queries_->categoriesByType(QStringLiteral("service")).value();
    if (!v)
        return out;
    for (const auto& c : *v) {
        const bool chosen = std::find(categoryIds_.begin(), categoryIds_.end(), c.id) != categoryIds_.end();
        out.append(QVariantMap{{"id", QVariant::fromValue<qlonglong>(c.id)}, {"label", c.name}, {"selected", chosen}});
    }
    return out;
}

QString ServicePackageFormViewModel::categoryState() const {
    return choiceReadState(queries_ ? &queries_->categoriesByType(QStringLiteral("service")) : nullptr);
}

QString ServicePackageFormViewModel::categoryError() const {
    return choiceReadError(queries_ ? &queries_->categoriesByType(QStringLiteral("service")) : nullptr);
}

void ServicePackageFormViewModel::toggleCategory(double id) {
    const auto key = static_cast<std::int64_t>(id);
    std::vector<std::int64_t> next = categoryIds_;
    const auto found = std::find(next.begin(), next.end(), key);
    if (found != next.end())
        next.erase(found);
    else
        next.push_back(key);
    categoryIds_ = std::move(next);
    emit changed();
}

std::variant<Json, QString> ServicePackageFormViewModel::evaluate() const {
    const QString name = name_.trimmed();
    if (name.isEmpty())
        return requiredFieldsText();
    const auto price = packageMoney(price_);
    if (!price || !price->isPositive())
        return tr3("Price must be greater than 0.", "金額必須大於 0。", "金额必须大于 0。");
    if (certificate_ && !serviceId_)
        return tr3("Choose the service this certificate is for.", "請選擇這張服務券指定的服務。", "请选择这张服务券指定的服务。");
    const auto sessions = packageWhole(sessions_);
    const auto validDays = packageWhole(validDays_);
    const auto redemption = packageMoney(redemptionBase_);
    const auto face = packageMoney(faceValue_);
    const auto daily = packageWhole(dailyLimit_);
    const auto weekly = packageWhole(weeklyLimit_);
    if (type_ == u"value") {
        if (!face || !face->isPositive())
            return requiredFieldsText();
        if (*price > *face)
            return faceValueText();
    } else if (type_ == u"period") {
        if (!redemption || !redemption->isPositive() || !validDays || *validDays < 1)
            return requiredFieldsText();
        if ((daily && *daily < 1) || (weekly && *weekly < 1))
            return requiredFieldsText();
        if (daily && weekly && *weekly < *daily)
            return tr3("Weekly limit cannot be less than the daily limit", "每週上限不可小於每日上限", "每周上限不可小于每日上限");
    } else if (!sessions || *sessions <= 0) {
        return requiredFieldsText();
    }
    const bool value = type_ == u"value";
    const bool period = type_ == u"period";
    const bool sessionsType = !value && !period;
    const bool percent = commissionType_ == u"percent";
    const QString alt = nameAlt_.trimmed();
    Json categories = Json::array();
    if (scope_ == u"categories")
        for (const std::int64_t id : categoryIds_)
            categories.push_back(id);
    const auto percentValue = packageDecimal(commissionPercent_);
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["nameAlt"] = alt.isEmpty() ? Json(nullptr) : Json(alt.toStdString());
    body["type"] = type_.toStdString();
    body["price"] = *price;
    body["serviceId"] = scope_ == u"service" ? packageOrNull(serviceId_) : Json(nullptr);
    body["categoryIds"] = std::move(categories);
    body["totalSessions"] = sessionsType ? packageOrNull(sessions) : Json(nullptr);
    body["validDays"] = packageOrNull(validDays);
    body["redemptionBase"] = value ? Json(nullptr) : packageOrNull(redemption);
    body["faceValue"] = value ? packageOrNull(face) : Json(nullptr);
    body["allowProducts"] = value && allowProducts_;
    body["dailyLimit"] = period ? packageOrNull(daily) : Json(nullptr);
    body["weeklyLimit"] = period ? packageOrNull(weekly) : Json(nullptr);
    body["saleCommissionType"] = commissionType_.toStdString();
    body["saleCommissionRate"] = percent && percentValue ? Json(*percentValue / 100.0) : Json(nullptr);
    body["saleCommissionFlat"] = percent ? Json(nullptr) : packageOrNull(packageDecimal(commissionFlat_));
    body["isActive"] = initial_ ? initial_->isActive : true;
    body["sortOrder"] = initial_ ? initial_->sortOrder : 0;
    if (certificate_)
        body["isCertificate"] = true;
    return body;
}

void ServicePackageFormViewModel::save() {
    submit();
}

void ServicePackageFormViewModel::leave() {
    pageSave_.leave(services_.dialogs, [this] { return submit(); });
}

QCoro::Task<bool> ServicePackageFormViewModel::submit() {
    if (pageSave_.saving())
        co_return false;
    std::variant<Json, QString> checked = evaluate();
    if (const auto* refusal = std::get_if<QString>(&checked)) {
        if (services_.toast)
            services_.toast->error(*refusal);
        co_return false;
    }
    if (!save_)
        co_return false;
    Json body = std::get<Json>(std::move(checked));
    co_return co_await pageSave_.run(save_, std::move(body));
}

QCoro::Task<bool> showServicePackageFormPage(ScreenServices services, CatalogueQueries* queries,
                                             std::string primaryLocale, std::optional<std::string> altLocale,
                                             std::optional<ServicePackageDto> initial, bool certificate,
                                             ServicePackageFormViewModel::Save save, QPointer<QObject> owner) {
    KitDialogs* dialogs = services.dialogs;
    if (!dialogs || !owner)
        co_return false;
    auto* form = new ServicePackageFormViewModel(std::move(initial), certificate, services, queries,
                                                 std::move(primaryLocale), std::move(altLocale), std::move(save),
                                                 owner.data());
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/ServicePackageFormPage.qml"));
    const QPointer<QObject> page = form;
    co_return co_await showFormPage(dialogs, url, page);
}

} // namespace glimmerpad::settings
