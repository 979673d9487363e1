/*
 * Finds the window module from the running executable's own path, loads it and hands control to
 * its entry. The first candidate that is a regular file decides the outcome: if it fails to load
 * or lacks the entry, the search ends with an error.
 */
#include "window_loader.h"

#include <dlfcn.h>

#include <iostream>
#include <memory>
#include <string>
#include <system_error>

namespace paraloom {

namespace {

constexpr const char* MODULE_NAME = "paraloom_window.so";

struct ModuleClose {
    void operator()(void* handle) const { ::dlclose(handle); }
};
using Module = std::unique_ptr<void, ModuleClose>;

int fail(const std::string& why) {
    std::cerr << "Fehler: das Programmfenster kann nicht geladen werden (" << why
              << "). Fuer die Kommandozeile siehe \"paraloom --help\"." << std::endl;
    return 1;
}

}  // namespace

std::vector<std::filesystem::path> window_module_candidates(const std::filesystem::path& exe) {
    const auto folder = exe.parent_path();
    // For /opt/x/bin/paraloom this gives /opt/x/bin/paraloom_window.so, then
    // /opt/x/lib/paraloom/paraloom_window.so.
    return {folder / MODULE_NAME, folder.parent_path() / "lib" / "paraloom" / MODULE_NAME};
}

int run_window(int argc, char** argv) {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return fail("/proc/self/exe: " + ec.message());
    }
    const auto candidates = window_module_candidates(exe);
    for (const auto& candidate : candidates) {
        if (!std::filesystem::is_regular_file(candidate, ec)) {
            continue;
        }
        // RTLD_NOW resolves the module's undefined symbols here, so a missing function shows up as
        // a load error and not in the middle of a window session.
        const Module module(::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL));
        if (!module) {
            const char* why = ::dlerror();
            return fail(why != nullptr ? why : candidate.string());
        }
        const auto entry = reinterpret_cast<WindowEntry>(::dlsym(module.get(), WINDOW_ENTRY));
        if (entry == nullptr) {
            return fail(candidate.string() + ": " + WINDOW_ENTRY + " fehlt");
        }
        // `module` closes the library only after the entry has returned; closing it earlier would
        // unmap running code.
        return entry(argc, argv);
    }
    return fail(candidates.front().string() + " nicht gefunden");
}

}  // namespace paraloom
