#pragma once

#include <exception>

namespace kelvora {

// The two numeric errors of the pricing path. A step that meets one ends at
// once and assigns nothing after that point; every field keeps its text.
class NumericError : public std::exception {
 public:
  enum class Kind {
    kOverflow,        // a result beyond the double or single range, or 0 / 0
    kDivisionByZero,  // a number other than zero divided by zero
  };

  explicit NumericError(Kind kind) noexcept : kind_(kind) {}

  Kind kind() const noexcept { return kind_; }
  const char* what() const noexcept override {
    return kind_ == Kind::kOverflow ? "overflow" : "division by zero";
  }

 private:
  Kind kind_;
};

// Ends the step with kOverflow.
[[noreturn]] inline void RaiseOverflow() {
  throw NumericError(NumericError::Kind::kOverflow);
}

}  // namespace kelvora
