#pragma once

#include "features/session/data/session_records.h"
#include "features/session/data/session_repository.h"
#include "features/session/presentation/session_screen_services.h"
#include "shared/ui/query.h"

#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::session {

// The cash in/out dialog: the session's movements, and a pay in or pay out to record. It lives inside
// the grant that opened it (none when the role holds the permission); its writes carry that grant.
class CashMovementDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session panel makes the cash movement dialog")
    Q_PROPERTY(glimmerpad::Query* movementsQuery READ movementsQuery CONSTANT)
    Q_PROPERTY(QVariantList movements READ movements NOTIFY changed)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(QString reasonText READ reasonText WRITE setReasonText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canRecord READ canRecord NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)

public:
    CashMovementDialogViewModel(SessionScreenServices services, std::int64_t sessionId, staff::PrivilegeGrant grant,
                                QObject* parent = nullptr);
    ~CashMovementDialogViewModel() override;

    Query* movementsQuery() const { return movements_; }
    QVariantList movements() const;
    QString type() const { return type_; }
    void setType(const QString& type);
    QString amountText() const { return amountText_; }
    void setAmountText(const QString& text);
    QString reasonText() const { return reasonText_; }
    void setReasonText(const QString& text);
    bool busy() const { return busy_; }
    bool canRecord() const;
    QString notice() const { return notice_; }

    Q_INVOKABLE void record() { recordNow(); }
    Q_INVOKABLE void remove(qint64 movementId) { removeNow(movementId); }
    // The dialog closed: nothing it started may touch it any more.
    Q_INVOKABLE void closed();

    // True when recorded.
    QCoro::Task<bool> recordNow();
    QCoro::Task<bool> removeNow(std::int64_t movementId);

signals:
    void changed();

private:
    SessionRepository repository() const;
    void refresh();
    void setNotice(const QString& text);

    SessionScreenServices services_;
    std::int64_t sessionId_;
    staff::PrivilegeGrant grant_;
    QueryOf<std::vector<CashMovementDto>>* movements_;
    QString type_ = QStringLiteral("pay_out");
    QString amountText_;
    QString reasonText_;
    bool busy_ = false;
    bool open_ = true;
    QString notice_;
    // Deletes under way: a second tap on the same row sends nothing.
    QSet<std::int64_t> deleting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::session
