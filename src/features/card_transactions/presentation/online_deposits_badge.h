#pragma once

// The attention badge on the card transactions screen's Online tab: how many deposits need staff,
// asked of the primary at most once per two minutes (and after every fresh read of the deposits),
// and never again once the store proved not onboarded or its primary too old. It never fails: a
// failed count shows no badge.

#include "features/card_transactions/data/online_deposits_repository.h"
#include "shared/ui/query.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::card_transactions {

// The badge text: none when nothing needs attention and the list was whole; else the count,
// followed by "+" when the list was cut ("3", "3+", "0+").
std::optional<QString> onlineDepositsBadgeLabel(std::int64_t count, bool truncated);

struct OnlineDepositsBadgeValue {
    QDateTime askedAt;
    std::optional<QString> label;
};

struct OnlineDepositsBadgePorts {
    std::function<QCoro::Task<OnlineDepositPage>(QString status)> list;
    std::function<QDateTime()> clock;
    // Set once the store proved not onboarded or its primary too old; shared by every badge of the run.
    std::shared_ptr<bool> unavailable;
};

class OnlineDepositsBadge : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label READ label NOTIFY changed)
public:
    // Reads again whenever the deposits do (the services' bus).
    OnlineDepositsBadge(OnlineDepositsBadgePorts ports, const ScreenServices& services, QObject* parent = nullptr);

    QString label() const;
    const std::optional<OnlineDepositsBadgeValue>& value() const { return query_->value(); }
    Query* query() const { return query_; }
    // Asks again when the count is two minutes old or was not obtained; the first read when none ran.
    void refreshIfStale();

signals:
    void changed();

private:
    OnlineDepositsBadgePorts ports_;
    QueryOf<OnlineDepositsBadgeValue>* query_;
};

} // namespace glimmerpad::card_transactions
