#pragma once
// Result<T>: a value or the Status that explains why there is none.

#include <cassert>
#include <optional>
#include <utility>

#include "core/status.h"

namespace kelmora {

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    Result(Status status) : status_(std::move(status)) { assert(!status_.isOk()); }  // NOLINT

    bool isOk() const { return value_.has_value(); }
    explicit operator bool() const { return isOk(); }
    const Status& status() const { return status_; }

    T& value() & {
        assert(isOk());
        return *value_;
    }
    const T& value() const& {
        assert(isOk());
        return *value_;
    }
    T&& value() && {
        assert(isOk());
        return std::move(*value_);
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

  private:
    std::optional<T> value_;
    Status status_;
};

}  // namespace kelmora

#define KELMORA_CONCAT_INNER(a, b) a##b
#define KELMORA_CONCAT(a, b) KELMORA_CONCAT_INNER(a, b)
// Evaluates a Result expression; on failure returns its Status, else moves the value into lhs.
#define KELMORA_ASSIGN_OR_RETURN(lhs, expr) \
    KELMORA_ASSIGN_OR_RETURN_IMPL(KELMORA_CONCAT(kelmora_result_, __LINE__), lhs, expr)
#define KELMORA_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr) \
    auto tmp = (expr);                                \
    if (!tmp.isOk()) return tmp.status();             \
    lhs = std::move(tmp).value()
