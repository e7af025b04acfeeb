#pragma once

#include <exception>
#include <string>

// The program's error family. The store catches exactly this family around its
// file work and reports it with ShowFatalError; anything else (std::bad_alloc,
// for example) passes through.
class Exception : public std::exception {
  public:
    explicit Exception(std::u16string message);
    const std::u16string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

  private:
    std::u16string message_;
    std::string utf8_;
};

// A file could not be opened (or read) for loading.
class EFOpenError : public Exception {
  public:
    using Exception::Exception;
};

// A file could not be created (or written) for saving.
class EFCreateError : public Exception {
  public:
    using Exception::Exception;
};

// A string list was read at an index it does not hold.
class EStringListError : public Exception {
  public:
    using Exception::Exception;
};

// The demangled run-time class name of an exception, as shown to the user.
std::u16string ExceptionClassName(const std::exception& e);
