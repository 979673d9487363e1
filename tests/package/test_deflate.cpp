// Deflate in pieces: one stream that inflates to the entry, whatever the parts and threads.

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "lumenta/package/deflate.h"

namespace {

using lumenta::package::detail::DEFLATE_PIECE;
using lumenta::package::detail::Deflated;
using lumenta::package::detail::PieceDeflater;

// Negative window bits select raw deflate, without zlib header or trailer, as ZIP entries hold it.
// The caller passes the expected size.
std::string inflate_raw(const std::string& stream, std::size_t size) {
    z_stream s{};
    EXPECT_EQ(inflateInit2(&s, -MAX_WBITS), Z_OK);
    // One spare byte gives inflate room even for an empty entry and lets a result that is too long
    // show up.
    std::string out(size + 1, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    s.avail_in = static_cast<uInt>(stream.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - s.avail_out);
    inflateEnd(&s);
    return out;
}

// Text that repeats across piece borders, so that the dictionaries matter.
std::string entry_bytes(std::size_t size) {
    // The fixed seed yields the same bytes on every run.
    std::mt19937 random(7);
    const std::vector<std::string> words = {"<w:p>", "Miete ",   "Vertrag ", "</w:p>",
                                            "§ 3 ",  "Kaution ", "\n"};
    std::string out;
    while (out.size() < size) {
        out += words[random() % words.size()];
    }
    // The last word may overshoot, so the text is cut to the exact size, even inside a character.
    out.resize(size);
    return out;
}

// The part must not be 0, or the loop would never advance. Empty input adds nothing, and finish
// alone must still give a valid stream.
Deflated deflate(const std::string& bytes, std::size_t part, unsigned threads) {
    PieceDeflater deflater(2, threads);
    for (std::size_t at = 0; at < bytes.size(); at += part) {
        deflater.add(std::string_view(bytes).substr(at, part));
    }
    return deflater.finish();
}

TEST(PieceDeflater, OneStreamWhateverThePartsAndThreads) {
    // The sizes sit on and just past a piece border, where an off-by-one would show.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, DEFLATE_PIECE, DEFLATE_PIECE + 1,
                                   37 * DEFLATE_PIECE + 5}) {
        SCOPED_TRACE(size);
        const std::string bytes = entry_bytes(size);
        // One part on one thread is the reference for the other runs.
        const Deflated whole = deflate(bytes, std::max<std::size_t>(size, 1), 1);
        EXPECT_EQ(inflate_raw(whole.stream, size), bytes);
        EXPECT_EQ(whole.size, size);
        EXPECT_EQ(whole.crc, crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                   static_cast<uInt>(bytes.size())));
        for (const auto& [part, threads] :
             {std::pair{std::size_t{1000}, 8u}, std::pair{DEFLATE_PIECE, 3u},
              std::pair{std::size_t{1} << 20, 15u}}) {
            const Deflated other = deflate(bytes, part, threads);
            // Compares compressed bytes, not just inflated text, so thread timing must not
            // influence the output.
            EXPECT_EQ(other.stream, whole.stream) << part << " " << threads;
            EXPECT_EQ(other.crc, whole.crc);
        }
    }
}

}  // namespace
