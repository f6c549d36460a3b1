#pragma once

// The resources page of the settings: the store's rooms, chairs and equipment grouped by type and
// searchable by name, with adding, editing, deactivating (after showing what still uses it) and
// reactivating, and a reorder mode that drags resources within their type. Every write re-reads
// the list through the resources domain its reply names.

#include "features/resources/data/resource_order.h"
#include "features/resources/data/resource_repository.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::resources {

class ResourcesScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ResourcesScreenViewModel belongs to the resources feature")
    Q_PROPERTY(glimmerpad::Query* query READ query CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool reorderMode READ reorderMode NOTIFY changed)
    Q_PROPERTY(bool showDeactivated READ showDeactivated WRITE setShowDeactivated NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    // [{type, header, icon, rows: [{id, name, meta, icon, active}]}]; a search gives one group
    // without a header.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    // "" while there are rows, else "No matching items" or "No resources configured".
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // The deactivate dialog's body: the plain question while the use loads or when nothing uses it.
    Q_PROPERTY(QString usageText READ usageText NOTIFY usageChanged)
    Q_PROPERTY(bool usageLoading READ usageLoading NOTIFY usageChanged)

public:
    ResourcesScreenViewModel(std::shared_ptr<const ScreenServices> services, std::shared_ptr<ResourceRepository> repository,
                             QObject* parent = nullptr);
    ~ResourcesScreenViewModel() override;

    Query* query() const { return query_; }
    bool loaded() const { return query_->value().has_value(); }
    QString subtitle() const;
    bool reorderMode() const { return reorderMode_; }
    bool showDeactivated() const { return showDeactivated_; }
    void setShowDeactivated(bool on);
    QString search() const { return search_; }
    void setSearch(const QString& text);
    QVariantList groups() const;
    QString emptyText() const;
    QString usageText() const { return usageText_; }
    bool usageLoading() const { return usageLoading_; }

    // Entering reorder mode empties the search and hides the deactivated resources.
    Q_INVOKABLE void toggleReorder();
    // A drop within the type's group: every active resource is sent with its new place.
    Q_INVOKABLE void move(const QString& type, int from, int to);
    Q_INVOKABLE void openAdd();
    Q_INVOKABLE void openEdit(int id);
    Q_INVOKABLE void deactivate(int id);
    Q_INVOKABLE void reactivate(int id);
    // The edit dialog's check of its name: false (with the error toast) for a blank one.
    Q_INVOKABLE bool acceptName(const QString& name);

    // Every active resource, in the list's order, given its position (what a drop sends).
    std::vector<ResourceOrder> orderAfterMove(const QString& type, int from, int to) const;

signals:
    void changed();
    void usageChanged();

private:
    QCoro::Task<> runEdit(std::optional<ResourceDto> resource);
    QCoro::Task<> runDeactivate(ResourceDto resource);
    QCoro::Task<> runReactivate(std::int64_t id);
    void reportFailure(const char* operation, std::exception_ptr error);
    void showError();
    std::optional<ResourceDto> find(std::int64_t id) const;
    const std::vector<ResourceDto>& all() const;

    std::shared_ptr<const ScreenServices> services_;
    std::shared_ptr<ResourceRepository> repository_;
    QueryOf<std::vector<ResourceDto>>* query_ = nullptr;
    bool reorderMode_ = false;
    bool showDeactivated_ = false;
    QString search_;
    QString usageText_;
    bool usageLoading_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::resources
