/*
 * Provides a constant table that MainWindow::open_source_notice() walks from top to bottom,
 * joining the three fields of each row into one line. The table is fixed at compile time and,
 * being inline, is one object shared by all including sources. Its order is therefore the order on
 * the screen, and a change here needs no change in the window code.
 */
#pragma once

// The open-source libraries that the program ships or links, for the notice of the window.

#include <array>
#include <string_view>

namespace lumenta::gui {

// Rows are filled by position, so the order of the fields matters. The array states its length: a
// new row needs a higher number, and a number above the count of rows would add empty lines to the
// notice.
struct OpenSourceLibrary {
    // The fields are views that own no text, so they must point to string literals.
    std::string_view name;
    std::string_view licence;  // SPDX-style name
    std::string_view holder;   // holder of the rights
};

// In the order of the notice; the same in every language.
inline constexpr std::array<OpenSourceLibrary, 19> OPEN_SOURCE_LIBRARIES = {{
    {"Qt 6 (Core, Gui, Widgets)", "LGPL-3.0", "The Qt Company Ltd. and other contributors"},
    {"libxml2", "MIT", "Daniel Veillard and the libxml2 contributors"},
    {"libzip", "BSD-3-Clause", "Dieter Baron and Thomas Klausner"},
    {"zlib", "Zlib", "Jean-loup Gailly and Mark Adler"},
    {"ICU", "Unicode-3.0", "Unicode, Inc. and others"},
    {"qpdf", "Apache-2.0", "Jay Berkenbilt and the qpdf contributors"},
    {"cairo", "LGPL-2.1 / MPL-1.1", "Carl D. Worth, Red Hat, Inc. and the cairo contributors"},
    {"Pango", "LGPL-2.1-or-later", "Red Hat Software and the Pango contributors"},
    {"GLib", "LGPL-2.1-or-later", "The GLib contributors"},
    {"HarfBuzz", "MIT", "Behdad Esfahbod and the HarfBuzz contributors"},
    {"FreeType", "FTL", "The FreeType Project (David Turner, Robert Wilhelm, Werner Lemberg)"},
    {"fontconfig", "MIT", "Keith Packard and the fontconfig contributors"},
    {"pixman", "MIT", "The pixman contributors"},
    {"libpng", "Libpng", "The libpng contributors (Glenn Randers-Pehrson and others)"},
    {"libjpeg-turbo", "IJG / BSD-3-Clause",
     "The libjpeg-turbo Project and the Independent JPEG Group"},
    {"libcurl", "curl", "Daniel Stenberg and the curl contributors"},
    {"OpenSSL 3", "Apache-2.0", "The OpenSSL Project Authors"},
    {"JSON for Modern C++ (nlohmann-json)", "MIT", "Niels Lohmann"},
    {"CLI11", "BSD-3-Clause", "University of Cincinnati, Henry Schreiner and contributors"},
}};

}  // namespace lumenta::gui
