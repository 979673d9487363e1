#pragma once

// One comparison as the window runs it, without Qt: DOC working copies, the native Word
// result where it applies, else extraction, the engine and the standard writers, then the
// PDF; files saved under the chosen name with numbered and fallback paths. It runs on the
// worker thread and reports through callbacks.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lumenta/engine/model.h"

namespace lumenta::gui {

// Everything one run needs, fixed before it starts.
struct CompareJob {
    std::filesystem::path file_old;  // as chosen in the window (also the names shown)
    std::filesystem::path file_new;
    engine::CompareOptions options;
    bool make_docx = true;
    bool make_pdf = false;
    std::filesystem::path target_dir;
    std::string target_base;  // file name of the results without extension
    std::string author;
    std::string lang = "de";
    bool detail = true;
    std::string revision_mode = "final";  // "final" or "original"
    bool has_revisions = false;
};

struct CompareOutcome {
    engine::CompareResult result;
    std::vector<std::filesystem::path> outputs;  // in the order written
};

// A percentage (0..100, not monotonic over a run) and a log text in the job's language.
using ProgressFn = std::function<void(int percent, const std::string& text)>;

// Runs the comparison; throws on a failure that ends the run (files written so far stay).
CompareOutcome run_comparison(const CompareJob& job, const ProgressFn& progress);

namespace detail {

// Builds one result file at the path it is given, or at the first free numbered name when that
// is taken by then, and returns the path written.
using BuildFn = std::function<std::filesystem::path(const std::filesystem::path& path)>;

// Writes one result under target_dir/target_base+ext; the build takes the first free numbered
// name when that name is taken, and a folder or a file without write access there is passed
// over at once. Returns the path the build wrote. When the build fails and the folder cannot be
// written (or the failure is one of the operating system), the result goes to
// util::fallback_dir() under a free name and progress 92 reports the folder.
std::filesystem::path save_result(const CompareJob& job, const BuildFn& build,
                                  const std::string& ext, const ProgressFn& progress);

}  // namespace detail

}  // namespace lumenta::gui
