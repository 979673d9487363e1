#pragma once

// The document pairs of the shared corpus whose new side is a DOCX, as pairs.tsv lists them
// (id, kind, original, modified, ...; paths relative to the corpus folder).

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corpus_test {

struct Pair {
    std::string id;
    std::filesystem::path old_path;
    std::filesystem::path new_path;
};

// Empty when the list cannot be read.
inline std::vector<Pair> docx_pairs(const std::filesystem::path& corpus) {
    std::ifstream in(corpus / "pairs" / "pairs.tsv");
    std::vector<Pair> pairs;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::istringstream fields(line);
        for (std::string col; std::getline(fields, col, '\t');) {
            cols.push_back(col);
        }
        if (cols.size() >= 4 && cols[3].ends_with(".docx")) {
            pairs.push_back({cols[0], corpus / cols[2], corpus / cols[3]});
        }
    }
    return pairs;
}

}  // namespace corpus_test
