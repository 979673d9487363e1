/*
 * Turns a caught exception into text by rethrowing it to learn its type, then following its nested
 * causes recursively, each on a new line.
 */
#include "lumenta/gui/diagnostics.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace lumenta::gui {

namespace {

std::string type_name(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as deleter; if it fails, the raw
    // type name is used.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

void describe(const std::exception_ptr& error, std::string& out, int depth) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (depth > 0) {
            out += "\nverursacht durch: ";
        }
        out += type_name(typeid(e)) + ": " + e.what();
        // The depth limit ends overlong chains: depths 0 to 16 are described, at most 17 errors.
        if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
            nested != nullptr && nested->nested_ptr() && depth < 16) {
            describe(nested->nested_ptr(), out, depth + 1);
        }
    } catch (...) {
        out += depth > 0 ? "\nverursacht durch: unbekannter Fehler" : "unbekannter Fehler";
    }
}

}  // namespace

std::string diagnostic_text(const std::exception_ptr& error) {
    std::string out;
    if (error) {
        describe(error, out, 0);
    }
    return out;
}

}  // namespace lumenta::gui
