// Every translation key that the program's sources look up exists in the table, in every
// language. The keys are collected from the source tree at test time, so a key added to the
// code but not to the table fails here rather than showing up as a raw key in a result.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "lumenta/i18n/i18n.h"
#include "lumenta/i18n/table.h"

namespace fs = std::filesystem;

namespace {

struct Lookups {
    std::set<std::string> keys;      // literal keys
    std::set<std::string> prefixes;  // literals completed at run time ("kind_" + kind)
};

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> source_files() {
    std::vector<fs::path> files;
    const fs::path src = fs::path(PARALOOM_SOURCE_DIR) / "src";
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        const auto ext = e.path().extension();
        const bool table = e.path().parent_path().filename() == "i18n";
        if (e.is_regular_file() && !table && (ext == ".cpp" || ext == ".h")) {
            files.push_back(e.path());
        }
    }
    return files;
}

// The text of the first argument of the call whose "(" is at `open`: up to the first comma or
// closing parenthesis outside brackets and string literals.
std::string first_argument(const std::string& text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                i += text[i] == '\\' ? 1 : 0;
            }
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if ((c == ',' || c == ')') && depth == 0) {
            return text.substr(open + 1, i - open - 1);
        }
    }
    return {};
}

// The names through which the sources look keys up: tr itself and every function whose first
// parameter is called `key` (the writers' small wrappers around tr).
std::set<std::string> lookup_functions(const std::vector<std::string>& texts) {
    std::set<std::string> names = {"tr"};
    const std::regex wrapper(R"((\w+)\s*\(\s*(?:const\s+)?std::string(?:_view)?\s*&?\s*key\b)");
    for (const auto& text : texts) {
        for (std::sregex_iterator it(text.begin(), text.end(), wrapper), end; it != end; ++it) {
            names.insert((*it)[1]);
        }
    }
    return names;
}

Lookups collect() {
    std::vector<std::string> texts;
    for (const auto& file : source_files()) {
        texts.push_back(read(file));
    }
    std::string alternatives;
    for (const auto& name : lookup_functions(texts)) {
        alternatives += (alternatives.empty() ? "" : "|") + name;
    }
    // A call of one of them, not a member call (Qt's QObject::tr takes texts, not keys).
    const std::regex call("(^|[^\\w.>:]|i18n::)(" + alternatives + ")\\s*\\(");
    const std::regex key_literal(R"re("([a-z][a-z0-9_]*)"(\s*\+)?)re");
    Lookups found;
    for (const auto& text : texts) {
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
            const std::size_t open = static_cast<std::size_t>(it->position(0) + it->length(0) - 1);
            const std::string argument = first_argument(text, open);
            for (std::sregex_iterator k(argument.begin(), argument.end(), key_literal), kend;
                 k != kend; ++k) {
                ((*k)[2].matched ? found.prefixes : found.keys).insert((*k)[1]);
            }
        }
    }
    return found;
}

TEST(KeysUsed, EveryKeyLookedUpInTheSourcesExistsInEveryLanguage) {
    const Lookups used = collect();
    // The scan itself works: keys looked up directly, in a ternary and through the wrappers.
    for (const char* known : {"legend_title", "opt_on", "opt_off", "pbreak_ins_marker", "page",
                              "doc_old", "doc_version"}) {
        EXPECT_TRUE(used.keys.count(known)) << "scan missed " << known;
    }
    for (const auto& key : used.keys) {
        const auto* texts = lumenta::i18n::detail::find(key);
        if (texts == nullptr) {
            ADD_FAILURE() << "key looked up but not in the table: " << key;
            continue;
        }
        for (const auto& [code, name] : lumenta::i18n::LANGUAGES) {
            EXPECT_FALSE(lumenta::i18n::detail::text_for(*texts, code).empty())
                << key << " has no " << name << " text";
        }
    }
    // A key completed at run time: the kinds of the schedule of differences.
    EXPECT_EQ(used.prefixes, (std::set<std::string>{"kind_"}));
    for (const char* kind : {"ins", "del", "repl", "move", "pbreak_ins", "pbreak_del"}) {
        EXPECT_NE(lumenta::i18n::detail::find(std::string("kind_") + kind), nullptr) << kind;
    }
}

}  // namespace
