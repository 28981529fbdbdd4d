#pragma once

#include <concepts>
#include <type_traits>
#include <utility>
#include <variant>

namespace Quillo {

// What an asynchronous operation that was cancelled ends with. Callers treat it as silent:
// a cancellation is never shown to the user.
struct Cancellation
{
    bool operator==(const Cancellation &) const = default;
};

// The failure of a cancellable operation: a cancellation or one of the operation's own errors.
template<typename Error>
using Failure = std::variant<Cancellation, Error>;

template<typename Error>
bool isCancellation(const Failure<Error> &failure)
{
    return std::holds_alternative<Cancellation>(failure);
}

// A value or the error that prevented it; the program's stand-in for a throwing function.
// Both sides construct implicitly, so `co_return session;` and `co_return AccountError::network;`
// read naturally; for a Failure<E> error side the E converts too.
template<typename T, typename E>
class [[nodiscard]] Result
{
    // A QCoro::Task keeps a std::monostate of its own for "no result yet": `co_return
    // std::monostate {}` would fill that instead of the Result, and the awaiting coroutine would
    // throw std::bad_variant_access on resuming. An empty struct of the caller's says "done".
    static_assert(!std::same_as<std::remove_cvref_t<T>, std::monostate>,
        "a Result of std::monostate cannot be co_returned from a QCoro::Task");

public:
    template<typename U>
    requires std::constructible_from<T, U &&> &&(!std::constructible_from<E, U &&>)Result(U &&value)
        : storage(std::in_place_index<0>, std::forward<U>(value))
    { }

    template<typename U>
    requires std::constructible_from<E, U &&> &&(!std::constructible_from<T, U &&>)Result(U &&error)
        : storage(std::in_place_index<1>, std::forward<U>(error))
    { }

    bool hasValue() const { return storage.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    const T &value() const & { return std::get<0>(storage); }
    T &value() & { return std::get<0>(storage); }
    T &&value() && { return std::get<0>(std::move(storage)); }
    const E &error() const { return std::get<1>(storage); }

    bool operator==(const Result &) const = default;

private:
    std::variant<T, E> storage;
};

} // namespace Quillo
