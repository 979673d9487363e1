#pragma once

// Reading produced PDFs back with poppler's command-line tools, and small result builders.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lumenta/engine/model.h"

namespace pdftest {

// True when pdftotext, pdffonts, pdfinfo and pdftoppm are all on PATH.
bool poppler_available();

// Runs argv (no shell) and returns its standard output; throws when it exits non-zero.
std::string run(const std::vector<std::string>& argv);

// Text of every page, in reading order (pdftotext, raw order).
std::vector<std::string> page_texts(const std::filesystem::path& pdf);
std::map<std::string, std::string> info(const std::filesystem::path& pdf);

struct FontRow {
    std::string name;
    std::string type;
    bool embedded = false;
};
std::vector<FontRow> fonts(const std::filesystem::path& pdf);

struct Word {
    int page = 0;                                       // from 1
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // points, origin top left
    std::string text;
};
std::vector<Word> words(const std::filesystem::path& pdf);

// A rendered page: 8-bit RGB pixels.
struct Bitmap {
    int width = 0, height = 0;
    double scale = 1.0;                 // pixels per point
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};
Bitmap render_page(const std::filesystem::path& pdf, int page, int dpi);

// Longest horizontal run of pixels within `tolerance` of `rgb` on one row, for each row of
// the box (in points); index 0 is the row at y0.
std::vector<int> colour_runs(const Bitmap& bmp, double x0, double y0, double x1, double y1,
                             std::uint32_t rgb, int tolerance = 40);
// Number of pixels within `tolerance` of `rgb` on the page.
int count_colour(const Bitmap& bmp, std::uint32_t rgb, int tolerance = 40);

// A fresh folder removed with the object.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
};

lumenta::engine::Segment seg(const std::string& op, const std::string& text, int move_id = 0);
lumenta::engine::DiffParagraph para(std::vector<lumenta::engine::Segment> segments,
                                    const std::string& break_op = "equal");
// `count` changes of the kinds in turn, each with old and new text.
std::vector<lumenta::engine::ChangeRecord> changes(int count);

}  // namespace pdftest
