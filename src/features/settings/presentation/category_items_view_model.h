#pragma once

#include "features/settings/data/catalogue_dtos.h"
#include "features/settings/presentation/settings_form_frame.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::settings {

class CatalogueQueries;

// The price range of a category's services as its subtitle shows it: "$45", or "$12.5–$80"
// (whole dollars without decimals, any other price in its shortest form).
QString servicePriceRangeText(std::vector<Money> prices);

// The items of one active category: its services or its products as cards under a toolbar (search,
// show deactivated and, for products, the stock filter), with add, edit, disable and enable; and a
// reorder mode in which the list moves a row at once, keeps its own order and saves it with one
// request in flight.
class CategoryItemsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    // "loading", "error", "notFound", "service", "product".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY changed)
    Q_PROPERTY(bool reorderMode READ reorderMode NOTIFY changed)
    // "all", "inStock", "low", "out" (products only).
    Q_PROPERTY(QString stockFilter READ stockFilter WRITE setStockFilter NOTIFY changed)
    // "loading", "error", "empty", "noMatch", "rows"; "none" without a body.
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    // Opens the product form over the list for a product (none: a new one in `categoryId`) and
    // answers once it has closed: whether it saved. The form runs `save` and stays open until
    // the save went through.
    struct ProductFormRequest {
        std::optional<ProductDto> product;
        std::int64_t categoryId = 0;
    };
    struct Deps {
        ScreenServices services;
        CatalogueQueries* queries = nullptr;
        std::int64_t categoryId = 0;
        std::function<std::string()> primaryLocale;
        std::function<std::optional<std::string>()> altLocale;
        // The store's commission mode: per-service commission shows under "service_rate".
        std::function<std::string()> commissionMode;
        // The forms over the list; none: the list opens none.
        std::function<QCoro::Task<bool>(ProductFormRequest, QObject* owner)> openProductForm;
        std::function<QCoro::Task<bool>(std::optional<models::ServiceDto>, std::int64_t categoryId, QObject* owner)>
            openServiceForm;
    };

    explicit CategoryItemsViewModel(Deps deps, QObject* parent = nullptr);
    ~CategoryItemsViewModel() override;

    QString body() const;
    QString title() const;
    QString subtitle() const;
    QString query() const { return query_; }
    void setQuery(const QString& text);
    bool showHidden() const { return showHidden_; }
    void setShowHidden(bool show);
    bool reorderMode() const { return reorderMode_; }
    QString stockFilter() const { return stockFilter_; }
    void setStockFilter(const QString& filter);
    QString listState() const;
    QString errorText() const;
    // Services: the catalogue's service rows; products: {key, id, name, active, price, stock,
    // stockText, sku, hiddenLabel, editLabel, toggleLabel, toggleIcon, toggleTone}.
    QVariantList rows() const;

    Q_INVOKABLE void toggleReorder();
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void moveRow(int from, int to);
    Q_INVOKABLE void create();
    Q_INVOKABLE void edit(qint64 id);
    Q_INVOKABLE void toggleActive(qint64 id);

    QCoro::Task<> runCreate();
    QCoro::Task<> runEdit(qint64 id);
    QCoro::Task<> runToggleActive(qint64 id);
    bool savingOrder() const { return orderSave_.saving(); }

signals:
    void changed();

private:
    const CategoryDto* category() const;
    bool isProduct() const;
    void rewatch();
    void listChanged();
    const std::vector<models::ServiceDto>* services() const;
    const std::vector<ProductDto>* products() const;
    bool itemsFailed() const;
    std::exception_ptr itemsFailure() const;
    // The category's items in stored order (services of this category only).
    std::vector<const models::ServiceDto*> categoryServices() const;
    std::vector<const ProductDto*> categoryProducts() const;
    std::vector<const models::ServiceDto*> shownServices() const;
    std::vector<const ProductDto*> shownProducts() const;
    std::vector<qint64> activeIds() const;
    QString displayName(const QString& name, const std::optional<QString>& alt) const;

    Deps deps_;
    std::shared_ptr<void> categoriesWatch_;
    std::shared_ptr<void> itemsWatch_;
    QString watchedKey_;
    QString query_;
    bool showHidden_ = false;
    bool reorderMode_ = false;
    QString stockFilter_ = QStringLiteral("all");
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ListOrderSave orderSave_;
};

} // namespace glimmerpad::settings
