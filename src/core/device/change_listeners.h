#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace glimmerpad::device {

// Ends a listener's registration when it goes out of scope; safe when the notifier is gone first.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }
    void reset() {
        if (auto cancel = std::exchange(cancel_, {}))
            cancel();
    }

private:
    std::function<void()> cancel_;
};

// Callbacks told of a change, in the order they were added. A listener removed while others are
// being told is not called afterwards.
template <class... Args>
class ChangeListeners {
public:
    [[nodiscard]] Subscription add(std::function<void(Args...)> listener) {
        const int id = table_->next++;
        table_->entries.emplace(id, std::make_shared<std::function<void(Args...)>>(std::move(listener)));
        std::weak_ptr<Table> weak = table_;
        return Subscription([weak, id] {
            if (auto table = weak.lock())
                table->entries.erase(id);
        });
    }

    void notify(Args... args) const {
        std::shared_ptr<Table> table = table_;
        const auto snapshot = table->entries;
        for (const auto& [id, listener] : snapshot)
            if (table->entries.count(id))
                (*listener)(args...);
    }

    size_t size() const { return table_->entries.size(); }

private:
    struct Table {
        int next = 0;
        std::map<int, std::shared_ptr<std::function<void(Args...)>>> entries;
    };
    std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

} // namespace glimmerpad::device
