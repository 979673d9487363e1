/*
 * Tests reading, writing, replacing and unpacking ZIP packages, including archives that must be
 * refused. Ordinary archives come from write_zip; malformed ones are assembled byte by byte with
 * raw_zip, which writes whatever header values it is given. Each test works in its own TempFolder,
 * writes an archive there and opens it with ZipReader. Failures are checked through error_of,
 * which hands back the German message of a PackageError. Some faults must surface on opening and
 * others only on reading or unpacking, so the tests keep these steps apart.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lumenta/package/entry_names.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/package/zip_writer.h"

namespace lumenta::package {
namespace {

// Owns a folder for one test and deletes it with its contents at the end of the scope, also when
// an assertion returns early. Declare it before any object that uses files in it, so that it is
// destroyed last.
class TempFolder {
  public:
    TempFolder() {
        std::random_device rd;
        // Two random numbers in the name keep tests that run at the same time out of each other's
        // folders.
        path_ = std::filesystem::temp_directory_path() /
                ("paraloom_pkgtest_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The overload with an error code does not throw when deletion fails, since an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Reads a whole file in binary mode, so no line end is translated. A file that cannot be opened
// gives an empty string.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates or overwrites a file. The stream is a temporary, so the file is flushed and closed
// before the next statement opens it.
void put(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Catches only PackageError; any other exception escapes and fails the test. The marker for
// success matches none of the expected fragments, so a missing error is noticed.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const PackageError& e) {
        return e.what();
    }
    return "(no error)";
}

// --- a hand-made ZIP writer for archives libzip would not write ----------------------------

struct RawEntry {
    std::string name;
    std::string data;          // stored as is (already deflated when method is 8)
    std::uint16_t method = 0;  // 0 stored, 8 deflate
    // The checksum covers the inflated bytes, not the stored ones.
    std::uint32_t crc = 0;
    // Independent of data, so that a test can declare a false size.
    std::uint32_t declared_size = 0;
    std::uint32_t unix_mode = 0;  // non-zero: made on Unix with these mode bits
};

// ZIP numbers are little-endian, so the low byte goes first: 0x0314 is written as 14 03.
void le16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
// Low half first, which makes 0x04034b50 the bytes 50 4b 03 04, the "PK" signature.
void le32(std::string& out, std::uint32_t v) {
    le16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    le16(out, static_cast<std::uint16_t>(v >> 16));
}

// Lays out an archive as the format asks: a local header with name and data for each entry, then
// the central directory, then the end record. Both headers are filled in the same pass, so they
// agree with each other even where they disagree with the data. Names, sizes and checksums are not
// checked.
std::string raw_zip(const std::vector<RawEntry>& entries) {
    std::string out;
    std::string central;
    for (const auto& e : entries) {
        // Taken before the local header is appended, because the central directory must point at
        // the start of that header.
        const auto offset = static_cast<std::uint32_t>(out.size());
        le32(out, 0x04034b50);
        le16(out, 20);
        le16(out, 0);
        le16(out, e.method);
        le16(out, 0);
        le16(out, 0x21);
        le32(out, e.crc);
        // The compressed size is the true length of data, so a reader can find the next entry even
        // if the inflated size is false.
        le32(out, static_cast<std::uint32_t>(e.data.size()));
        le32(out, e.declared_size);
        le16(out, static_cast<std::uint16_t>(e.name.size()));
        le16(out, 0);
        out += e.name;
        out += e.data;

        le32(central, 0x02014b50);
        // The high byte 3 says the entry was made on Unix; without it a reader has no reason to
        // take the attributes below as mode bits.
        le16(central, e.unix_mode != 0 ? (3 << 8) | 20 : 20);
        le16(central, 20);
        le16(central, 0);
        le16(central, e.method);
        le16(central, 0);
        le16(central, 0x21);
        le32(central, e.crc);
        le32(central, static_cast<std::uint32_t>(e.data.size()));
        le32(central, e.declared_size);
        le16(central, static_cast<std::uint16_t>(e.name.size()));
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        // The Unix mode sits in the upper 16 bits of the external attributes: a symlink with 0777
        // is 0xA1FF and becomes 0xA1FF0000.
        le32(central, e.unix_mode << 16);
        le32(central, offset);
        central += e.name;
    }
    // Must be read before the directory is appended, or the end record would point behind it.
    const auto central_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    // The count appears twice, once for this disk and once for the whole archive; with a single
    // disk they are equal.
    le16(out, static_cast<std::uint16_t>(entries.size()));
    le16(out, static_cast<std::uint16_t>(entries.size()));
    le32(out, static_cast<std::uint32_t>(central.size()));
    le32(out, central_offset);
    le16(out, 0);
    return out;
}

// Makes an honest uncompressed entry. Checksum and size are computed from e.data, since the
// parameter has been moved from by then.
RawEntry stored(std::string name, std::string data, std::uint32_t unix_mode = 0) {
    RawEntry e{std::move(name), std::move(data)};
    e.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    e.declared_size = static_cast<std::uint32_t>(e.data.size());
    e.unix_mode = unix_mode;
    return e;
}

// An entry inflating to `mebibytes` MiB of zeros, built from one independently deflated
// MiB repeated (each piece ends in a full flush), so the archive is small and quick to make.
RawEntry zero_bomb(std::string name, std::uint32_t mebibytes) {
    const std::string zeros(1 << 20, '\0');
    z_stream z{};
    // Negative window bits give raw deflate, which is what method 8 holds.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // 64 KiB is ample, as a MiB of zeros deflates to about one KiB.
    std::string piece(1 << 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(piece.data());
    z.avail_out = static_cast<uInt>(piece.size());
    // A full flush ends on a byte border and resets the history, so copies of the piece can be
    // strung together and still inflate correctly. The stream is not finished here; the final
    // block follows after the last copy.
    deflate(&z, Z_FULL_FLUSH);
    piece.resize(piece.size() - z.avail_out);
    deflateEnd(&z);

    RawEntry e{std::move(name), {}, 8};
    const auto piece_crc =
        crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    uLong crc = 0;
    for (std::uint32_t i = 0; i < mebibytes; ++i) {
        e.data += piece;
        // Combines the checksums from their lengths alone, so gigabytes of zeros never have to be
        // produced.
        crc = crc32_combine(crc, piece_crc, static_cast<z_off_t>(zeros.size()));
    }
    e.data += std::string("\x03\x00", 2);  // empty final block
    e.crc = static_cast<std::uint32_t>(crc);
    // 2048 MiB gives 2^31, which fits in 32 bits; 4096 would wrap to 0.
    e.declared_size = mebibytes << 20;
    return e;
}

// --- tests ------------------------------------------------------------------------------

TEST(ZipReader, ListsAndReadsEntriesWrittenByWriteZip) {
    TempFolder dir;
    const std::string big(300000, 'x');
    write_zip(dir / "a.zip", {{"[Content_Types].xml", "<Types/>"},
                              {"word/document.xml", "<w:document/>"},
                              {"word/media/big.bin", big},
                              {"leer.txt", ""}});
    const ZipReader zip(dir / "a.zip");
    ASSERT_EQ(zip.entries().size(), 4u);
    EXPECT_EQ(zip.entries()[1].name, "word/document.xml");
    EXPECT_EQ(zip.entries()[2].size, big.size());
    EXPECT_LT(zip.entries()[2].compressed_size, big.size());  // deflated
    EXPECT_EQ(zip.read("word/document.xml"), "<w:document/>");
    EXPECT_EQ(zip.read("WORD/Document.XML"), "<w:document/>");  // part names ignore case
    EXPECT_EQ(zip.read("word/media/big.bin"), big);
    // An entry that exists but is empty reads as an empty string, while a missing one gives no
    // value or, with read, an error naming it.
    EXPECT_EQ(zip.read("leer.txt"), "");
    EXPECT_FALSE(zip.read_if_present("word/styles.xml").has_value());
    EXPECT_NE(error_of([&] { zip.read("word/styles.xml"); }).find("word/styles.xml"),
              std::string::npos);
}

// One entry replaced: the others keep their stored bytes (the archive grows only by the
// difference) and their order, and a name the archive lacks changes nothing.
TEST(ZipWriter, ReplaceEntryKeepsTheOthersAsStored) {
    TempFolder dir;
    // Random bytes hardly compress, so the entry stays large in the archive and any change to its
    // stored form would be seen. The seed is fixed to make runs repeatable.
    std::mt19937 random(7);
    std::string noise(200000, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    write_zip(dir / "a.zip", {{"[Content_Types].xml", "<Types/>"},
                              {"word/document.xml", "<w:document>alt</w:document>"},
                              {"word/media/noise.bin", noise}});
    const std::string before = slurp(dir / "a.zip");
    replace_zip_entry(dir / "a.zip", {"word/document.xml", "<w:document>neu!</w:document>"});
    const std::string after = slurp(dir / "a.zip");
    // "alt" became "neu!", one byte more, and nothing else in the archive may grow.
    EXPECT_EQ(after.size(), before.size() + 1);
    // The first hit of the name is in the local header, and 150000 bytes from there stay within
    // the entry's 200000 bytes of noise. Finding that run again shows the stored bytes were
    // carried over.
    EXPECT_NE(after.find(before.substr(before.find("word/media/noise.bin"), 150000)),
              std::string::npos);
    const ZipReader zip(dir / "a.zip");
    ASSERT_EQ(zip.entries().size(), 3u);
    EXPECT_EQ(zip.entries()[1].name, "word/document.xml");
    EXPECT_EQ(zip.read("word/document.xml"), "<w:document>neu!</w:document>");
    EXPECT_EQ(zip.read("word/media/noise.bin"), noise);

    EXPECT_THROW(replace_zip_entry(dir / "a.zip", {"word/styles.xml", "<x/>"}), PackageError);
    // A refused replacement must leave the archive byte for byte as it was.
    EXPECT_EQ(slurp(dir / "a.zip"), after);
    EXPECT_THROW(replace_zip_entry(dir / "fehlt.zip", {"word/document.xml", "<x/>"}), PackageError);
    EXPECT_FALSE(std::filesystem::exists(dir / "fehlt.zip"));
}

TEST(ZipReader, NotAZipArchive) {
    TempFolder dir;
    write_zip(dir / "a.zip", {{"word/document.xml", std::string(5000, 'a')}});
    const std::string bytes = slurp(dir / "a.zip");
    // The end record takes 22 bytes when it has no comment, so cutting 30 removes it and a bit of
    // the directory, as in a broken download.
    put(dir / "halb.docx", bytes.substr(0, bytes.size() - 30));
    put(dir / "text.docx", "Hallo");
    put(dir / "leer.docx", "");
    std::filesystem::create_directory(dir / "ordner.docx");
    for (const char* name : {"halb.docx", "text.docx", "leer.docx", "ordner.docx"}) {
        SCOPED_TRACE(name);
        const std::string message = error_of([&] { ZipReader zip(dir / name); });
        EXPECT_NE(message.find("ist keine gültige DOCX-Datei"), std::string::npos) << message;
        EXPECT_NE(message.find(name), std::string::npos) << message;
    }
    // A missing file gets its own message, distinct from one that exists but is no archive.
    EXPECT_NE(error_of([&] { ZipReader zip(dir / "fehlt.docx"); }).find("nicht gefunden"),
              std::string::npos);
}

TEST(ZipReader, DamagedEntryData) {
    TempFolder dir;
    RawEntry bad = stored("word/document.xml", "<a/>");
    // Flipping one bit makes the checksum wrong while the data stays intact. The archive still
    // opens, and the error comes on reading the entry.
    bad.crc ^= 1;
    put(dir / "crc.zip", raw_zip({bad}));
    const ZipReader zip(dir / "crc.zip");
    EXPECT_NE(error_of([&] { zip.read("word/document.xml"); }).find("beschädigt"),
              std::string::npos);
}

TEST(EntryNames, SafeAndUnsafe) {
    // Two dots count only as a whole path segment, so "a..b/c" passes, and a trailing slash marks
    // a folder.
    for (const char* ok : {"word/document.xml", "[Content_Types].xml", "a/b/c", "a..b/c", "x/"}) {
        EXPECT_TRUE(is_safe_entry_name(ok)) << ok;
    }
    // Backslashes and drive letters are refused on every platform, not just where they act as path
    // syntax.
    for (const char* bad :
         {"", "/etc/passwd", "\\x", "C:/x", "c:x", "a\\b", "../x", "a/../../x", "a/..", ".."}) {
        EXPECT_FALSE(is_safe_entry_name(bad)) << bad;
    }
}

TEST(ZipReader, UnpackWritesEveryEntryBelowTheFolder) {
    TempFolder dir;
    write_zip(dir / "a.zip", {{"[Content_Types].xml", "<Types/>"},
                              {"word/document.xml", "<d/>"},
                              {"word/_rels/document.xml.rels", "<r/>"},
                              {"leer/", ""}});
    const auto target = dir / "out";
    ZipReader(dir / "a.zip").unpack_to(target);
    EXPECT_EQ(slurp(target / "word" / "document.xml"), "<d/>");
    EXPECT_EQ(slurp(target / "word" / "_rels" / "document.xml.rels"), "<r/>");
    EXPECT_TRUE(std::filesystem::is_directory(target / "leer"));

    // and back: zip_folder puts the content types first
    zip_folder(target, dir / "b.zip");
    const ZipReader again(dir / "b.zip");
    // Four entries were unpacked but three come back: the empty folder "leer" is not written.
    ASSERT_EQ(again.entries().size(), 3u);
    EXPECT_EQ(again.entries()[0].name, "[Content_Types].xml");
    EXPECT_EQ(again.entries()[1].name, "word/_rels/document.xml.rels");
    EXPECT_EQ(again.read("word/document.xml"), "<d/>");

    // bytes in memory take the place of a file, or add one
    zip_folder(target, dir / "c.zip", lumenta::util::IfTaken::replace, std::nullopt,
               {{"word/document.xml", "<neu/>"}, {"word/extra.xml", "<x/>"}});
    const ZipReader third(dir / "c.zip");
    // One override replaces a file and the other adds one, so 3 + 1 = 4 entries.
    ASSERT_EQ(third.entries().size(), 4u);
    EXPECT_EQ(third.read("word/document.xml"), "<neu/>");
    EXPECT_EQ(third.read("word/extra.xml"), "<x/>");
    // The override went only into the archive; the file in the folder is unchanged.
    EXPECT_EQ(slurp(target / "word" / "document.xml"), "<d/>");
}

TEST(ZipReader, UnpackRefusesEscapingNamesAndSymlinks) {
    // The first case puts a valid entry ahead of the bad one, so checking names one at a time
    // while writing would leave output behind. In the symlink case the second entry would be
    // written through the link made by the first.
    const std::vector<std::pair<const char*, std::vector<RawEntry>>> cases = {
        {"parent", {stored("word/document.xml", "<d/>"), stored("../x", "boese")}},
        {"nested parent", {stored("word/../../x", "boese")}},
        {"absolute", {stored("/tmp/paraloom_boese", "boese")}},
        {"backslash", {stored("..\\x", "boese")}},
        {"drive", {stored("C:/x", "boese")}},
        {"symlink", {stored("link", "/etc", S_IFLNK | 0777), stored("link/passwd", "boese")}},
    };
    for (const auto& [label, entries] : cases) {
        SCOPED_TRACE(label);
        // Created anew for each case, so leftovers of one cannot affect the checks of the next.
        TempFolder dir;
        put(dir / "evil.zip", raw_zip(entries));
        const auto target = dir / "out";
        const std::string message =
            error_of([&] { ZipReader(dir / "evil.zip").unpack_to(target); });
        EXPECT_NE(message.find("unzulässigen Eintrag"), std::string::npos) << message;
        // This is where "../x" would land when resolved from the target folder.
        EXPECT_FALSE(std::filesystem::exists(dir / "x"));
        EXPECT_FALSE(std::filesystem::exists(target));  // refused before anything is written
        EXPECT_FALSE(std::filesystem::exists("/tmp/paraloom_boese"));
    }
}

TEST(ZipReader, ZipBombsFailOnTheLimits) {
    TempFolder dir;
    // 2 GiB declared honestly: refused on opening.
    put(dir / "bomb.zip", raw_zip({zero_bomb("word/document.xml", 2048)}));
    EXPECT_NE(error_of([&] { ZipReader zip(dir / "bomb.zip"); }).find("entpackt zu groß"),
              std::string::npos);

    // 1 GiB in one entry: over the entry limit when read.
    put(dir / "one.zip", raw_zip({zero_bomb("word/document.xml", 1024)}));
    {
        const ZipReader zip(dir / "one.zip");
        // Opening succeeds because 1 GiB is within the limit for the whole archive; the lower
        // limit for a single entry stops the read.
        EXPECT_NE(error_of([&] { zip.read("word/document.xml"); }).find("entpackt zu groß"),
                  std::string::npos);
    }

    // 1 GiB that declares 100 bytes: stopped by counting the inflated bytes.
    RawEntry liar = zero_bomb("word/document.xml", 1024);
    // A false size gets past every check of declared values, so reading and unpacking both have to
    // count what really comes out.
    liar.declared_size = 100;
    put(dir / "liar.zip", raw_zip({liar}));
    {
        const ZipReader zip(dir / "liar.zip");
        EXPECT_NE(error_of([&] { zip.read("word/document.xml"); }).find("beschädigt"),
                  std::string::npos);
        EXPECT_NE(error_of([&] { zip.unpack_to(dir / "out"); }).find("beschädigt"),
                  std::string::npos);
    }

    // Small limits: honest entries within them unpack; a lying one among them is caught.
    PackageLimits small;
    // 3 MiB for each entry and 5 MiB in total: two entries of 2 MiB make 4 and fit.
    small.max_entry_bytes = 3 << 20;
    small.max_total_bytes = 5 << 20;
    put(dir / "many.zip", raw_zip({zero_bomb("a", 2), zero_bomb("b", 2)}));
    RawEntry c = zero_bomb("c", 2);
    // With 1 byte declared, the declared total is 4 MiB + 1 and opening finds nothing wrong,
    // though 6 MiB would come out.
    c.declared_size = 1;
    put(dir / "three.zip", raw_zip({zero_bomb("a", 2), zero_bomb("b", 2), c}));
    EXPECT_NO_THROW(ZipReader(dir / "many.zip", small).unpack_to(dir / "many"));
    EXPECT_NE(error_of([&] {
                  ZipReader(dir / "three.zip", small).unpack_to(dir / "three");
              }).find("beschädigt"),
              std::string::npos);
}

TEST(ZipReader, TooManyEntries) {
    TempFolder dir;
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 30; ++i) {
        entries.push_back({"e" + std::to_string(i), "x"});
    }
    write_zip(dir / "many.zip", entries);
    PackageLimits limits;
    // The 30 entries are over this limit but within the default, so the same archive is refused
    // first and then opens without limits given.
    limits.max_entries = 20;
    EXPECT_NE(error_of([&] { ZipReader zip(dir / "many.zip", limits); }).find("zu viele Einträge"),
              std::string::npos);
    EXPECT_NO_THROW(ZipReader zip(dir / "many.zip"));
}

}  // namespace
}  // namespace lumenta::package
