#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::settings {

class CatalogueQueries;

// The add-on picker of the service form: the services that may be an add-on (active, with a fixed
// price, not the service itself), searched by name and narrowed by category, each picked or not;
// at most ten are picked, and an eleventh says so instead. Ids picked before stay picked whether
// listed or not.
class AddOnPickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The service form makes it for its picker")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // None selected: 0 ("All").
    Q_PROPERTY(double categoryId READ categoryId WRITE setCategoryId NOTIFY changed)
    // {value, label}: "All" (0) and the categories with a candidate; empty while they load.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QVariantList chipValues READ chipValues NOTIFY changed)
    // "loading", "error", "rows" or "empty".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // {id, name, price, picked}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool limitShown READ limitShown NOTIFY changed)

public:
    AddOnPickerViewModel(CatalogueQueries* queries, std::optional<std::int64_t> ownId, std::vector<std::int64_t> picked,
                         QObject* parent = nullptr);

    QString query() const { return query_; }
    void setQuery(const QString& q);
    double categoryId() const { return static_cast<double>(categoryId_); }
    void setCategoryId(double id);
    QVariantList chips() const;
    QVariantList chipValues() const;
    Q_INVOKABLE QString chipLabel(double value) const;
    QString listState() const;
    QString errorText() const;
    QVariantList rows() const;
    bool limitShown() const { return limit_; }
    const std::vector<std::int64_t>& picked() const { return picked_; }

    Q_INVOKABLE void toggle(qint64 id);

signals:
    void changed();

private:
    CatalogueQueries* queries_ = nullptr;
    std::optional<std::int64_t> ownId_;
    std::vector<std::int64_t> picked_;
    QString query_;
    std::int64_t categoryId_ = 0;
    bool limit_ = false;
    std::vector<std::shared_ptr<void>> watches_;
};

} // namespace glimmerpad::settings
