/*
 * Exception stores its UTF-16 message and a UTF-8 copy made once, so what() returns without
 * converting.
 */
#include "Exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "AnsiString.h"

Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(WideToUtf8(message_)) {}

std::u16string ExceptionClassName(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    // Falls back to the mangled name when demangling fails.
    return Utf8ToWide(status == 0 && demangled ? demangled.get() : mangled);
}
