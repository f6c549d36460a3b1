#pragma once

#include "features/customers/data/customer_notes_repository.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::customers {

// The note dialog of a customer: a new note, or one of the customer's notes to edit or delete
// (after a question). Its text (at most 500 characters), its type and whether it is pinned. A save
// or a delete closes it; closed while one runs, the write goes on and nothing more is shown.
class CustomerNoteDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen opens it")
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString type READ type NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    // "<characters>/500".
    Q_PROPERTY(QString counter READ counter NOTIFY changed)
    Q_PROPERTY(bool overLimit READ overLimit NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    // `editing`: the note to edit; none for a new one. After a write that touched the customer's
    // alerts, `cartAlertSync` brings them into a cart holding the customer.
    CustomerNoteDialogViewModel(ScreenServices services, qint64 customerId, std::optional<CustomerNoteDto> editing,
                                std::function<void(qint64 customerId)> cartAlertSync, QObject* parent = nullptr);
    ~CustomerNoteDialogViewModel() override;

    bool editing() const { return editing_.has_value(); }
    QString text() const { return text_; }
    QString type() const { return type_; }
    bool pinned() const { return pinned_; }
    QString counter() const;
    bool overLimit() const;
    bool canSave() const;
    bool busy() const { return busy_; }

    Q_INVOKABLE void setText(const QString& text);
    Q_INVOKABLE void setType(const QString& type);
    Q_INVOKABLE void togglePin();
    Q_INVOKABLE void save();
    // Deleting the note being edited: asked first on the dialog host, deleted on yes.
    Q_INVOKABLE void askDelete();
    Q_INVOKABLE void close();

    // The flows themselves, awaitable by tests: true when the primary took the write.
    QCoro::Task<bool> write();
    QCoro::Task<bool> remove();
    QCoro::Task<bool> confirmAndRemove();

signals:
    void changed();
    // Saved, deleted or closed: the dialog goes.
    void closed();

private:
    void finish(const QString& toast);

    ScreenServices services_;
    qint64 customerId_;
    std::optional<CustomerNoteDto> editing_;
    std::function<void(qint64)> cartAlertSync_;
    QString text_;
    QString type_ = QStringLiteral("general");
    bool pinned_ = false;
    bool busy_ = false;
    bool asking_ = false;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::customers
