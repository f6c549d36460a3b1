/*
 * Gives QML the state of a filtered list and the actions that change it. What the user types is
 * held in searchText_, apart from filters_, which carries the chosen filters and their key. The
 * list itself is queried through list_, and the entries QML draws are kept ready in rows_. One
 * signal, changed, announces the bound properties except listQuery, which is constant.
 */
#pragma once

// The records screen of sold gift certificates: the list newest sale first, narrowed by status and
// by an applied search, each entry opening its detail screen. It only reads.

#include "features/vouchers/data/voucher_dto.h"
#include "features/vouchers/data/voucher_repository.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace glimmerpad::vouchers {

class SoldCertificatesScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the gift certificate feature's module")
    Q_PROPERTY(Query* listQuery READ listQuery CONSTANT)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString filterKey READ filterKey NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        std::shared_ptr<VoucherRepository> repository;
        // Goes to a location above this screen.
        std::function<void(const QString& location)> push;
    };
    explicit SoldCertificatesScreenViewModel(Deps deps, QObject* parent = nullptr);

    // The property is CONSTANT, so QML doesn't watch for a new pointer: list_ has to keep pointing
    // at the same query once it has been read.
    Query* listQuery() const { return list_; }
    QString searchText() const { return searchText_; }
    QString listState() const;
    QString errorText() const;
    QString emptyText() const;
    // QVariantList is implicitly shared, so a read copies no entries until one side changes its
    // list.
    QVariantList rows() const { return rows_; }
    QVariantList chips() const;
    // Derived from filters_ at each read, so the key can't drift from them.
    QString filterKey() const { return filters_.toKey(); }
    const VoucherFilters& filters() const { return filters_; }

    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void toggleStatus(const QString& status);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void open(qlonglong certificateId);

signals:
    void changed();

private:
    void apply(std::vector<QString> statuses, QString query);
    void rebuildRows();

    Deps deps_;
    QueryOf<std::vector<VoucherDto>>* list_;
    VoucherFilters filters_;
    QString searchText_;
    QVariantList rows_;
};

} // namespace glimmerpad::vouchers
