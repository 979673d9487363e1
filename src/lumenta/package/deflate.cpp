/*
 * Compresses bytes that arrive in parts into a single raw Deflate stream, splitting them into
 * pieces that several threads work on at once. add() buffers input and hands full batches to
 * compress(), and finish() sends the rest with the end of the stream. Each piece is primed with
 * the uncompressed bytes before it, so no thread waits for another's output. The results are then
 * joined in input order, along with their CRC-32 and total size.
 */
#include "lumenta/package/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "lumenta/package/package_error.h"
#include "lumenta/util/parallel_for.h"

namespace lumenta::package::detail {

namespace {

// The farthest back a Deflate match can reach, so a longer dictionary would gain nothing.
constexpr std::size_t WINDOW = 32 * 1024;
// Pieces compressed per thread in one batch, at least: a batch starts its threads anew.
constexpr std::size_t PIECES_PER_THREAD = 4;

[[noreturn]] void zlib_failed() {
    throw PackageError("Komprimieren fehlgeschlagen (zlib)");
}

// One raw Deflate stream per thread, reset for each piece (its buffers are kept).
class PieceStream {
  public:
    explicit PieceStream(int level) {
        // Negative window bits select raw Deflate: a zlib header or trailer around each piece
        // would break the joined stream.
        if (deflateInit2(&s_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            zlib_failed();
        }
    }
    ~PieceStream() { deflateEnd(&s_); }
    // The z_stream owns zlib's buffers; a copy would free them a second time.
    PieceStream(const PieceStream&) = delete;
    PieceStream& operator=(const PieceStream&) = delete;

    // The piece as raw Deflate, `dictionary` the bytes before it.
    std::string deflate_piece(std::string_view piece, std::string_view dictionary, bool last) {
        // The reset also forgets the previous dictionary, so it has to come before the new one is
        // set.
        if (deflateReset(&s_) != Z_OK ||
            (!dictionary.empty() &&
             deflateSetDictionary(&s_, reinterpret_cast<const Bytef*>(dictionary.data()),
                                  static_cast<uInt>(dictionary.size())) != Z_OK)) {
            zlib_failed();
        }
        std::string out(deflateBound(&s_, piece.size()) + 16, '\0');
        s_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        s_.avail_in = static_cast<uInt>(piece.size());
        std::size_t written = 0;
        for (;;) {
            s_.next_out = reinterpret_cast<Bytef*>(out.data() + written);
            s_.avail_out = static_cast<uInt>(out.size() - written);
            // Z_SYNC_FLUSH ends the piece on a byte boundary without marking a final block, so the
            // next piece can simply be appended; only Z_FINISH closes the stream.
            const int rc = deflate(&s_, last ? Z_FINISH : Z_SYNC_FLUSH);
            written = out.size() - s_.avail_out;
            if (rc == Z_STREAM_ERROR) {
                zlib_failed();
            }
            // A full output buffer may mean zlib still holds data, so the loop ends only with room
            // left over.
            if (s_.avail_out != 0 && (last ? rc == Z_STREAM_END : s_.avail_in == 0)) {
                break;
            }
            out.resize(out.size() * 2);
        }
        out.resize(written);
        return out;
    }

  private:
    z_stream s_{};
};

}  // namespace

PieceDeflater::PieceDeflater(int level, unsigned threads)
    : level_(level), threads_(std::max(1u, threads)) {}

void PieceDeflater::add(std::string_view bytes) {
    pending_.append(bytes);
    // Pieces that more bytes follow are final; a batch waits for enough of them.
    const std::size_t ready = pending_.empty() ? 0 : (pending_.size() - 1) / DEFLATE_PIECE;
    // With 2 threads a batch needs 8 ready pieces: exactly 8 buffered pieces count as 7 and wait,
    // one byte more releases them.
    if (ready >= threads_ * PIECES_PER_THREAD) {
        compress(ready, false);
    }
}

Deflated PieceDeflater::finish() {
    // Rounds up to include a partial piece; empty input still yields one piece, which carries the
    // final block.
    compress(std::max<std::size_t>(1, (pending_.size() + DEFLATE_PIECE - 1) / DEFLATE_PIECE), true);
    return std::move(out_);
}

void PieceDeflater::compress(std::size_t count, bool last) {
    // The views point into pending_, which must stay unchanged until the threads are done.
    const std::string_view all(pending_);
    std::vector<std::string> streams(count);
    std::vector<uLong> crcs(count);
    std::vector<std::size_t> sizes(count);
    util::parallel_for(
        count, threads_, [this] { return PieceStream(level_); },
        [&](PieceStream& stream, std::size_t k) {
            const std::size_t from = k * DEFLATE_PIECE;
            const std::string_view piece = all.substr(from, DEFLATE_PIECE);
            const std::string_view dictionary =
                k == 0 ? std::string_view(dictionary_)
                       : all.substr(from - std::min(from, WINDOW), std::min(from, WINDOW));
            streams[k] = stream.deflate_piece(piece, dictionary, last && k + 1 == count);
            crcs[k] = crc32(0, reinterpret_cast<const Bytef*>(piece.data()),
                            static_cast<uInt>(piece.size()));
            sizes[k] = piece.size();
        });
    // Order matters here: crc32_combine appends the second checksum's bytes, whose length it
    // needs, to the first.
    for (std::size_t k = 0; k < count; ++k) {
        out_.stream += streams[k];
        out_.crc = static_cast<std::uint32_t>(
            crc32_combine(out_.crc, crcs[k], static_cast<z_off_t>(sizes[k])));
        out_.size += sizes[k];
    }
    // A batch before the last uses several whole pieces, more than the window; after the last,
    // no dictionary is needed.
    const std::size_t used = std::min(pending_.size(), count * DEFLATE_PIECE);
    const std::size_t keep = std::min(used, WINDOW);
    // Saved before the erase, as the first piece of the next batch refers back to these bytes.
    dictionary_ = pending_.substr(used - keep, keep);
    pending_.erase(0, used);
}

}  // namespace lumenta::package::detail
