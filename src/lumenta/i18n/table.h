#pragma once

#include <span>
#include <string_view>

namespace lumenta::i18n::detail {

// The texts of one key, one per language of LANGUAGES.
struct Texts {
    std::string_view de, en, fr, it, es, pt, nl, pl, tr;
};

struct Entry {
    std::string_view key;
    Texts texts;
};

// The text for a language code, or an empty view when the code is not one of LANGUAGES.
std::string_view text_for(const Texts& texts, std::string_view lang);

// The entries of the table, grouped by the part of the program that reads them. Each group is
// a constant array with static storage; together they hold every key exactly once.
std::span<const Entry> window_entries();
std::span<const Entry> run_entries();
std::span<const Entry> update_entries();
std::span<const Entry> document_entries();
std::span<const Entry> proof_entries();

// The texts of `key`, or nullptr when the table lacks it. The index behind it is built on first
// use (thread-safe) and never changes afterwards.
const Texts* find(std::string_view key);

// Number of keys in the table.
std::size_t size();

}  // namespace lumenta::i18n::detail
