#pragma once

// Moving one guest's lines, or every guest's, off a group booking's shared ticket onto tickets of
// their own. The dialog closes after the split whatever its outcome; the flow says how it went.

#include "core/models/ticket_with_details.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::ticket {

// The row label of a party member: their name, or "Guest <n>" for an unnamed guest.
QString splitGuestLabel(const models::TicketPartyGuest& guest);

class SplitDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The split flow makes its dialog")
    Q_PROPERTY(QVariantList guests READ guests NOTIFY changed)
    Q_PROPERTY(bool offerName READ offerName NOTIFY changed)
    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool splittingAll READ splittingAll NOTIFY changed)
    Q_PROPERTY(bool showSplitAll READ showSplitAll CONSTANT)
    Q_PROPERTY(bool canSplit READ canSplit NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    using SplitOne = std::function<QCoro::Task<>(models::TicketPartyGuest guest, QString name)>;
    using SplitAll = std::function<QCoro::Task<>()>;

    SplitDialogViewModel(std::vector<models::TicketPartyGuest> guests, bool hasAppointment, SplitOne one, SplitAll all,
                         const ScreenServices& services = {}, QObject* parent = nullptr);
    ~SplitDialogViewModel() override;

    QVariantList guests() const;
    bool offerName() const;
    QString nameText() const { return nameText_; }
    void setNameText(const QString& v);
    bool busy() const { return busy_; }
    bool splittingAll() const { return splittingAll_; }
    bool showSplitAll() const { return guests_.size() >= 2; }
    bool canSplit() const { return selected_.has_value() && !busy_; }
    QVariantMap texts() const;

    Q_INVOKABLE void select(int guestIndex);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void confirmAll();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void closed();

private:
    QCoro::Task<> run(std::function<QCoro::Task<>()> step);
    void finish();

    std::vector<models::TicketPartyGuest> guests_;
    bool hasAppointment_ = false;
    SplitOne one_;
    SplitAll all_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<std::int64_t> selected_;
    QString nameText_;
    bool busy_ = false;
    bool splittingAll_ = false;
    bool closed_ = false;
};

} // namespace glimmerpad::ticket
