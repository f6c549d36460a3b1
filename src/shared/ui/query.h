#pragma once

#include "core/data/domain_bus.h"
#include "shared/ui/failure_text.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad {

// One read a screen shows: its status, the staff's words for its failure, reload, and the data
// domains whose writes make it read again. A view-model owns its queries (as children) and hands
// them to QML as properties; QML binds to `status` and `errorText` and calls `reload()`.
//
// A load that a later one overtook is dropped; a reload keeps the last value until the new one
// arrives, and a failed reload keeps it too (the screen decides whether to show it). Lives on the
// UI thread; nothing it runs throws into Qt.
class Query : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A query belongs to its view-model")
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    // Idle until the first load.
    enum class Status { Idle, Loading, Ready, Failed };
    Q_ENUM(Status)

    // `name` names the query in the domain bus and the logs ("timeClockEntries").
    explicit Query(QString name, QObject* parent = nullptr);
    ~Query() override;

    Status status() const { return status_; }
    bool loading() const { return status_ == Status::Loading; }
    bool ready() const { return status_ == Status::Ready; }
    bool failed() const { return status_ == Status::Failed; }
    // The last failure in the staff's words and the active language; empty unless failed.
    QString errorText() const;
    std::exception_ptr failure() const { return failure_; }

    Q_INVOKABLE void reload();
    // Reads again whenever a write announces one of `domains` on the services' bus, for as long as
    // this query lives (a query that never loaded stays idle), and words its failure anew when the
    // language changes. Without a bus no write is watched.
    void watch(const ScreenServices& services, const data::DataDomainSet& domains);
    // The feature's words for the refusals of this query's route.
    void setRefusalTexts(RefusalTexts texts) { refusals_ = std::move(texts); }

signals:
    void changed();
    // A load ended, ready or failed.
    void settled();

protected:
    // One load: awaits the read and keeps its value when `generation` is still the current one
    // (isCurrent) and the query still lives (the flag). Throws what the read threw.
    virtual QCoro::Task<> run(quint64 generation, std::shared_ptr<bool> alive) = 0;
    bool isCurrent(quint64 generation) const { return generation == generation_; }
    // Makes the next answer of a load under way count for nothing: a new key's read follows.
    void forget();

private:
    QCoro::Task<> load();

    QString name_;
    Status status_ = Status::Idle;
    std::exception_ptr failure_;
    RefusalTexts refusals_;
    quint64 generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A query of one value of type T.
template <class T>
class QueryOf : public Query {
public:
    using Fetch = std::function<QCoro::Task<T>()>;

    explicit QueryOf(QString name, QObject* parent = nullptr) : Query(std::move(name), parent) {}

    // The read. A new one (another key) drops the value kept under the previous one; the next
    // reload() reads with it.
    void setFetch(Fetch fetch) {
        fetch_ = std::move(fetch);
        value_.reset();
        forget();
    }
    // The value of the last load that succeeded; none before one did.
    const std::optional<T>& value() const { return value_; }

protected:
    QCoro::Task<> run(quint64 generation, std::shared_ptr<bool> alive) override {
        // Held by this frame: the query (and the view-model that gave the read) may go while it waits.
        const Fetch fetch = fetch_;
        if (!fetch)
            co_return;
        T fresh = co_await fetch();
        if (*alive && isCurrent(generation))
            value_ = std::move(fresh);
    }

private:
    Fetch fetch_;
    std::optional<T> value_;
};

} // namespace glimmerpad
