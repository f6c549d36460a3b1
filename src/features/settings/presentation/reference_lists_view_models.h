#pragma once

#include "core/models/permission.h"
#include "core/models/reference_types.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::settings {

// A "user_action" breadcrumb of a write that went through: its data (action, screen, the ids) and a
// readable sentence.
using UserActionCrumb = std::function<void(nlohmann::ordered_json data, std::string sentence)>;
nlohmann::ordered_json userActionData(const std::string& action, const char* idKey, std::optional<std::int64_t> id);

// The user text of a refused payment method write: the primary's code, or none.
QString paymentTypeWriteFailureText(const std::exception_ptr& failure);

// The store's own payment methods: added through a dialog (names cannot change later), switched
// on and off, moved up and down. One write at a time: while one runs, further taps are dropped.
// Every write needs the settings right (or a PIN that holds it); the list is read again after it.
class PaymentTypesScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    // "loading", "error", "empty", "rows".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // {"id", "name", "isActive", "first", "last"} per method.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        std::function<bool(Permission)> holds;
        staff::PrivilegeElevation elevate;
        UserActionCrumb userAction;
    };
    explicit PaymentTypesScreenViewModel(Deps deps, QObject* parent = nullptr);
    ~PaymentTypesScreenViewModel() override;

    QString listState() const;
    QString errorText() const;
    QVariantList rows() const;
    bool busy() const { return busy_; }

    Q_INVOKABLE void add();
    Q_INVOKABLE void setActive(int position, bool active);
    Q_INVOKABLE void move(int from, int to);

    QCoro::Task<> addNamed(QString name);
    QCoro::Task<> setActiveNow(int position, bool active);
    QCoro::Task<> moveNow(int from, int to);
    QCoro::Task<> reloadNow();

signals:
    void changed();

private:
    using Action = std::function<QCoro::Task<>(std::optional<std::string> scope)>;
    QCoro::Task<> write(std::string kind, Action action, QString success, std::optional<std::int64_t> id = std::nullopt);

    Deps deps_;
    std::optional<std::vector<models::PaymentTypeDto>> list_;
    std::exception_ptr failure_;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The appointment cancel reasons or the ticket void reasons: added and renamed through a dialog,
// deleted after a confirmation. A failed write says "Couldn't save. Please try again." and files
// an event; the list is read again after every write that went through.
class ReasonTypesScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // {"id", "name"} per reason.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // "cancel" or "void".
    Q_PROPERTY(QString kind READ kind CONSTANT)

public:
    enum class Kind { cancel, void_ };
    struct Ops {
        std::function<QCoro::Task<std::vector<models::ReasonTypeDto>>()> fetchAll;
        std::function<QCoro::Task<>(QString name, std::int64_t sortOrder)> create;
        std::function<QCoro::Task<>(std::int64_t id, QString name)> update;
        std::function<QCoro::Task<>(std::int64_t id)> remove;
        UserActionCrumb userAction;
    };
    ReasonTypesScreenViewModel(Kind kind, ScreenServices services, Ops ops, QObject* parent = nullptr);
    ~ReasonTypesScreenViewModel() override;

    QString listState() const;
    QString errorText() const;
    QVariantList rows() const;
    QString kind() const { return kind_ == Kind::cancel ? QStringLiteral("cancel") : QStringLiteral("void"); }

    Q_INVOKABLE void add();
    Q_INVOKABLE void edit(int position);
    Q_INVOKABLE void remove(int position);

    QCoro::Task<> addNamed(QString name);
    QCoro::Task<> editNamed(int position, QString name);
    QCoro::Task<> removeConfirmed(int position);
    QCoro::Task<> reloadNow();

signals:
    void changed();

private:
    QCoro::Task<std::optional<QString>> askName(QString current);
    void reportFailure(const char* what, const std::exception_ptr& failure) const;
    void crumb(const char* what, std::optional<std::int64_t> id) const;

    Kind kind_;
    ScreenServices services_;
    Ops ops_;
    std::optional<std::vector<models::ReasonTypeDto>> list_;
    std::exception_ptr failure_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
