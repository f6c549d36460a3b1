#pragma once

#include "features/settings/data/catalogue_dtos.h"
#include "features/settings/presentation/settings_form_frame.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::settings {

class CatalogueQueries;

// What the product form saves.
struct ProductFormValues {
    QString name;
    std::optional<QString> nameAlt;   // none when empty
    Money price;                      // 0 for an open price
    std::optional<QString> sku;       // none when empty
    std::int64_t stock = 0;           // 0 when empty or not a whole number
    std::optional<Money> costPrice;   // none when empty or unreadable
    std::int64_t categoryId = 0;
    bool trackInventory = false;
    QString priceType = QStringLiteral("fixed");
};

// The product form page: a product's names, category, price type, price and cost price, SKU, stock
// and whether its stock is tracked. Save checks the required fields (name, a price unless it is
// open, a category) and runs the opener's save; the page stays open (`finished` unsent) until the
// save went through.
class ProductFormViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The category items screen makes it for its page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString nameAlt READ nameAlt WRITE setNameAlt NOTIFY changed)
    Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY changed)
    Q_PROPERTY(QString costPrice READ costPrice WRITE setCostPrice NOTIFY changed)
    Q_PROPERTY(QString sku READ sku WRITE setSku NOTIFY changed)
    Q_PROPERTY(QString stock READ stock WRITE setStock NOTIFY changed)
    Q_PROPERTY(double categoryId READ categoryIdValue WRITE setCategoryIdValue NOTIFY changed)
    Q_PROPERTY(QString priceType READ priceType WRITE setPriceType NOTIFY changed)
    Q_PROPERTY(bool trackInventory READ trackInventory WRITE setTrackInventory NOTIFY changed)
    Q_PROPERTY(QString nameLabel READ nameLabel CONSTANT)
    Q_PROPERTY(QString nameAltLabel READ nameAltLabel CONSTANT)
    Q_PROPERTY(bool showNameAlt READ showNameAlt CONSTANT)
    // The active product categories: {value, label}; "loading", "error" or "ready".
    Q_PROPERTY(QVariantList categoryEntries READ categoryEntries NOTIFY changed)
    Q_PROPERTY(QString categoryState READ categoryState NOTIFY changed)
    Q_PROPERTY(QString categoryError READ categoryError NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY changed)

public:
    // True once the primary has taken the values.
    using Save = std::function<QCoro::Task<bool>(ProductFormValues values)>;

    ProductFormViewModel(std::optional<ProductDto> product, std::int64_t categoryId, ScreenServices services,
                         CatalogueQueries* queries, std::string primaryLocale, std::optional<std::string> altLocale,
                         Save save, QObject* parent = nullptr);

    QString title() const;
    QString name() const { return name_; }
    void setName(const QString& v);
    QString nameAlt() const { return nameAlt_; }
    void setNameAlt(const QString& v);
    QString price() const { return price_; }
    // Keeps the leading part that reads as money (digits, one point, two decimals).
    void setPrice(const QString& v);
    QString costPrice() const { return costPrice_; }
    void setCostPrice(const QString& v);
    QString sku() const { return sku_; }
    void setSku(const QString& v);
    QString stock() const { return stock_; }
    // Digits only.
    void setStock(const QString& v);
    qint64 categoryId() const { return categoryId_; }
    void setCategoryId(qint64 id);
    // For the page's drop-down (ids stay far below 2^53).
    double categoryIdValue() const { return static_cast<double>(categoryId_); }
    void setCategoryIdValue(double id) { setCategoryId(static_cast<qint64>(id)); }
    QString priceType() const { return priceType_; }
    // "open" also empties the price.
    void setPriceType(const QString& type);
    bool trackInventory() const { return trackInventory_; }
    void setTrackInventory(bool on);
    QString nameLabel() const;
    QString nameAltLabel() const;
    bool showNameAlt() const { return altLocale_.has_value(); }
    QVariantList categoryEntries() const;
    QString categoryState() const;
    QString categoryError() const;
    bool saving() const { return pageSave_.saving(); }
    // The form differs from what it opened with.
    bool unsaved() const { return pageSave_.unsaved(); }

    // The values, or none (and the required-fields toast) when a required field is missing.
    std::optional<ProductFormValues> values();
    Q_INVOKABLE void save();
    // The page's back tap or Escape: asks first while the form has changes.
    Q_INVOKABLE void leave();
    QCoro::Task<bool> submit();

signals:
    void changed();
    void finished();
    // Closes the page without an answer.
    void left();

private:
    // The fields as the page shows them.
    QVariantList draft() const;

    ScreenServices services_;
    CatalogueQueries* queries_ = nullptr;
    std::shared_ptr<void> watch_;
    bool editing_ = false;
    QString primaryLocale_;
    std::optional<QString> altLocale_;
    Save save_;
    QString name_;
    QString nameAlt_;
    QString price_;
    QString costPrice_;
    QString sku_;
    QString stock_;
    qint64 categoryId_ = 0;
    QString priceType_ = QStringLiteral("fixed");
    bool trackInventory_ = false;
    FormPageSave pageSave_{[this] { emit changed(); }, [this] { emit finished(); }, [this] { emit left(); }};
};

// Saves a product from its form: a create, or an update of `productId` that sends every key (an
// empty second-language name, SKU or cost price clears it). Guarded: a duplicate SKU shows its
// words, anything else the general text; true once the primary took it.
QCoro::Task<bool> runProductSave(ScreenServices services, std::int64_t productId, ProductFormValues values,
                                 std::function<bool()> mounted);

// Shows the product form as a page over `owner`'s screen on the kit's overlay, saving through
// runProductSave; true when it closed saved.
QCoro::Task<bool> showProductFormPage(ScreenServices services, CatalogueQueries* queries, std::string primaryLocale,
                                      std::optional<std::string> altLocale, std::optional<ProductDto> product,
                                      std::int64_t categoryId, QPointer<QObject> owner);

} // namespace glimmerpad::settings
