#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace kivro::Platform {

namespace backend {
// The desktop backend's instance of the service T. The backend folder the build picks
// (Kivro/Platform/<backend>/) defines it for every service; each service's header declares its own.
template <class T> std::unique_ptr<T> make();
} // namespace backend

namespace detail {
template <class T> struct ServiceSlot {
    std::mutex mutex;
    std::unique_ptr<T> instance;

    static ServiceSlot& shared() {
        static ServiceSlot slot;
        return slot;
    }
};
} // namespace detail

// The process's one instance of the platform service T, made by the backend on first use. Any
// thread may ask (the capture engine asks from its own); the instance says which of its own calls
// are safe off the GUI thread.
template <class T> T& service() {
    auto& slot = detail::ServiceSlot<T>::shared();
    std::lock_guard lock(slot.mutex);
    if (!slot.instance)
        slot.instance = backend::make<T>();
    return *slot.instance;
}

// Replaces the service T (tests; call before anything holds on to the old one).
template <class T> void setService(std::unique_ptr<T> value) {
    auto& slot = detail::ServiceSlot<T>::shared();
    {
        std::lock_guard lock(slot.mutex);
        slot.instance.swap(value);
    }
    // The old instance goes outside the lock: its destructor may reach the services.
}

} // namespace kivro::Platform
