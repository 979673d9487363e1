/*
 * Checks the branding texts, the lookup of asset files and the content of the two logo files. The
 * image tests read a file into memory and decode its header fields with the small byte readers
 * below, so they need no image library. Those readers are bounds-checked, while the direct
 * indexing in the tests relies on size assertions made before it.
 */
#include "lumenta/branding/branding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace lumenta::branding;

namespace {

// A file that cannot be opened gives an empty vector, which the size checks of both image tests
// reject.
std::vector<std::uint8_t> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// High byte first, as JPEG stores its numbers: 0x06 0x4F gives 1615. at() throws past the end
// instead of reading stray memory.
unsigned be16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (b.at(at) << 8) | b.at(at + 1);
}
unsigned le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8);
}
// Low half first, as icon files store their numbers: 28 00 00 00 in hex gives 40.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return le16(b, at) | (static_cast<std::uint32_t>(le16(b, at + 2)) << 16);
}

struct PixelSize {
    unsigned width;
    unsigned height;
};

// Width and height from the first start-of-frame segment of a JPEG file; nullopt when the
// bytes are not a complete JPEG stream (start and end markers, well-formed segment chain).
std::optional<PixelSize> jpeg_size(const std::vector<std::uint8_t>& b) {
    // The length test comes first because the end marker is read at size() - 2.
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8 || b[b.size() - 2] != 0xFF ||
        b.back() != 0xD9) {
        return std::nullopt;
    }
    std::size_t at = 2;
    // A segment needs four readable bytes here: two for the marker and two for the length.
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) {
            return std::nullopt;
        }
        const std::uint8_t marker = b[at + 1];
        const unsigned length = be16(b, at + 2);
        // C4, C8 and CC lie within the range of frame markers but do not start a frame, so their
        // bytes must not be taken for a size.
        const bool start_of_frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (start_of_frame) {
            if (at + 9 > b.size()) {
                return std::nullopt;
            }
            // The height is stored before the width, after the marker, the length and one byte of
            // sample precision.
            return PixelSize{be16(b, at + 7), be16(b, at + 5)};
        }
        // The length counts its own two bytes but not the marker's two: a segment at 2 with length
        // 16 is followed by one at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

TEST(Branding, CompanyLineJoinsTheParticulars) {
    EXPECT_EQ(COMPANY_LINE(),
              "ORVEL Projektentwicklung GmbH \u00B7 Mustergasse 12, 1010 Wien \u00B7 FN 512345 k, "
              "Handelsgericht Wien \u00B7 paraloom.example");
}

TEST(Branding, ProductNameIsTheTwoWordmarkPartsWithTheRegisteredSign) {
    EXPECT_EQ(PRODUCT, std::string(PRODUCT_WORD_1) + std::string(PRODUCT_WORD_2) + "\u00AE");
}

TEST(Branding, AssetPathPrefersTheCopyBesideTheExecutable) {
    const fs::path installed = fs::path(PARALOOM_BIN_DIR) / "lumenta" / "assets";
    const fs::path source = fs::path(PARALOOM_SOURCE_DIR) / "src" / "lumenta" / "assets";
    for (const std::string_view name : {LOGO_FULL, LOGO_ICO}) {
        SCOPED_TRACE(std::string(name));
        const fs::path found = asset_path(name);
        EXPECT_TRUE(fs::is_regular_file(found)) << found;
        // Either layout is accepted, but a copy beside the executable must win where there is one.
        // The canonical form makes two spellings of the same path compare equal.
        if (fs::exists(installed / name)) {
            EXPECT_EQ(fs::weakly_canonical(found), fs::weakly_canonical(installed / name));
        } else {
            EXPECT_EQ(fs::weakly_canonical(found), fs::weakly_canonical(source / name));
        }
    }
}

TEST(Branding, AssetPathOfAMissingFileNamesTheSourceTree) {
    const fs::path source = fs::path(PARALOOM_SOURCE_DIR) / "src" / "lumenta" / "assets";
    // weakly_canonical also takes a path whose last part does not exist, which this case needs.
    EXPECT_EQ(fs::weakly_canonical(asset_path("no-such-asset.png")),
              fs::weakly_canonical(source / "no-such-asset.png"));
}

TEST(Branding, LogoIsAJpegWithTheDocumentedAspectRatio) {
    const auto bytes = read_bytes(asset_path(LOGO_FULL));
    const auto size = jpeg_size(bytes);
    ASSERT_TRUE(size) << "not a complete JPEG file: " << asset_path(LOGO_FULL);
    ASSERT_GT(size->width, 0u);
    // Documents and the window size the logo as 1615:773; allow one pixel of rounding.
    const double expected_height = size->width * 773.0 / 1615.0;
    // At a width of 1000 the expected height is about 478.6, so 478 and 479 both pass.
    EXPECT_NEAR(size->height, expected_height, 1.0) << size->width << " x " << size->height;
    // Sharp enough for 4.2 cm in print (about 240 dpi at this width).
    EXPECT_GE(size->width, 1000u);
}

TEST(Branding, IconHoldsEveryWindowsSize) {
    const auto b = read_bytes(asset_path(LOGO_ICO));
    ASSERT_GE(b.size(), 6u);
    ASSERT_EQ(le16(b, 0), 0u) << "reserved field";
    ASSERT_EQ(le16(b, 2), 1u) << "not an icon (type 1)";
    const unsigned count = le16(b, 4);
    // The directory is a 6-byte header and 16 bytes per image, 118 bytes for seven. This must hold
    // before the loop indexes the entries directly.
    ASSERT_GE(b.size(), 6u + 16u * count);

    std::set<unsigned> sizes;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        // One byte cannot hold 256, so the format writes that size as 0.
        const unsigned width = b[entry] == 0 ? 256 : b[entry];
        const unsigned height = b[entry + 1] == 0 ? 256 : b[entry + 1];
        const std::uint32_t length = le32(b, entry + 8);
        const std::uint32_t offset = le32(b, entry + 12);
        SCOPED_TRACE("entry " + std::to_string(width) + "x" + std::to_string(height));
        EXPECT_EQ(width, height);
        // The sum is made in 64 bits; in 32 bits a huge offset could wrap round and pass.
        ASSERT_LE(std::uint64_t{offset} + length, b.size()) << "image data outside the file";
        // With the range check above, this keeps the signature and header reads below inside the
        // file.
        ASSERT_GE(length, 8u);
        // Each image is either a PNG stream or a BITMAPINFOHEADER (40 bytes) bitmap.
        const bool png = b[offset] == 0x89 && b[offset + 1] == 'P' && b[offset + 2] == 'N' &&
                         b[offset + 3] == 'G';
        const bool bitmap = le32(b, offset) == 40;
        EXPECT_TRUE(png || bitmap);
        sizes.insert(width);
    }
    EXPECT_EQ(sizes, (std::set<unsigned>{16, 24, 32, 48, 64, 128, 256}));
    // The set swallows repeats, so the comparison above would still pass with a size stored twice;
    // only the count shows it.
    EXPECT_EQ(sizes.size(), count) << "a size appears twice";
}

}  // namespace
