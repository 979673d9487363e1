/*
 * Records what identifies an input: shown name, SHA-256 digest, byte count and format. The file is
 * streamed through OpenSSL in fixed chunks, so memory use does not grow with its size. Failure to
 * hash throws, whereas a size that cannot be determined is recorded as 0.
 */
#include "lumenta/verify/evidence.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace lumenta::verify {

namespace {

struct DigestFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

constexpr std::size_t CHUNK = 1 << 16;  // bytes read at a time

[[noreturn]] void unreadable(const std::filesystem::path& file) {
    throw std::runtime_error("Datei kann nicht gelesen werden: " + file.string());
}

}  // namespace

std::string sha256_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        unreadable(file);
    }
    std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 nicht verfuegbar");
    }
    std::array<char, CHUNK> buffer{};
    // A short last read sets the fail bit, yet gcount still reports its bytes, so they are hashed
    // before the loop ends: 70000 bytes arrive as 65536 and 4464.
    while (in) {
        in.read(buffer.data(), buffer.size());
        const std::streamsize n = in.gcount();
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) != 1) {
            unreadable(file);
        }
    }
    // End of file and a read error both end the loop; without this test a truncated read would
    // yield a digest.
    if (in.bad()) {
        unreadable(file);
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) {
        unreadable(file);
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, keeping leading zeros: 0x0A becomes "0a", and 32 bytes give 64 digits.
        hex += HEX[digest[i] >> 4];
        hex += HEX[digest[i] & 0x0F];
    }
    return hex;
}

appendix::InputEvidence input_evidence(const std::filesystem::path& file,
                                       const std::filesystem::path& shown,
                                       std::string_view format) {
    appendix::InputEvidence e;
    // Only the name comes from `shown`; digest and size describe `file`.
    e.name = shown.filename().string();
    e.sha256 = sha256_file(file);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    e.bytes = ec ? 0 : static_cast<std::uint64_t>(size);
    e.format = std::string(format);
    return e;
}

}  // namespace lumenta::verify
