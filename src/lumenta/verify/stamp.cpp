#include "lumenta/verify/stamp.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lumenta/output_docx/appendix.h"
#include "lumenta/package/limits.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/zip_writer.h"

namespace lumenta::verify {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view MAIN_PART = "word/document.xml";

// Bytes inflated per read from the old main part.
constexpr std::size_t CHUNK_BYTES = 1u << 16;

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

[[noreturn]] void unreadable(const fs::path& docx) {
    throw package::PackageError("Datei kann nicht gelesen werden: " + docx.string());
}

// The inflated bytes of the main part of a package, read in order; at most
// PackageLimits::max_entry_bytes of them, as ZipReader::read allows.
class MainPartStream {
  public:
    // Nothing when the package holds no entry of exactly that name.
    static std::optional<MainPartStream> open(const fs::path& docx) {
        int code = 0;
        std::unique_ptr<zip_t, ZipDiscard> archive(zip_open(docx.c_str(), ZIP_RDONLY, &code));
        if (!archive) {
            unreadable(docx);
        }
        const zip_int64_t index = zip_name_locate(archive.get(), std::string(MAIN_PART).c_str(), 0);
        if (index < 0) {
            return std::nullopt;
        }
        std::unique_ptr<zip_file_t, ZipFileClose> file(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
        if (!file) {
            unreadable(docx);
        }
        return MainPartStream(docx, std::move(archive), std::move(file));
    }

    // Up to `len` bytes into `out`; 0 at the end. Throws when the entry is damaged or too large.
    std::size_t read(char* out, std::size_t len) {
        const zip_int64_t n = zip_fread(file_.get(), out, len);
        if (n < 0) {
            unreadable(docx_);
        }
        read_ += static_cast<std::uint64_t>(n);
        if (read_ > package::PackageLimits{}.max_entry_bytes) {
            unreadable(docx_);
        }
        return static_cast<std::size_t>(n);
    }

  private:
    MainPartStream(fs::path docx, std::unique_ptr<zip_t, ZipDiscard> archive,
                   std::unique_ptr<zip_file_t, ZipFileClose> file)
        : docx_(std::move(docx)), archive_(std::move(archive)), file_(std::move(file)) {}

    fs::path docx_;
    std::unique_ptr<zip_t, ZipDiscard> archive_;  // before the file, which it outlives
    std::unique_ptr<zip_file_t, ZipFileClose> file_;
    std::uint64_t read_ = 0;
};

// The first occurrence of `pattern` at or after `from` in a text that arrives in pieces.
// Each piece is offered with the bytes that came before it still in front (at least the
// pattern's length less one); `base` is the text offset of the view's first byte.
struct Finder {
    explicit Finder(std::string wanted) : pattern(std::move(wanted)) {}

    std::string pattern;
    std::uint64_t from = 0;
    std::optional<std::uint64_t> found;

    // Looks in `view`; false when the pattern may still come later.
    bool look(std::string_view view, std::uint64_t base) {
        if (found) {
            return true;
        }
        const std::uint64_t end = base + view.size();
        if (from < end) {
            const std::size_t at = view.find(pattern, from > base ? from - base : 0);
            if (at != std::string_view::npos) {
                found = base + at;
                return true;
            }
        }
        from = std::max(from, end - std::min<std::uint64_t>(end, pattern.size() - 1));
        return false;
    }
};

// One marked region of the main part found in a stream, with the same answer as a search of
// the whole text: from the start of the last "<w:p>" or "<w:p " before the first mention of
// the bookmark's name (never at offset 0), to the end of the first "</w:p>" after the first
// w:bookmarkEnd of its id that follows the name. The writers produce these elements with the
// prefix w and double-quoted attributes (libxml2 keeps both).
class RegionScan {
  public:
    RegionScan(std::string_view name, long long id)
        : name_("w:name=\"" + std::string(name) + "\""),
          end_mark_("<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\""),
          close_("</w:p>") {}

    // The bytes in `view` (see Finder) at text offset `base`.
    void look(std::string_view view, std::uint64_t base) {
        if (!name_.found) {
            const bool named = name_.look(view, base);
            note_paragraph_starts(view, base, named ? *name_.found : base + view.size());
            if (!named) {
                return;
            }
            end_mark_.from = *name_.found;
        }
        if (!end_mark_.look(view, base)) {
            return;
        }
        close_.from = std::max(close_.from, *end_mark_.found);
        close_.look(view, base);
    }

    // [begin, end) of the region, when the whole text held it.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> region() const {
        if (!begin_ || !close_.found) {
            return std::nullopt;
        }
        return std::pair{*begin_, *close_.found + close_.pattern.size()};
    }

  private:
    // Every "<w:p" followed by '>' or ' ' that starts in [scanned_, before) and lies whole in
    // the view becomes the candidate start.
    void note_paragraph_starts(std::string_view view, std::uint64_t base, std::uint64_t before) {
        constexpr std::string_view OPEN = "<w:p";
        const std::uint64_t end = base + view.size();
        std::size_t at = scanned_ > base ? static_cast<std::size_t>(scanned_ - base) : 0;
        while ((at = view.find(OPEN, at)) != std::string_view::npos) {
            const std::uint64_t start = base + at;
            if (start >= before || at + OPEN.size() >= view.size()) {
                break;
            }
            const char next = view[at + OPEN.size()];
            if ((next == '>' || next == ' ') && start > 0) {
                begin_ = start;
            }
            ++at;
        }
        // A start whose next byte is not yet in the view is looked at with the next piece.
        scanned_ = std::max(scanned_, std::min(before, end - std::min<std::uint64_t>(end, 4)));
    }

    Finder name_;
    Finder end_mark_;
    Finder close_;
    std::optional<std::uint64_t> begin_;
    std::uint64_t scanned_ = 0;
};

struct Regions {
    std::pair<std::uint64_t, std::uint64_t> proof;
    std::pair<std::uint64_t, std::uint64_t> coverage;
    std::uint64_t part_size = 0;
};

// Reads the main part once and finds both regions; nothing when either is missing, or when
// the proof region does not end before the coverage region begins.
std::optional<Regions> find_regions(MainPartStream part) {
    RegionScan proof(output_docx::PROOF_BOOKMARK, output_docx::PROOF_BOOKMARK_ID);
    RegionScan coverage(output_docx::COVERAGE_BOOKMARK, output_docx::COVERAGE_BOOKMARK_ID);
    // The bytes kept in front of each piece: more than any pattern's length.
    constexpr std::size_t KEEP = 128;
    std::string buffer;
    std::uint64_t base = 0;
    std::array<char, CHUNK_BYTES> chunk{};
    while (const std::size_t n = part.read(chunk.data(), chunk.size())) {
        buffer.append(chunk.data(), n);
        proof.look(buffer, base);
        coverage.look(buffer, base);
        const std::size_t drop = buffer.size() - std::min(buffer.size(), KEEP);
        buffer.erase(0, drop);
        base += drop;
    }
    const auto p = proof.region();
    const auto c = coverage.region();
    if (!p || !c || p->second > c->first) {
        return std::nullopt;
    }
    return Regions{*p, *c, base + buffer.size()};
}

// The main part with both regions replaced, given in order from a second reading of the old
// part: old bytes up to the proof region, the fresh proof lines, old bytes up to the coverage
// region, the fresh coverage block, the rest.
class Spliced {
  public:
    Spliced(MainPartStream part, const Regions& regions, output_docx::ProofRegions fresh)
        : part_(std::move(part)), regions_(regions), fresh_(std::move(fresh)) {}

    std::uint64_t size() const {
        return regions_.part_size - (regions_.proof.second - regions_.proof.first) -
               (regions_.coverage.second - regions_.coverage.first) + fresh_.proof.size() +
               fresh_.coverage.size();
    }

    std::size_t read(char* out, std::size_t len) {
        std::size_t given = 0;
        while (given < len) {
            const std::size_t n = step(out + given, len - given);
            if (n == 0) {
                break;
            }
            given += n;
        }
        return given;
    }

  private:
    // One piece of the current stretch; 0 only at the end.
    std::size_t step(char* out, std::size_t len) {
        for (;;) {
            switch (stage_) {
                case 0:
                    if (old_at_ < regions_.proof.first) {
                        return old_bytes(out, len, regions_.proof.first);
                    }
                    skip_to(regions_.proof.second);
                    break;
                case 1:
                    if (const std::size_t n = fresh_bytes(fresh_.proof, out, len)) {
                        return n;
                    }
                    break;
                case 2:
                    if (old_at_ < regions_.coverage.first) {
                        return old_bytes(out, len, regions_.coverage.first);
                    }
                    skip_to(regions_.coverage.second);
                    break;
                case 3:
                    if (const std::size_t n = fresh_bytes(fresh_.coverage, out, len)) {
                        return n;
                    }
                    break;
                case 4:
                    return old_bytes(out, len, regions_.part_size);
                default:
                    return 0;
            }
            ++stage_;
            fresh_at_ = 0;
        }
    }

    std::size_t old_bytes(char* out, std::size_t len, std::uint64_t until) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(len, until - old_at_));
        if (want == 0) {
            return 0;
        }
        const std::size_t n = part_.read(out, want);
        old_at_ += n;
        return n;
    }

    std::size_t fresh_bytes(const std::string& text, char* out, std::size_t len) {
        const std::size_t n = std::min(len, text.size() - fresh_at_);
        std::memcpy(out, text.data() + fresh_at_, n);
        fresh_at_ += n;
        return n;
    }

    void skip_to(std::uint64_t offset) {
        std::array<char, CHUNK_BYTES> sink{};
        while (old_at_ < offset) {
            const std::size_t n = part_.read(
                sink.data(),
                static_cast<std::size_t>(std::min<std::uint64_t>(sink.size(), offset - old_at_)));
            if (n == 0) {
                return;
            }
            old_at_ += n;
        }
    }

    MainPartStream part_;
    Regions regions_;
    output_docx::ProofRegions fresh_;
    int stage_ = 0;
    std::uint64_t old_at_ = 0;
    std::size_t fresh_at_ = 0;
};

}  // namespace

bool stamp_docx(const fs::path& docx, const appendix::AppendixContent& content,
                std::chrono::system_clock::time_point mtime) {
    auto scan = MainPartStream::open(docx);
    if (!scan) {
        return false;
    }
    const std::optional<Regions> regions = find_regions(std::move(*scan));
    if (!regions) {
        return false;
    }
    auto again = MainPartStream::open(docx);
    if (!again) {
        unreadable(docx);
    }
    // The part goes from the old entry to the new one in pieces: it is never held whole.
    auto spliced = std::make_shared<Spliced>(std::move(*again), *regions,
                                             output_docx::proof_regions_xml(content));
    package::StreamedEntry main{
        std::string(MAIN_PART), spliced->size(),
        [spliced](char* out, std::size_t len) { return spliced->read(out, len); }, mtime};
    package::replace_zip_entry(docx, main);
    return true;
}

}  // namespace lumenta::verify
