// Decides which parts go into the package and writes it in one pass.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "lumenta/branding/branding.h"
#include "lumenta/output_docx/detail.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/zip_writer.h"

namespace lumenta::output_docx::detail {

// The small parts are built as whole texts, while the main part is only read piece by piece during
// write_zip. The reader refers to the document parameter, so it may be called only until this
// function returns. Reading uses the document up, which is why it is taken by value.
std::filesystem::path write_docx_package(const std::filesystem::path& path, PartPieces document,
                                         const std::optional<std::string>& logo_jpeg,
                                         std::chrono::system_clock::time_point when) {
    std::vector<package::ZipEntry> parts;
    parts.push_back({"[Content_Types].xml", content_types_xml()});
    parts.push_back({"_rels/.rels", package_rels_xml()});
    parts.push_back({"word/_rels/document.xml.rels", document_rels_xml(logo_jpeg.has_value())});
    // Remembers the place after the three parts pushed so far, index 3. The main part is inserted
    // there later, ahead of the styles.
    const std::size_t main_at = parts.size();
    parts.push_back({"word/styles.xml", styles_xml()});
    parts.push_back({"word/settings.xml", settings_xml()});
    parts.push_back({"docProps/core.xml", core_props_xml(when)});
    if (logo_jpeg) {
        parts.push_back({"word/media/" + std::string(LOGO_MEDIA_NAME), *logo_jpeg});
    }
    std::vector<package::StreamedEntry> entries;
    for (auto& part : parts) {
        part.mtime = when;
        entries.push_back(package::streamed(part));
    }
    // The main part goes into the archive as it is compressed, never as one text.
    entries.insert(
        entries.begin() + static_cast<long>(main_at),
        {"word/document.xml", document.size(),
         [&document](char* out, std::size_t len) { return document.read(out, len); }, when});
    return package::write_zip(path, entries, util::IfTaken::next_number);
}

void PartPieces::append(std::string_view xml) {
    // One text is never split across pieces. With 1,000,000 bytes in the last piece, another
    // 100,000 would exceed 1,048,576, so they start a new piece. A text larger than the limit gets
    // a piece of its own size.
    if (pieces_.empty() || pieces_.back().size() + xml.size() > PIECE_BYTES) {
        // Reserving the full capacity up front means that later appends to this piece do not
        // reallocate and copy it.
        pieces_.emplace_back().reserve(std::max(PIECE_BYTES, xml.size()));
    }
    pieces_.back() += xml;
    size_ += xml.size();
}

std::size_t PartPieces::read(char* out, std::size_t len) {
    std::size_t given = 0;
    // One call may cross pieces. With pieces of 5 and 3 bytes and len 6, it gives 5 bytes, frees
    // the first piece, and gives 1 more. The next call gives the remaining 2, and the one after
    // that returns 0.
    while (given < len && next_ < pieces_.size()) {
        std::string& piece = pieces_[next_];
        const std::size_t n = std::min(len - given, piece.size() - at_);
        std::copy_n(piece.data() + at_, n, out + given);
        given += n;
        at_ += n;
        if (at_ == piece.size()) {
            // Swapping with a temporary string releases the memory at once; clear() would usually
            // keep the capacity until the whole object is destroyed.
            std::string().swap(piece);
            ++next_;
            at_ = 0;
        }
    }
    return given;
}

std::optional<std::string> read_logo() {
    const auto path = branding::asset_path(branding::LOGO_FULL);
    std::error_code ec;
    // The overload with an error code does not throw. A directory at that path, or a status query
    // that fails, also counts as no logo.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        throw package::PackageError("Logo kann nicht gelesen werden: " + path.string());
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw package::PackageError("Logo kann nicht gelesen werden: " + path.string());
    }
    return bytes;
}

}  // namespace lumenta::output_docx::detail
