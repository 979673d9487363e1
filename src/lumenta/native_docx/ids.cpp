// Revision ids and the joining of part results.

#include <fstream>
#include <iterator>

#include "lumenta/native_docx/detail.h"

namespace lumenta::native_docx::detail {

// Supplies the number above which a build's revision ids start, and joins the results of secondary
// parts onto the body's result. The scan works on the raw bytes of the .xml files below word/,
// without parsing them. An error while walking the folder ends the scan quietly with the largest
// id found so far.
long long largest_id(const std::filesystem::path& package_dir) {
    long long largest = 0;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(package_dir / "word", ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".xml") {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Every w:id of the part: revisions, bookmarks, comments, notes, ranges.
        static constexpr std::string_view KEY = ":id=\"";
        // The prefix is not checked, so r:id="rId7" matches too; it has no digit after the quote
        // and is passed over.
        for (std::size_t at = xml.find(KEY); at != std::string::npos; at = xml.find(KEY, at + 1)) {
            long long value = 0;
            std::size_t k = at + KEY.size();
            int digits = 0;
            // Fifteen digits fit a long long; a longer number stops the loop before its closing
            // quote and is not counted.
            while (k < xml.size() && xml[k] >= '0' && xml[k] <= '9' && digits < 15) {
                value = value * 10 + (xml[k++] - '0');
                ++digits;
            }
            if (digits > 0 && k < xml.size() && xml[k] == '"') {
                largest = std::max(largest, value);
            }
        }
    }
    return largest;
}

std::size_t append_result(engine::CompareResult& into, const engine::CompareResult& part) {
    const std::size_t offset = into.paragraphs.size();
    into.paragraphs.insert(into.paragraphs.end(), part.paragraphs.begin(), part.paragraphs.end());
    for (engine::ChangeRecord change : part.changes) {
        change.number = static_cast<int>(into.changes.size()) + 1;
        // With 12 paragraphs already in `into`, index 3 becomes 15.
        change.paragraph_index += static_cast<int>(offset);
        if (change.move_from_par > 0) {
            change.move_from_par += static_cast<int>(offset);
        }
        into.changes.push_back(std::move(change));
    }
    into.words_inserted += part.words_inserted;
    into.words_deleted += part.words_deleted;
    into.words_moved += part.words_moved;
    into.words_total_old += part.words_total_old;
    into.words_total_new += part.words_total_new;
    return offset;
}

}  // namespace lumenta::native_docx::detail
