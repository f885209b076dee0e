#pragma once
// A value that announces its changes through a Signal.
//
// `set` compares on write: for a type with `==`, writing a value equal to the stored one stores it
// silently; any other write stores it and emits `changed` with the new value. Floating-point values
// compare numerically, so a NaN never equals anything and always announces (the same holds for types
// whose `==` compares floating members, such as std::optional<double>). A type without `==` announces
// on every write, and `Announce::always` opts a comparable type into that too.
//
// Slots receive a reference to the stored value; a slot that sets the observable again starts a nested
// announcement, after which the remaining slots of the outer one see the newest value.
// Single-threaded by design, like Signal: use it on the main executor only.

#include "Platform/Core/Signal.h"

#include <concepts>
#include <utility>

namespace Platform::Core {

template <class T>
class Observable {
public:
    enum class Announce { whenChanged, always };

    explicit Observable(T initial = T{}, Announce policy = Announce::whenChanged)
        : value_(std::move(initial)), policy_(policy) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return value_; }

    /// Stores `value`; emits `changed` unless it equals the stored value. Returns whether it announced.
    bool set(T value) {
        if (policy_ == Announce::whenChanged && storedEquals(value)) {
            value_ = std::move(value);
            return false;
        }
        value_ = std::move(value);
        changed_.emit(value_);
        return true;
    }

    Signal<const T&>& changed() { return changed_; }
    /// Shorthand for `changed().connect(slot)`.
    ScopedConnection observe(typename Signal<const T&>::Slot slot) { return changed_.connect(std::move(slot)); }

private:
    bool storedEquals(const T& value) const {
        if constexpr (std::equality_comparable<T>) return value_ == value;
        else return false;
    }

    T value_;
    Announce policy_;
    Signal<const T&> changed_;
};

}  // namespace Platform::Core
