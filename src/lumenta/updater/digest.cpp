/*
 * Hashes a file and checks the result against an expected digest text. The check normalises the
 * expected text, hashes the file block by block, then compares the two texts without an early
 * exit. Failures while hashing surface as an empty string, which the check turns into a plain
 * false, so a caller sees no difference between an unreadable file and a wrong digest.
 */
#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>

#include "lumenta/updater/detail.h"

namespace lumenta::updater {

namespace {

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Only ASCII letters change, whatever the locale: " AB12\n" becomes "ab12". Text of blanks alone
// becomes empty, which verify_sha256 rejects.
std::string trimmed_lower(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r')) {
        text.remove_suffix(1);
    }
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace

bool hmac_compare(std::string_view a, std::string_view b) {
    // Every byte of both texts is visited whatever the outcome, so the time depends only on
    // the lengths, never on where the texts first differ.
    unsigned diff = a.size() == b.size() ? 0U : 1U;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0U;
        const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0U;
        // A position past the shorter text counts as 0. The 0x80 terms make a non-ASCII byte count
        // as a difference even when both texts hold the same one.
        diff |= (x ^ y) | (x & 0x80U) | (y & 0x80U);
    }
    return diff == 0;
}

namespace detail {

std::string sha256_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    const std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        return {};
    }
    std::vector<char> block(65536);
    // The last read usually comes up short and sets the fail state, yet gcount still tells how
    // many bytes arrived, so they are hashed before the loop tests the stream again. A file of
    // 70,000 bytes gives 65,536, then 4,464.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = in.gcount();
        if (got > 0 &&
            EVP_DigestUpdate(ctx.get(), block.data(), static_cast<std::size_t>(got)) != 1) {
            return {};
        }
    }
    // Reaching the end sets eofbit and failbit, so only badbit tells a real read error from a
    // normal finish.
    if (in.bad()) {
        return {};
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) {
        return {};
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(HEX[digest[i] >> 4]);
        out.push_back(HEX[digest[i] & 0x0F]);
    }
    return out;
}

bool verify_sha256(const std::filesystem::path& path, std::string_view expected) {
    const std::string want = trimmed_lower(expected);
    if (want.empty()) {
        return false;
    }
    const std::string have = sha256_file(path);
    if (have.empty()) {
        return false;
    }
    return hmac_compare(have, want);
}

}  // namespace detail

}  // namespace lumenta::updater
