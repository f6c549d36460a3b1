#pragma once

#include "features/settings/presentation/staff_admin_services.h"
#include "features/staff/data/time_off_type_repository.h"
#include "shared/ui/query.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace glimmerpad::settings {

// The time-off and overtime types: each with its colour and effect, moved up and down one place,
// deleted unless built in, and added through a dialog.
class TimeOffTypesScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    // "loading", "error", "empty", "rows".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // {"id", "name", "color", "effectText", "system", "first", "last"} per type, in the list's order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit TimeOffTypesScreenViewModel(StaffAdminServices services, QObject* parent = nullptr);
    ~TimeOffTypesScreenViewModel() override;

    QString listState() const;
    QString errorText() const;
    QVariantList rows() const;

    Q_INVOKABLE void moveUp(int position);
    Q_INVOKABLE void moveDown(int position);
    Q_INVOKABLE void remove(int position);
    Q_INVOKABLE void add();

    QCoro::Task<> runMove(int position, int by);
    QCoro::Task<> runRemove(int position);
    QCoro::Task<> runAdd(QString name, QString color, QString effect);

signals:
    void changed();

private:
    const std::vector<staff::TimeOffTypeDto>* list() const;
    void toastError(const QString& text) const;

    StaffAdminServices services_;
    QueryOf<std::vector<staff::TimeOffTypeDto>>* query_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
