#pragma once

// Ticking the add-ons to attach to one service. It only chooses; the caller adds them.

#include "features/cart/data/cart_add_ons.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::checkin {

class AddOnSelectViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the action that offers add-ons")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Each: name, priceText, ticked.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY changed)
    Q_PROPERTY(bool showSkip READ showSkip CONSTANT)

public:
    struct Options {
        bool onDemand = false;
        bool noneAvailable = false;
        bool loadFailed = false;
        // The language whose alternate menu names are shown, and the app's language ("en", "zh", ...).
        std::optional<QString> altNameLanguage;
        QString appLanguage = QStringLiteral("en");
    };
    AddOnSelectViewModel(QString serviceName, std::vector<AddOnService> offered, Options options,
                         QObject* parent = nullptr);

    QString title() const;
    QVariantList rows() const;
    QString emptyText() const;
    QString mainLabel() const;
    bool showSkip() const { return !options_.onDemand; }

    Q_INVOKABLE void toggle(int index);
    // The main button: the ticked add-ons, in the offered order.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void skip();
    // Closed without an answer (a tap outside): nothing chosen.
    Q_INVOKABLE void dismiss();

    bool answered() const { return answered_; }
    const std::vector<CartService>& chosen() const { return chosen_; }

signals:
    void changed();
    void finished();

private:
    void finish(std::vector<CartService> chosen);
    QString shownName(const AddOnService& a) const;

    QString serviceName_;
    std::vector<AddOnService> offered_;
    Options options_;
    std::set<std::int64_t> ticked_;
    std::vector<CartService> chosen_;
    bool answered_ = false;
};

} // namespace glimmerpad::checkin
