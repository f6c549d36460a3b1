#pragma once

// The waitlist page: the waiting and offered clients, oldest first, each with its offer and its
// removal. The list reads again whenever a write names the waitlist (an offer, a removal, a freed
// slot's offer). A failed offer or removal is filed as an uncaught failure; the entry keeps its state.

#include "features/waitlist/data/waitlist_repository.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace glimmerpad::waitlist {

using WaitlistEntries = std::vector<WaitlistEntryDto>;

class WaitlistScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("WaitlistScreenViewModel belongs to the waitlist feature")
    Q_PROPERTY(glimmerpad::Query* query READ query CONSTANT)
    // [{id, title, subtitle, offered}]: the waiting and offered entries in the primary's order.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    // The list has loaded once (a reload keeps the last list on screen).
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

public:
    WaitlistScreenViewModel(std::shared_ptr<const ScreenServices> services, std::shared_ptr<WaitlistRepository> repository,
                            QObject* parent = nullptr);
    ~WaitlistScreenViewModel() override;

    Query* query() const { return query_; }
    QVariantList entries() const;
    bool loaded() const { return query_->value().has_value(); }

    Q_INVOKABLE void offer(int id);
    // Asks "Remove this client from the waitlist?" and removes the entry only on "Remove".
    Q_INVOKABLE void remove(int id);

signals:
    void changed();

private:
    QCoro::Task<> runRemove(std::int64_t id);

    std::shared_ptr<const ScreenServices> services_;
    std::shared_ptr<WaitlistRepository> repository_;
    QueryOf<WaitlistEntries>* query_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::waitlist
