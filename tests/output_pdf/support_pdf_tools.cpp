/*
 * Reads finished PDFs back for the tests and builds small comparison results by hand. The
 * text-based readers start a poppler tool through run(), which collects its standard output, and
 * parse that output into pages, key-value pairs, font rows or words. Rendering goes another way:
 * pdftoppm writes a PNG next to the PDF, cairo loads it, and the colour functions measure the
 * resulting Bitmap. The PDF's folder must therefore be writable for rendering, which a TempDir
 * provides. The builders at the end fill engine structures directly, without a comparison run.
 */
#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support_pdf_tools.h"

namespace fs = std::filesystem;

namespace pdftest {

namespace {

// An unset PATH counts as empty and gives false. Empty entries, which a shell reads as the current
// folder, are skipped.
bool on_path(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((fs::path(dir) / tool).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The 2 skips the equals sign and the opening quote; stod then stops by itself at the closing
// quote. For xMin="56.7" it reads 56.7. A missing attribute gives 0.
double attr(const std::string& tag, const std::string& name) {
    const auto at = tag.find(name + "=\"");
    return at == std::string::npos ? 0.0 : std::stod(tag.substr(at + name.size() + 2));
}

std::string unescape(std::string s) {
    // The ampersand has to come last: "&amp;lt;" stands for the text "&lt;", and decoding "&amp;"
    // first would turn it into "<".
    const std::array<std::pair<std::string, std::string>, 5> entities = {
        {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}};
    for (const auto& [from, to] : entities) {
        // The search goes on behind the character just put in, so a decoded "&" is not used to
        // form another entity: "&amp;amp;" becomes "&amp;".
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) {
            s.replace(at, from.size(), to);
        }
    }
    return s;
}

}  // namespace

bool poppler_available() {
    return on_path("pdftotext") && on_path("pdffonts") && on_path("pdfinfo") && on_path("pdftoppm");
}

// The parent closes its copy of the write end, or read() would never report the end of the output.
// It reads everything before waitpid, since a child facing a full pipe would block and never exit.
// A tool that cannot be started ends with 127 and so throws like any other failure. argv must hold
// at least the program name; standard error is not captured.
std::string run(const std::vector<std::string>& argv) {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        // execvp wants a null-terminated array of char pointers. They point into the strings of
        // argv, which stay alive until the program is replaced.
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A tool ended by a signal has no exit code, so that is tested first and counts as a failure
    // too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("command failed: " + argv.front());
    }
    return out;
}

std::vector<std::string> page_texts(const fs::path& pdf) {
    const std::string all = run({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
    std::vector<std::string> pages;
    std::size_t start = 0;
    // pdftotext ends each page with a form feed, so pages are cut at the feeds and nothing is
    // taken after the last one: "A\fB\f" gives "A" and "B". An empty page yields an empty string,
    // which keeps index and page number in step.
    for (std::size_t ff = all.find('\f'); ff != std::string::npos; ff = all.find('\f', start)) {
        pages.push_back(all.substr(start, ff - start));
        start = ff + 1;
    }
    return pages;
}

std::map<std::string, std::string> info(const fs::path& pdf) {
    std::map<std::string, std::string> out;
    std::stringstream lines(run({"pdfinfo", "-enc", "UTF-8", pdf.string()}));
    for (std::string line; std::getline(lines, line);) {
        // Only the first colon separates key and value, so a value with a time such as 10:15:00
        // stays whole. A key without a value maps to an empty string.
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const auto value = line.find_first_not_of(' ', colon + 1);
        out[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return out;
}

std::vector<FontRow> fonts(const fs::path& pdf) {
    std::vector<FontRow> out;
    std::stringstream lines(run({"pdffonts", pdf.string()}));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);  // header and rule
    while (std::getline(lines, line)) {
        std::stringstream cols(line);
        FontRow row;
        cols >> row.name;
        // Type names have one or two words ("TrueType", "CID TrueType", "Type 1C").
        std::vector<std::string> rest;
        for (std::string w; cols >> w;) {
            rest.push_back(w);
        }
        // From the end: object id (2 columns), uni, sub, emb, encoding.
        if (rest.size() >= 6) {
            // Counting from the end copes with types of varying length. For "CID TrueType
            // Identity-H yes yes yes 12 0" there are 8 words: index 3 is the embedded column, and
            // the words before index 2 form the type "CID TrueType". Shorter rows keep only their
            // name.
            row.embedded = rest[rest.size() - 5] == "yes";
            for (std::size_t i = 0; i + 6 < rest.size(); ++i) {
                row.type += (row.type.empty() ? "" : " ") + rest[i];
            }
        }
        out.push_back(row);
    }
    return out;
}

std::vector<Word> words(const fs::path& pdf) {
    const std::string xml = run({"pdftotext", "-bbox", "-enc", "UTF-8", pdf.string(), "-"});
    std::vector<Word> out;
    int page = 0;
    // One expression finds page starts and words in document order, so the page count is right for
    // each word that follows. Word text cannot contain a bare "<", as the tool writes it as an
    // entity.
    const std::regex tag(R"(<page |<word ([^>]*)>([^<]*)</word>)");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator();
         ++it) {
        if ((*it)[0].str().rfind("<page", 0) == 0) {
            ++page;
            continue;
        }
        const std::string a = (*it)[1].str();
        out.push_back({page, attr(a, "xMin"), attr(a, "yMin"), attr(a, "xMax"), attr(a, "yMax"),
                       unescape((*it)[2].str())});
    }
    return out;
}

Bitmap render_page(const fs::path& pdf, int page, int dpi) {
    const fs::path base = pdf.parent_path() / ("render-" + std::to_string(page));
    // With -singlefile the tool adds just ".png" to the base name and no page number, so the path
    // is known in advance. Rendering the same page again replaces the image.
    run({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
         std::to_string(page), "-singlefile", "-png", pdf.string(), base.string()});
    const fs::path png = base.string() + ".png";
    cairo_surface_t* img = cairo_image_surface_create_from_png(png.c_str());
    // Cairo reports a failed load through an error surface, not a null pointer, and that surface
    // is released as well.
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        throw std::runtime_error("cannot read " + png.string());
    }
    Bitmap bmp;
    bmp.width = cairo_image_surface_get_width(img);
    bmp.height = cairo_image_surface_get_height(img);
    bmp.scale = dpi / 72.0;
    const int stride = cairo_image_surface_get_stride(img);
    const unsigned char* data = cairo_image_surface_get_data(img);
    bmp.pixels.resize(std::size_t(bmp.width) * bmp.height);
    for (int y = 0; y < bmp.height; ++y) {
        // Rows are stride bytes apart, which may be more than width times 4, so each row's address
        // is computed from the stride.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < bmp.width; ++x) {
            // The mask drops the top byte, which is alpha or unused in cairo's 32-bit formats, and
            // leaves 0xRRGGBB.
            bmp.pixels[std::size_t(y) * bmp.width + x] = row[x] & 0xFFFFFF;
        }
    }
    cairo_surface_destroy(img);
    return bmp;
}

namespace {

// Each channel is compared by itself and the limit is inclusive: with tolerance 40, E8 still
// matches C0 and E9 does not. The casts to int keep the difference from wrapping below zero.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<int> colour_runs(const Bitmap& bmp, double x0, double y0, double x1, double y1,
                             std::uint32_t rgb, int tolerance) {
    // Points become pixels by truncation and are clamped to the page, so a box outside it shrinks
    // to the edge pixels. Both ends count: 10 to 12 points at scale 2 covers pixels 20 to 24, five
    // rows.
    const auto px = [&](double v, int limit) {
        return std::clamp(static_cast<int>(v * bmp.scale), 0, limit - 1);
    };
    std::vector<int> runs;
    for (int y = px(y0, bmp.height); y <= px(y1, bmp.height); ++y) {
        int best = 0, current = 0;
        for (int x = px(x0, bmp.width); x <= px(x1, bmp.width); ++x) {
            current = near(bmp.at(x, y), rgb, tolerance) ? current + 1 : 0;
            best = std::max(best, current);
        }
        runs.push_back(best);
    }
    return runs;
}

int count_colour(const Bitmap& bmp, std::uint32_t rgb, int tolerance) {
    int n = 0;
    for (const auto p : bmp.pixels) {
        n += near(p, rgb, tolerance) ? 1 : 0;
    }
    return n;
}

TempDir::TempDir() {
    std::random_device random;
    path = fs::temp_directory_path() /
           ("paraloom_pdftest_" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path);
}

TempDir::~TempDir() {
    // The overload with an error code does not throw, as a destructor must not; a failed removal
    // is ignored.
    std::error_code ec;
    fs::remove_all(path, ec);
}

lumenta::engine::Segment seg(const std::string& op, const std::string& text, int move_id) {
    return lumenta::engine::Segment{op, text, move_id};
}

lumenta::engine::DiffParagraph para(std::vector<lumenta::engine::Segment> segments,
                                    const std::string& break_op) {
    lumenta::engine::DiffParagraph p;
    p.segments = std::move(segments);
    p.break_op = break_op;
    return p;
}

std::vector<lumenta::engine::ChangeRecord> changes(int count) {
    const std::array<const char*, 6> kinds = {"ins",  "del",        "repl",
                                              "move", "pbreak_ins", "pbreak_del"};
    std::vector<lumenta::engine::ChangeRecord> out;
    for (int i = 1; i <= count; ++i) {
        lumenta::engine::ChangeRecord c;
        c.number = i;
        // Kinds repeat after six: change 4 is "move", change 7 is "ins" again.
        c.kind = kinds[static_cast<std::size_t>(i - 1) % kinds.size()];
        c.old_text = "alt" + std::to_string(i);
        c.new_text = "neu" + std::to_string(i);
        c.paragraph_index = i;
        c.context = "vor";
        // Only moves name a source paragraph, so change 4 gets 5 and the other kinds get 0.
        c.move_from_par = c.kind == std::string("move") ? i + 1 : 0;
        out.push_back(c);
    }
    return out;
}

}  // namespace pdftest
