// Sets a …ForTesting seam for the length of a scope and puts its default back
// when the scope ends, however the test leaves it (a failed ASSERT included),
// so that no setting outlives the test that made it.
#pragma once

#include <utility>

template <typename Value>
class ScopedSeam {
public:
    using Setter = void (*)(Value);

    ScopedSeam(Setter set, Value value, Value restore = Value{})
        : set_(set), restore_(std::move(restore)) {
        set_(std::move(value));
    }
    ~ScopedSeam() { set_(std::move(restore_)); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

    // Another value for the rest of the scope.
    void Set(Value value) { set_(std::move(value)); }

private:
    Setter set_;
    Value restore_;
};

// The value type is the setter's parameter, whatever the argument's type.
template <typename Value, typename Argument>
ScopedSeam(void (*)(Value), Argument&&) -> ScopedSeam<Value>;
