// A value or one sentence for the user. Errors are sentences built where the
// fault is known; they cross module borders as this, never as exceptions.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace ovra {

// A type of its own, so that a Result<std::string> can tell an error's sentence from a value of
// the same type.
struct Failure {
  std::string sentence;
};

inline Failure fail(std::string sentence) { return Failure{std::move(sentence)}; }

// Holds either the value (index 0) or the failure (index 1), and both constructors convert
// implicitly, so a function can return a plain value or fail(...). Test it first: value() and `*`
// on a failure, or error() on a value, throw std::bad_variant_access.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure f) : v_(std::in_place_index<1>, std::move(f)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(v_).sentence; }
  Failure failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, Failure> v_;
};

// Success is the default state. Unlike the general form, error() does not throw here but gives an
// empty sentence on success.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure f) : failed_(true), sentence_(std::move(f.sentence)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return sentence_; }
  Failure failure() const { return Failure{sentence_}; }

 private:
  bool failed_ = false;
  std::string sentence_;
};

using Status = Result<void>;

}  // namespace ovra
