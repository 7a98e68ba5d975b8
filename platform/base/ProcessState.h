#pragma once
#include <functional>
#include <mutex>

namespace plat {

// Registry of process-wide state. Every singleton and class-level value registers how to
// forget itself when it is first created; resetAll() returns the process to the state it
// had at start, so that each test begins as a fresh process would.
class ProcessState {
public:
    static void registerReset(std::function<void()> reset);
    // Runs every registered reset once, most recent first, and empties the registry.
    // Resets registered while it runs (a singleton re-created by another reset) are kept.
    static void resetAll();
};

// One piece of process-wide state: created on first use (then handed to the optional start-up
// function) and deleted by ProcessState::resetAll(), so the next use starts afresh. Declared at
// namespace scope; its constructor is constexpr, so it is ready before any other static needs it.
template <class T>
class ProcessLocal {
public:
    constexpr explicit ProcessLocal(void (*startUp)(T&) = nullptr) : startUp_(startUp) {}
    ProcessLocal(const ProcessLocal&) = delete;
    ProcessLocal& operator=(const ProcessLocal&) = delete;

    std::mutex& mutex() { return mutex_; }

    // Caller holds mutex().
    T& get() {
        if (!value_) {
            value_ = new T();
            if (startUp_) startUp_(*value_);
            ProcessState::registerReset([this] {
                std::lock_guard lock(mutex_);
                delete value_;
                value_ = nullptr;
            });
        }
        return *value_;
    }

    // For state that guards its own fields: takes mutex() only to find or create it.
    T& instance() {
        std::lock_guard lock(mutex_);
        return get();
    }

private:
    std::mutex mutex_;
    T* value_ = nullptr;
    void (*startUp_)(T&);
};

}  // namespace plat
