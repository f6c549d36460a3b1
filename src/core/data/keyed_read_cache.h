#pragma once

// Reads that screens share by key. Every screen that watches one key shares one read and its one
// result; the entry of a key lives while something watches it and goes, with its value, when the
// last watcher lets go. A write that names one of the cache's data domains (the primary's reply
// says which, see data::ChangedDomainsInterceptor) reads every live key once more; the last value
// stays readable while the new read runs and after it fails. A read that an invalidation overtook
// counts for nothing.
//
// Lives on the UI thread.

#include "core/data/domain_bus.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace glimmerpad::data {

template <class T>
class KeyedReadCache {
    struct Pending {
        bool done = false;
        bool adopted = false; // its outcome became the entry's: no later read overtook it
        std::optional<T> value;
        std::exception_ptr failure;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct PendingAwaiter {
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return pending->done; }
        void await_suspend(std::coroutine_handle<> h) { pending->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    struct Entry {
        QString key;
        int watchers = 0;
        std::uint64_t nextListener = 1;
        std::map<std::uint64_t, std::function<void()>> listeners;
        std::optional<T> value;
        std::exception_ptr failure;
        std::shared_ptr<Pending> inFlight;
    };
    struct Shared {
        QString name;
        std::function<QCoro::Task<T>(QString key)> fetch;
        QPointer<DomainBus> bus;
        DataDomainSet domains;
        std::map<QString, std::shared_ptr<Entry>> entries;
        int reads = 0;
    };

public:
    using Fetch = std::function<QCoro::Task<T>(QString key)>;

    // `name` prefixes the keys' subscriptions on the bus ("appointmentsWindow/<key>").
    KeyedReadCache(QString name, Fetch fetch, DomainBus* bus, DataDomainSet domains)
        : shared_(std::make_shared<Shared>()) {
        shared_->name = std::move(name);
        shared_->fetch = std::move(fetch);
        shared_->bus = bus;
        shared_->domains = std::move(domains);
    }
    ~KeyedReadCache() {
        if (shared_->bus)
            for (const auto& [key, entry] : shared_->entries)
                shared_->bus->unsubscribe(busKey(*shared_, key));
    }
    KeyedReadCache(const KeyedReadCache&) = delete;
    KeyedReadCache& operator=(const KeyedReadCache&) = delete;

    // Holds a key's entry for as long as it lives; `onSettled` is told after each read of the key
    // ends, ready or failed.
    class Watch {
    public:
        ~Watch() {
            const auto shared = shared_.lock();
            if (!shared)
                return;
            const auto it = shared->entries.find(key_);
            if (it == shared->entries.end())
                return;
            it->second->listeners.erase(listener_);
            if (--it->second->watchers > 0)
                return;
            shared->entries.erase(it);
            if (shared->bus)
                shared->bus->unsubscribe(busKey(*shared, key_));
        }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        const QString& key() const { return key_; }

    private:
        friend class KeyedReadCache;
        Watch(std::weak_ptr<Shared> shared, QString key, std::uint64_t listener)
            : shared_(std::move(shared)), key_(std::move(key)), listener_(listener) {}
        std::weak_ptr<Shared> shared_;
        QString key_;
        std::uint64_t listener_;
    };

    // Starts the key's read unless its value or a read is there already.
    std::unique_ptr<Watch> watch(const QString& key, std::function<void()> onSettled = {}) {
        auto& entry = shared_->entries[key];
        if (!entry) {
            entry = std::make_shared<Entry>();
            entry->key = key;
            if (shared_->bus) {
                const std::weak_ptr<Shared> weak = shared_;
                shared_->bus->subscribe(busKey(*shared_, key), shared_->domains, nullptr, [weak, key] {
                    if (const auto shared = weak.lock())
                        if (const auto it = shared->entries.find(key); it != shared->entries.end())
                            startRead(shared, it->second);
                });
            }
        }
        ++entry->watchers;
        const std::uint64_t listener = entry->nextListener++;
        if (onSettled)
            entry->listeners[listener] = std::move(onSettled);
        if (!entry->value && !entry->failure && !entry->inFlight)
            startRead(shared_, entry);
        return std::unique_ptr<Watch>(new Watch(shared_, key, listener));
    }

    // Reads every live key once more, as a write naming the cache's domains would; the last values
    // stay readable meanwhile.
    void reloadAll() {
        std::vector<std::shared_ptr<Entry>> live;
        for (const auto& [key, entry] : shared_->entries)
            live.push_back(entry);
        for (const auto& entry : live)
            startRead(shared_, entry);
    }

    // The key's value: the one kept, else the result of the read under way (or of a new one when
    // the last failed). A key nothing watches is read on its own, uncached.
    QCoro::Task<T> read(QString key) { return readShared(shared_, std::move(key)); }

    // What is kept for a key: the last value, the last failure when no value came since.
    std::optional<T> value(const QString& key) const {
        const auto it = shared_->entries.find(key);
        return it == shared_->entries.end() ? std::nullopt : it->second->value;
    }
    std::exception_ptr failure(const QString& key) const {
        const auto it = shared_->entries.find(key);
        return it == shared_->entries.end() ? nullptr : it->second->failure;
    }
    bool loading(const QString& key) const {
        const auto it = shared_->entries.find(key);
        return it != shared_->entries.end() && it->second->inFlight;
    }
    // Reads every watched key again, as a write of the cache's domains would: for a refusal that
    // tells the data changed under the screen, which names no domain.
    void reloadLive() {
        std::vector<std::shared_ptr<Entry>> live;
        for (const auto& [key, entry] : shared_->entries)
            live.push_back(entry);
        for (const auto& entry : live)
            startRead(shared_, entry);
    }
    // Reads a watched key once more, as a write naming the cache's domains would; the value kept
    // stays readable meanwhile. Nothing for a key nobody watches.
    void refresh(const QString& key) {
        const auto it = shared_->entries.find(key);
        if (it != shared_->entries.end())
            startRead(shared_, it->second);
    }
    bool isLive(const QString& key) const { return shared_->entries.count(key) != 0; }
    std::size_t liveKeys() const { return shared_->entries.size(); }
    // Reads started, for the screens' diagnostics and the tests.
    int reads() const { return shared_->reads; }

private:
    static QString busKey(const Shared& shared, const QString& key) { return shared.name + QLatin1Char('/') + key; }

    static QCoro::Task<T> readShared(std::shared_ptr<Shared> shared, QString key) {
        const auto it = shared->entries.find(key);
        if (it == shared->entries.end()) {
            ++shared->reads;
            const auto fetch = shared->fetch;
            co_return co_await fetch(key);
        }
        const std::shared_ptr<Entry> entry = it->second;
        // Copies: QCoro moves from a value named in co_return, which would empty the kept one.
        if (entry->value && !entry->inFlight) {
            T kept = *entry->value;
            co_return kept;
        }
        if (!entry->inFlight)
            startRead(shared, entry);
        // A fetch that never waited has ended already and left its outcome on the entry.
        if (!entry->inFlight) {
            if (entry->value && !entry->failure) {
                T kept = *entry->value;
                co_return kept;
            }
            if (entry->failure)
                std::rethrow_exception(entry->failure);
        }
        // A read that an invalidation overtook hands on to the newer one.
        std::shared_ptr<Pending> pending = entry->inFlight;
        while (true) {
            PendingAwaiter awaiter{pending};
            co_await awaiter;
            if (pending->adopted || !entry->inFlight)
                break;
            pending = entry->inFlight;
        }
        if (!pending->adopted) {
            if (entry->value && !entry->failure) {
                T kept = *entry->value;
                co_return kept;
            }
            if (entry->failure)
                std::rethrow_exception(entry->failure);
        }
        if (pending->failure)
            std::rethrow_exception(pending->failure);
        T read = *pending->value;
        co_return read;
    }

    static void startRead(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Entry>& entry) {
        auto pending = std::make_shared<Pending>();
        entry->inFlight = pending;
        ++shared->reads;
        runRead(shared->fetch, entry->key, pending, entry);
    }

    static QCoro::Task<> runRead(Fetch fetch, QString key, std::shared_ptr<Pending> pending, std::weak_ptr<Entry> weak) {
        try {
            T fresh = co_await fetch(key);
            pending->value = std::move(fresh);
        } catch (...) {
            pending->failure = std::current_exception();
        }
        pending->done = true;
        if (const auto entry = weak.lock(); entry && entry->inFlight == pending) {
            pending->adopted = true;
            entry->inFlight.reset();
            if (pending->value) {
                entry->value = pending->value;
                entry->failure = nullptr;
            } else {
                entry->failure = pending->failure;
            }
            // By id, each looked up again: a listener may let go of its own watch or of another's.
            std::vector<std::uint64_t> ids;
            for (const auto& [id, listener] : entry->listeners)
                ids.push_back(id);
            for (const std::uint64_t id : ids) {
                const auto it = entry->listeners.find(id);
                if (it == entry->listeners.end())
                    continue;
                const std::function<void()> listener = it->second;
                listener();
            }
        }
        auto waiters = std::move(pending->waiters);
        pending->waiters.clear();
        for (auto h : waiters)
            h.resume();
    }

    std::shared_ptr<Shared> shared_;
};

} // namespace glimmerpad::data
