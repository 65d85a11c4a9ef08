// Small value-or-error type used across module boundaries.
//
// The error is always the exact user-facing text (for example "Fetch failed: timed out");
// modules never throw across their public interface.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tovren {

// Tag carrying an error text, so `return Error{"..."};` converts to any Result<T>.
struct Error {
  std::string text;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error err) : v_(std::in_place_index<1>, std::move(err)) {}  // NOLINT

  [[nodiscard]] bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  [[nodiscard]] const std::string& error() const {
    assert(!ok());
    return std::get<1>(v_).text;
  }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error err) : err_(std::move(err.text)), failed_(true) {}  // NOLINT

  [[nodiscard]] bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] const std::string& error() const {
    assert(failed_);
    return err_;
  }

 private:
  std::string err_;
  bool failed_ = false;
};

}  // namespace tovren

// Propagates a failure: `auto v = TRY(f());`
#define TOVREN_TRY(expr)                                                    \
  ({                                                                        \
    auto&& tovren_try_r_ = (expr);                                          \
    if (!tovren_try_r_.ok()) return ::tovren::Error{tovren_try_r_.error()}; \
    std::move(tovren_try_r_).value();                                       \
  })
