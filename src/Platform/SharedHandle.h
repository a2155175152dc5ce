#pragma once

#include <concepts>
#include <memory>

// A std::shared_ptr to carry as the value of a std::expected that a QCoro task returns. With g++
// 12, awaiting a Task<std::expected<std::shared_ptr<T>, E>> fails to compile in builds with forced
// asserts: QCoro compares its coroutine handle with nullptr, which pulls in expected's comparison
// with any value, and a value type that can be made from nullptr sends that into endless
// recursion. This handle cannot be made from nullptr, and is otherwise the shared pointer.
template<typename T>
class SharedHandle
{
public:
    SharedHandle() = default;
    SharedHandle(std::shared_ptr<T> pointer)
        : m_pointer(std::move(pointer))
    { }
    template<typename U>
    requires std::convertible_to<U *, T *> SharedHandle(SharedHandle<U> other)
        : m_pointer(std::move(other).pointer())
    { }

    T *get() const { return m_pointer.get(); }
    T *operator->() const { return m_pointer.get(); }
    T &operator*() const { return *m_pointer; }
    explicit operator bool() const { return static_cast<bool>(m_pointer); }

    const std::shared_ptr<T> &pointer() const & { return m_pointer; }
    std::shared_ptr<T> pointer() && { return std::move(m_pointer); }

    bool operator==(const SharedHandle &) const = default;

private:
    std::shared_ptr<T> m_pointer;
};
