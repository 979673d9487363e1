#pragma once

#include <exception>
#include <string>

namespace lumenta::gui {

// The full diagnostic text of an error: its kind (the exception's type) and its message,
// then the errors it was raised from (std::nested_exception), one line each, outermost
// first. "unbekannter Fehler" for something that is no std::exception.
std::string diagnostic_text(const std::exception_ptr& error);

}  // namespace lumenta::gui
