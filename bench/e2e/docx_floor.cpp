// The floor under any DOCX-to-DOCX comparison with our libraries: unzip and parse both
// packages (every XML part), serialise the new main part again and zip the result.
//
//   e2e_docx_floor ALT.docx NEU.docx OUT.docx [REPEATS]
//
// Prints the best wall time of REPEATS runs (default 5) in milliseconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lumenta/package/xml.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/package/zip_writer.h"

namespace {

namespace pkg = lumenta::package;

// Compares the end of the name, case included. The length is tested first because the unsigned
// subtraction would wrap for a name shorter than the ending.
bool is_xml(const std::string& name) {
    const auto ends = [&](const char* tail) {
        const std::string t(tail);
        return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
    };
    return ends(".xml") || ends(".rels");
}

// `main` borrows the tree of one element of `parts`, so it may be used only while this package
// lives. It stays null when there is no word/document.xml.
struct Package {
    std::vector<pkg::ZipEntry> entries;
    std::vector<pkg::XmlDocument> parts;
    xmlDoc* main = nullptr;
};

Package read_package(const std::filesystem::path& path) {
    Package out;
    const pkg::ZipReader zip(path);
    for (const auto& info : zip.entries()) {
        if (info.is_directory) {
            continue;
        }
        out.entries.push_back({info.name, zip.read(info.name)});
        if (is_xml(info.name)) {
            out.parts.push_back(pkg::parse_xml(out.entries.back().data, info.name));
            if (info.name == "word/document.xml") {
                out.main = out.parts.back().get();
            }
        }
    }
    return out;
}

void run(const std::filesystem::path& alt, const std::filesystem::path& neu,
         const std::filesystem::path& out) {
    // Not used again: it is read because its unzipping and parsing belong to the measured work.
    const Package old_package = read_package(alt);
    Package new_package = read_package(neu);
    for (auto& entry : new_package.entries) {
        if (entry.name == "word/document.xml" && new_package.main != nullptr) {
            // Only the main part is written from its tree; the other entries go out with the bytes
            // that were read.
            entry.data = pkg::serialize_xml(new_package.main);
        }
    }
    pkg::write_zip(out, new_package.entries);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ALT.docx NEU.docx OUT.docx [REPEATS]\n", argv[0]);
        return 2;
    }
    // atoi gives 0 for text that is no number, and max lifts it to 1, so at least one run replaces
    // the start value of `best`.
    const int repeats = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run(argv[1], argv[2], argv[3]);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        // The minimum is kept because other load on the machine can only lengthen a run.
        best = std::min(best, took.count());
    }
    std::printf("%.2f\n", best);
    return 0;
}
