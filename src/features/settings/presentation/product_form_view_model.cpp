/*
 * Backs the page that creates or edits one product: it holds the fields as the page shows them,
 * checks and converts them on save, and passes them on for storing. showProductFormPage gives the
 * form a save callback around runProductSave, so the form itself never talks to the repository. A
 * save runs from submit through values and the page-save helper into that callback, then through a
 * guarded mutation to sendProductSave. Product id 0 means a create all along that path.
 */
#include "features/settings/presentation/product_form_view_model.h"

#include "features/settings/presentation/settings_form_frame.h"
#include "core/observability/obs_event.h"
#include "core/utils/money_input.h"
#include "features/settings/data/catalogue_queries.h"
#include "features/settings/presentation/category_writes.h"
#include "features/settings/presentation/item_activation.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/guarded_mutation.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/save_feedback.h"

#include <QPointer>
#include <QUrl>

namespace glimmerpad::settings {

namespace {

// The sign is written apart from the digits because whole-number division loses it for small
// amounts: -5 cents gives 0 dollars, yet the text must be "-0.05". Cents are padded to two places,
// so 1205 becomes "12.05".
QString productMoneyText(Money m) {
    const std::int64_t c = m.cents();
    const std::int64_t a = c < 0 ? -c : c;
    return QStringLiteral("%1%2.%3").arg(c < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

std::optional<QString> emptyAsNone(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// None turns into an explicit null, not into a key left out, so emptying a field in the form
// clears the stored value.
FieldUpdate<QString> textUpdate(const std::optional<QString>& v) {
    return v ? FieldUpdate<QString>::to(*v) : FieldUpdate<QString>::null();
}

FieldUpdate<Money> moneyUpdate(const std::optional<Money>& v) {
    return v ? FieldUpdate<Money>::to(*v) : FieldUpdate<Money>::null();
}

std::optional<QString> productRefusalText(const std::exception_ptr& failure) {
    return expectedItemActivationFailureText(MenuItemKind::product, true, failure);
}

nlohmann::ordered_json productSaveContext(std::int64_t id) {
    nlohmann::ordered_json context = nlohmann::ordered_json::object();
    context["screen"] = "settings";
    if (id != 0)
        context["productId"] = id;
    return context;
}

// Services and values are taken by value so they live in the coroutine's own frame while the
// request is in flight. A create passes the optional fields on as they are; an update wraps them
// so that none clears what is stored.
QCoro::Task<> sendProductSave(ScreenServices s, std::int64_t id, ProductFormValues v) {
    ProductRepository repository(s.client);
    if (id == 0) {
        ProductCreate in;
        in.name = v.name;
        in.nameAlt = v.nameAlt;
        in.categoryId = v.categoryId;
        in.price = v.price;
        in.sku = v.sku;
        in.stock = v.stock;
        in.costPrice = v.costPrice;
        in.trackInventory = v.trackInventory;
        in.priceType = v.priceType;
        co_await repository.create(std::move(in));
        co_return;
    }
    ProductUpdate in;
    in.id = id;
    in.name = v.name;
    in.nameAlt = textUpdate(v.nameAlt);
    in.categoryId = v.categoryId;
    in.price = v.price;
    in.sku = textUpdate(v.sku);
    in.stock = v.stock;
    in.costPrice = moneyUpdate(v.costPrice);
    in.trackInventory = v.trackInventory;
    in.priceType = v.priceType;
    co_await repository.update(std::move(in));
}

} // namespace

QCoro::Task<bool> runProductSave(ScreenServices services, std::int64_t productId, ProductFormValues values,
                                 std::function<bool()> mounted) {
    const ScreenServices s = services;
    GuardedMutation m = settingsWrite(s, productId == 0 ? "product_create" : "product_update", menuWriteFailedText(),
                                      productSaveContext(productId), std::move(mounted));
    m.messageForFailure = productRefusalText;
    m.mutation = [s, productId, values]() { return sendProductSave(s, productId, values); };
    const bool ok = co_await runGuardedMutation(std::move(m));
    co_return ok;
}

ProductFormViewModel::ProductFormViewModel(std::optional<ProductDto> product, std::int64_t categoryId,
                                           ScreenServices services, CatalogueQueries* queries, std::string primaryLocale,
                                           std::optional<std::string> altLocale, Save save, QObject* parent)
    : QObject(parent), services_(std::move(services)), queries_(queries), editing_(product.has_value()),
      primaryLocale_(primaryLocale.empty() ? QStringLiteral("en") : QString::fromStdString(primaryLocale)),
      save_(std::move(save)), categoryId_(categoryId) {
    // An empty locale counts as none, which keeps showNameAlt false.
    if (altLocale && !altLocale->empty())
        altLocale_ = QString::fromStdString(*altLocale);
    // An edited product's own category replaces the categoryId argument, which therefore matters
    // for a new product only. An open price starts as empty text whatever amount is stored.
    if (product) {
        name_ = product->name;
        nameAlt_ = product->nameAlt.value_or(QString());
        priceType_ = product->priceType.isEmpty() ? QStringLiteral("fixed") : product->priceType;
        price_ = priceType_ == u"open" ? QString() : productMoneyText(product->price);
        costPrice_ = product->costPrice ? productMoneyText(*product->costPrice) : QString();
        sku_ = product->sku.value_or(QString());
        stock_ = QString::number(product->stock);
        categoryId_ = product->categoryId;
        trackInventory_ = product->trackInventory;
    } else {
        stock_ = QStringLiteral("0");
    }
    // The categories may arrive after the form is built, so changes of the read are passed on as
    // changed to refresh the entries, state and error.
    if (queries_) {
        auto& read = queries_->categoriesByType(QStringLiteral("product"));
        connect(&read, &CatalogueReadBase::changed, this, &ProductFormViewModel::changed);
        watch_ = read.watch();
    }
    // Comes after the fields are filled, so that the opening values are the ones later edits are
    // compared with.
    pageSave_.trackDraft<QVariantList>([this] { return draft(); });
    services_.onLanguageChange(this, [this] { emit changed(); });
}

// Every field the user can edit belongs here; one left out would not count as an unsaved change.
QVariantList ProductFormViewModel::draft() const {
    return {name_, nameAlt_, price_, costPrice_, sku_, stock_, categoryId_, priceType_, trackInventory_};
}

QString ProductFormViewModel::title() const {
    return editing_ ? tr3("Edit Product", "編輯產品", "编辑产品") : tr3("Add Product", "新增產品", "新增产品");
}

void ProductFormViewModel::setName(const QString& v) {
    if (v != name_) {
        name_ = v;
        emit changed();
    }
}

void ProductFormViewModel::setNameAlt(const QString& v) {
    if (v != nameAlt_) {
        nameAlt_ = v;
        emit changed();
    }
}

// Emits even when the kept text is unchanged. With "12.34" held, typing "12.345" filters back to
// "12.34", and the page must be told to read that again in place of what was typed.
void ProductFormViewModel::setPrice(const QString& v) {
    const QString kept = utils::MoneyInputFilter{}.filter(v);
    if (kept != price_) {
        price_ = kept;
    }
    emit changed();
}

void ProductFormViewModel::setCostPrice(const QString& v) {
    const QString kept = utils::MoneyInputFilter{}.filter(v);
    if (kept != costPrice_) {
        costPrice_ = kept;
    }
    emit changed();
}

void ProductFormViewModel::setSku(const QString& v) {
    if (v != sku_) {
        sku_ = v;
        emit changed();
    }
}

// isDigit also accepts digits of other scripts, so the ASCII test narrows it to 0 to 9. A minus
// sign is dropped like any other character: "-1a2" becomes "12".
void ProductFormViewModel::setStock(const QString& v) {
    QString digits;
    for (const QChar c : v)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    stock_ = digits;
    emit changed();
}

void ProductFormViewModel::setCategoryId(qint64 id) {
    if (id != categoryId_) {
        categoryId_ = id;
        emit changed();
    }
}

// Any type other than "open" is taken as "fixed". Going to open and back leaves the price empty,
// so values refuses the form until a price is typed again.
void ProductFormViewModel::setPriceType(const QString& type) {
    const QString next = type == u"open" ? QStringLiteral("open") : QStringLiteral("fixed");
    if (next == u"open")
        price_.clear();
    priceType_ = next;
    emit changed();
}

void ProductFormViewModel::setTrackInventory(bool on) {
    if (on != trackInventory_) {
        trackInventory_ = on;
        emit changed();
    }
}

QString ProductFormViewModel::nameLabel() const {
    return tr3("Name (", "名稱 (", "名称 (") + primaryLocale_ + QLatin1Char(')');
}

QString ProductFormViewModel::nameAltLabel() const {
    return tr3("Name (", "名稱 (", "名称 (") + altLocale_.value_or(QString()) + tr3(") — optional", ") — 選填", ") — 选填");
}

QVariantList ProductFormViewModel::categoryEntries() const {
    QVariantList out;
    if (!queries_)
        return out;
    const auto& v = queries_->categoriesByType(QStringLiteral("product")).value();
    if (!v)
        return out;
    for (const CategoryDto& c : *v)
        out.append(QVariantMap{{"value", QVariant::fromValue<qlonglong>(c.id)}, {"label", c.name}});
    return out;
}

QString ProductFormViewModel::categoryState() const {
    return choiceReadState(queries_ ? &queries_->categoriesByType(QStringLiteral("product")) : nullptr);
}

QString ProductFormViewModel::categoryError() const {
    return choiceReadError(queries_ ? &queries_->categoriesByType(QStringLiteral("product")) : nullptr);
}

std::optional<ProductFormValues> ProductFormViewModel::values() {
    ProductFormValues v;
    v.name = name_.trimmed();
    // -1 marks a price that can't be read, such as empty text, and fails the check below. An open
    // price is set to 0 and passes, and so does a fixed price typed as 0.
    double price = -1;
    if (priceType_ == u"open") {
        price = 0;
    } else {
        bool ok = false;
        const double read = price_.trimmed().toDouble(&ok);
        price = ok ? read : -1;
    }
    if (v.name.isEmpty() || price < 0 || categoryId_ <= 0) {
        if (services_.toast)
            services_.toast->error(tr3("Please fill in all required fields", "請填寫所有必填欄位", "请填写所有必填栏位"));
        return std::nullopt;
    }
    v.nameAlt = emptyAsNone(nameAlt_);
    v.price = Money::fromDollars(price).value_or(Money());
    v.sku = emptyAsNone(sku_);
    bool stockOk = false;
    const qlonglong stock = stock_.trimmed().toLongLong(&stockOk);
    // Empty text, or more digits than 64 bits can hold, fails to convert and is saved as 0.
    v.stock = stockOk ? stock : 0;
    // Blank text is tested apart from the parser, so a cleared cost price stays none whatever the
    // parser makes of an empty string.
    if (const auto cents = utils::parseDollarsToCents(costPrice_.trimmed()); cents && !costPrice_.trimmed().isEmpty())
        v.costPrice = Money::fromCents(*cents);
    v.categoryId = categoryId_;
    v.trackInventory = trackInventory_;
    v.priceType = priceType_;
    return v;
}

// The task is dropped: the coroutine has already started and finishes by itself.
void ProductFormViewModel::save() {
    submit();
}

void ProductFormViewModel::leave() {
    pageSave_.leave(services_.dialogs, [this] { return submit(); });
}

// The saving test comes first, so a second tap during a save neither starts another nor shows the
// required-fields toast. False also covers a failed check, a missing callback and a save that did
// not go through.
QCoro::Task<bool> ProductFormViewModel::submit() {
    if (pageSave_.saving())
        co_return false;
    std::optional<ProductFormValues> v = values();
    if (!v || !save_)
        co_return false;
    co_return co_await pageSave_.run(save_, std::move(*v));
}

} // namespace glimmerpad::settings

namespace glimmerpad::settings {

QCoro::Task<bool> showProductFormPage(ScreenServices services, CatalogueQueries* queries, std::string primaryLocale,
                                      std::optional<std::string> altLocale, std::optional<ProductDto> product,
                                      std::int64_t categoryId, QPointer<QObject> owner) {
    KitDialogs* dialogs = services.dialogs;
    if (!dialogs || !owner)
        co_return false;
    const ScreenServices s = services;
    // Read before product is moved into the form below; 0 selects the create path.
    const std::int64_t productId = product ? product->id : 0;
    ProductFormViewModel::Save save = [s, productId, owner](ProductFormValues values) {
        return runProductSave(s, productId, std::move(values), [owner] { return !owner.isNull(); });
    };
    // Parented to the owner, so the form is destroyed with that screen, and the QPointer below
    // then turns null.
    auto* form = new ProductFormViewModel(std::move(product), categoryId, s, queries, std::move(primaryLocale),
                                          std::move(altLocale), std::move(save), owner.data());
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/settings/presentation/ProductFormPage.qml"));
    const QPointer<QObject> page = form;
    co_return co_await showFormPage(dialogs, url, page);
}

} // namespace glimmerpad::settings
