#pragma once

// Deflate in pieces that several threads compress at once.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumenta::package::detail {

// Bytes of an entry per piece.
inline constexpr std::size_t DEFLATE_PIECE = 256 * 1024;

// A raw Deflate stream, the CRC-32 and the size of the bytes it holds.
struct Deflated {
    std::string stream;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// Compresses an entry given in any number of parts. The entry is cut into pieces of
// DEFLATE_PIECE bytes; each is compressed on its own, with the 32 KiB before it as its
// dictionary, and ends with a sync flush (the last one with the end of the stream), so that
// the pieces' outputs joined in order are one Deflate stream. Pieces are compressed in
// batches on up to `threads` threads. The stream depends only on the entry's bytes and
// `level`, not on how they were handed in or on the number of threads.
class PieceDeflater {
  public:
    PieceDeflater(int level, unsigned threads);

    // The next bytes of the entry.
    void add(std::string_view bytes);
    // Ends the entry and returns its stream. Throws PackageError when zlib fails.
    Deflated finish();

  private:
    // Compresses the first `count` pieces of pending_, the last of them ending the stream
    // when `last`.
    void compress(std::size_t count, bool last);

    int level_;
    unsigned threads_;
    std::string pending_;     // bytes not yet compressed
    std::string dictionary_;  // up to 32 KiB before pending_
    Deflated out_;
};

}  // namespace lumenta::package::detail
