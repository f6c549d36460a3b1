#pragma once

#include "features/settings/data/catalogue_dtos.h"
#include "features/settings/presentation/settings_form_frame.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <climits>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::settings {

class CatalogueQueries;

// The menu screen: every category of both kinds with its item count, filtered by type, search text
// and visibility; creating, editing, disabling and enabling categories; and a reorder mode in which
// the list moves a row at once, keeps its own order and saves it with one request in flight.
class MenuScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString typeFilter READ typeFilter WRITE setTypeFilter NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY changed)
    Q_PROPERTY(bool reorderMode READ reorderMode NOTIFY changed)
    // "loading", "error", "empty" (no category at all, or none of the filtered type), "noMatch", "rows".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList leadingRows READ leadingRows NOTIFY changed)
    Q_PROPERTY(QVariantList trailingRows READ trailingRows NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        CatalogueQueries* queries = nullptr;
        // The store's menu languages: the primary code ("en" when empty) and the second one.
        std::function<std::string()> primaryLocale;
        std::function<std::optional<std::string>()> altLocale;
    };

    explicit MenuScreenViewModel(Deps deps, QObject* parent = nullptr);
    ~MenuScreenViewModel() override;

    QString subtitle() const;
    QString typeFilter() const { return typeFilter_; }
    void setTypeFilter(const QString& filter);
    QString query() const { return query_; }
    // The search field's text; the filter reads it trimmed.
    void setQuery(const QString& text);
    bool showHidden() const { return showHidden_; }
    void setShowHidden(bool show);
    bool reorderMode() const { return reorderMode_; }
    QString listState() const;
    QString emptyTitle() const;
    QString errorText() const;
    // {"id", "name", "type", "typeLabel", "countText", "active"} per row shown, in the list's order
    // (in reorder mode the screen's own order).
    QVariantList rows() const;
    // The rows of the first screen and the rest, each entry {row, at}: the row and its place in the
    // whole list. The screen makes the first with itself and the rest just after its first frame.
    QVariantList leadingRows() const { return placedRows(0, kLeadingRows); }
    QVariantList trailingRows() const { return placedRows(kLeadingRows, INT_MAX); }
    static constexpr int kLeadingRows = 12;

    // Entering reorder mode shows every active category and clears the filters; leaving keeps them.
    Q_INVOKABLE void toggleReorder();
    Q_INVOKABLE void clearFilters();
    // Reorder mode: the row at `from` goes to `to` at once, and the order is saved.
    Q_INVOKABLE void moveRow(int from, int to);
    Q_INVOKABLE void create();
    Q_INVOKABLE void edit(qint64 id);
    Q_INVOKABLE void disable(qint64 id);
    Q_INVOKABLE void enable(qint64 id);
    // The location a card opens: "/settings/menu/<id>/items".
    Q_INVOKABLE QString itemsLocation(qint64 id) const;

    // The writes behind the dialogs, for the screen and its tests.
    QCoro::Task<> runCreate();
    QCoro::Task<> runEdit(qint64 id);
    QCoro::Task<> runSetActive(qint64 id, bool active);
    // Whether an order save is under way.
    bool savingOrder() const { return orderSave_.saving(); }

signals:
    void changed();

private:
    QVariantList placedRows(int from, int to) const;
    const std::vector<CategoryDto>* list() const;
    const CategoryDto* find(qint64 id) const;
    std::vector<const CategoryDto*> filtered() const;
    QString displayName(const CategoryDto& c) const;
    QVariantMap rowOf(const CategoryDto& c) const;
    void listChanged();
    QCoro::Task<> openForm(std::optional<CategoryDto> editing);

    Deps deps_;
    std::shared_ptr<void> watch_;
    QString typeFilter_ = QStringLiteral("all");
    QString query_;
    bool showHidden_ = false;
    bool reorderMode_ = false;
    // Reorder mode's own order, by id.
    // After a failed order save: the next list read sets the order again.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ListOrderSave orderSave_;
};

} // namespace glimmerpad::settings
