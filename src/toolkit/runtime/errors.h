#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace qv {

// Every failure of the system is an exception whose what() is its text form.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A misuse: an operation called in a state that does not allow it.
class StateError : public Error {
 public:
  explicit StateError(const std::string& message) : Error("Bad state: " + message), message_(message) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// A value of the wrong type or shape.
class TypeError : public Error {
 public:
  using Error::Error;
};

// The text form of a caught failure, for messages shown to the user.
std::string textForm(const std::exception_ptr& error);

}  // namespace qv
