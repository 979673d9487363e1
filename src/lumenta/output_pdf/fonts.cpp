/*
 * Finds font files and registers them with fontconfig, giving back the family name under which the
 * layout can ask for them. resolve_font looks in its cache first; on a miss it takes font_lock()
 * and tries the requested family, then a substitute, then the standard sans. The file index is
 * built once, and what has been registered is remembered in static variables, so each family is
 * set up once per process. The helpers that register expect the lock to be held already and do not
 * take it themselves.
 */
#include "lumenta/output_pdf/fonts.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>

#include <fontconfig/fontconfig.h>

#include "lumenta/output_pdf/font_map.h"
#include "lumenta/output_pdf/handles.h"
#include "lumenta/text/unicode.h"

namespace lumenta::output_pdf::detail {

namespace fs = std::filesystem;

namespace {

struct Substitute {
    std::string_view family;
    std::string_view substitute;
};

// The keys are written as normalise_font_name returns them, in lower case without spaces or
// hyphens, since they are compared with a normalised name. The substitutes are normalised before
// their lookup.
constexpr std::array<Substitute, 7> SUBSTITUTES = {{
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"timesnewroman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"couriernew", "Liberation Mono"},
    {"calibri", "Carlito"},
    {"cambria", "Caladea"},
}};

// Looks up base, base + "regular", base + "mt"; returns the key found.
std::optional<std::string> find_regular(const std::map<std::string, fs::path>& index,
                                        const std::string& base) {
    // The bare name comes first: for "arial" the keys tried are "arial", "arialregular" and
    // "arialmt".
    for (const char* suffix : {"", "regular", "mt"}) {
        const std::string key = base + suffix;
        if (index.count(key) != 0) {
            return key;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> find_variant(const std::map<std::string, fs::path>& index,
                                     const std::string& base,
                                     std::initializer_list<const char*> suffixes) {
    for (const char* suffix : suffixes) {
        const auto it = index.find(base + suffix);
        if (it != index.end()) {
            return it->second;
        }
    }
    return std::nullopt;
}

// The functions below up to standard_sans() require font_lock() held exclusively.

// Adds one face of `file` to the process's application fonts as `family` with the given
// weight and slant, whatever the file itself declares. False when the file does not load.
bool add_face(const fs::path& file, const std::string& family, int weight, int slant) {
    const auto* name = reinterpret_cast<const FcChar8*>(file.c_str());
    // One file can be passed several times, because register_family uses the regular file for
    // missing variants. The file is added once, while each call adds a pattern of its own.
    static std::set<fs::path> added;
    if (added.count(file) == 0) {
        if (FcConfigAppFontAddFile(nullptr, name) != FcTrue) {
            return false;
        }
        added.insert(file);
    }
    int count = 0;
    // Index 0 reads the first face of the file, so a collection contributes only that one.
    FcPatternPtr pattern(FcFreeTypeQuery(name, 0, nullptr, &count));
    if (!pattern) {
        return false;
    }
    FcFontSet* app_fonts = FcConfigGetFonts(nullptr, FcSetApplication);
    if (app_fonts == nullptr) {
        return false;
    }
    FcPattern* p = pattern.get();
    for (const char* object : {FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FULLNAME,
                               FC_FULLNAMELANG, FC_WEIGHT, FC_SLANT}) {
        // Adding a value to a pattern appends it to those already there. Without the deletion, the
        // names, weight and slant from the file would remain beside the new ones.
        FcPatternDel(p, object);
    }
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, weight);
    FcPatternAddInteger(p, FC_SLANT, slant);
    const bool bold = weight >= FC_WEIGHT_BOLD;
    const bool italic = slant != FC_SLANT_ROMAN;
    const char* style = bold ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");
    FcPatternAddString(p, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
    if (FcFontSetAdd(app_fonts, p) != FcTrue) {
        return false;
    }
    pattern.release();  // now owned by the font set
    return true;
}

// Registers the four faces of one family under a name of its own; empty on failure.
std::string register_family(const std::map<std::string, fs::path>& index, const std::string& base,
                            const fs::path& regular) {
    // A failure is stored too, as an empty name, so that a regular file that does not load is not
    // tried again.
    static std::map<std::string, std::string> done;  // base -> family
    if (const auto it = done.find(base); it != done.end()) {
        return it->second;
    }
    // The prefix keeps this name apart from the family name the files declare, so a request for it
    // leads to the faces registered here.
    const std::string family = "ParaLoom " + base;
    if (!add_face(regular, family, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN)) {
        done.emplace(base, std::string());
        return {};
    }
    // Stored before the other faces are added, because the regular face alone decides whether the
    // family is usable.
    done.emplace(base, family);
    struct Face {
        std::initializer_list<const char*> suffixes;
        int weight;
        int slant;
    };
    const std::array<Face, 3> faces = {{
        {{"bold", "bd"}, FC_WEIGHT_BOLD, FC_SLANT_ROMAN},
        {{"italic", "i", "oblique"}, FC_WEIGHT_REGULAR, FC_SLANT_ITALIC},
        {{"bolditalic", "bi"}, FC_WEIGHT_BOLD, FC_SLANT_ITALIC},
    }};
    for (const auto& face : faces) {
        const auto file = find_variant(index, base, face.suffixes);
        if (!file || !add_face(*file, family, face.weight, face.slant)) {
            // Stands in for a variant that is missing or does not load, under that variant's
            // weight and slant. With no bold file, a request for bold still finds a face in this
            // family, drawn with the regular outlines.
            add_face(regular, family, face.weight, face.slant);
        }
    }
    // Comes after the last face, so one notice to the font maps covers the whole family.
    font_config_changed();
    return family;
}

// The registered family for the files of `base`, or empty when it has no regular file.
std::string register_base(const std::string& base) {
    const auto& index = font_index();
    const auto regular = find_regular(index, base);
    return regular ? register_family(index, base, index.at(*regular)) : std::string();
}

// standard_sans() while the lock is held.
std::string sans_locked() {
    // Set once and never empty: if the Liberation files are missing or fail, the HELVETICA
    // constant takes their place. That makes it the end of every fallback.
    static std::optional<std::string> family;
    if (!family) {
        std::string registered = register_base("liberationsans");
        family = registered.empty() ? std::string(HELVETICA) : registered;
    }
    return *family;
}

std::string resolve_uncached(std::string_view family) {
    const auto& index = font_index();
    std::string base = normalise_font_name(family);
    // The requested family is looked up before the table, so an installed Arial wins over its
    // substitute.
    auto regular = find_regular(index, base);
    if (!regular) {
        for (const auto& sub : SUBSTITUTES) {
            if (sub.family == base) {
                // From here on base names the substitute, so its bold and italic files are looked
                // up as well, and requests for "arial" and "helvetica" share one registered
                // family.
                base = normalise_font_name(sub.substitute);
                regular = find_regular(index, base);
                break;
            }
        }
    }
    if (!regular) {
        // Not standard_sans(), which would lock font_lock() a second time on this thread.
        return sans_locked();
    }
    std::string registered = register_family(index, base, index.at(*regular));
    return registered.empty() ? sans_locked() : registered;
}

}  // namespace

// Returns the directories that exist, in order of preference: font_index keeps the first file it
// meets for a name, so an earlier directory wins.
std::vector<fs::path> font_dirs() {
    std::vector<fs::path> candidates;
#ifdef _WIN32
    const char* windir = std::getenv("WINDIR");
    candidates.emplace_back(fs::path(windir != nullptr ? windir : "C:\\Windows") / "Fonts");
    if (const char* local = std::getenv("LOCALAPPDATA")) {
        candidates.emplace_back(fs::path(local) / "Microsoft" / "Windows" / "Fonts");
    }
#endif
    candidates.emplace_back("/usr/share/fonts");
    candidates.emplace_back("/usr/local/share/fonts");
    // An empty HOME would give relative paths and make the search depend on the current directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        candidates.emplace_back(fs::path(home) / ".local" / "share" / "fonts");
        candidates.emplace_back(fs::path(home) / ".fonts");
    }
    candidates.emplace_back("/System/Library/Fonts");
    candidates.emplace_back("/Library/Fonts");
    std::vector<fs::path> dirs;
    for (auto& dir : candidates) {
        std::error_code ec;
        if (fs::is_directory(dir, ec)) {
            dirs.push_back(std::move(dir));
        }
    }
    return dirs;
}

// "Times New Roman" and "times-new-roman" both become "timesnewroman"; other characters, such as
// the underscore, stay. Going byte by byte is fine, as the two characters removed are ASCII and do
// not occur inside a multi-byte UTF-8 character.
std::string normalise_font_name(std::string_view name) {
    std::string lower = text::to_lower(name);
    std::string out;
    out.reserve(lower.size());
    for (char c : lower) {
        if (c != ' ' && c != '-') {
            out.push_back(c);
        }
    }
    return out;
}

// The first call walks the directories and later calls return the same map, so fonts installed
// afterwards are not found until the process restarts.
const std::map<std::string, fs::path>& font_index() {
    static const std::map<std::string, fs::path> index = [] {
        std::map<std::string, fs::path> found;
        for (const auto& dir : font_dirs()) {
            std::error_code ec;
            fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied,
                                                ec);
            // An error on opening or advancing ends the walk of this directory only; files already
            // found are kept and the next directory follows.
            for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                std::error_code type_ec;
                if (!it->is_regular_file(type_ec)) {
                    continue;
                }
                const fs::path& file = it->path();
                const std::string ext = text::to_lower(file.extension().string());
                if (ext != ".ttf" && ext != ".ttc" && ext != ".otf") {
                    continue;
                }
                // emplace keeps the entry already there. The stem "LiberationSans-Bold" becomes
                // "liberationsansbold", which is the base plus a suffix that find_variant tries.
                found.emplace(normalise_font_name(file.stem().string()), file);
            }
        }
        return found;
    }();
    return index;
}

// Takes font_lock() on the first call only. That call must not come from a thread already holding
// the lock, since the mutex is not recursive.
std::string standard_sans() {
    static const std::string family = [] {
        std::unique_lock guard(font_lock());
        return sans_locked();
    }();
    return family;
}

// A name not yet in the cache needs font_lock(), so the caller must not hold it.
std::string resolve_font(std::string_view family) {
    if (family.empty()) {
        return standard_sans();
    }
    // The results have a lock of their own: a lookup must not wait for a writer that holds
    // font_lock(), only a registration does.
    static std::mutex cache_lock;
    static std::unordered_map<std::string, std::string> cache;
    const std::string key(family);
    {
        std::lock_guard guard(cache_lock);
        if (const auto it = cache.find(key); it != cache.end()) {
            return it->second;
        }
    }
    // The cache lock has been released by now, so waiting here does not block other lookups. Two
    // threads may both miss the same name; the second then finds the family already registered,
    // and emplace leaves the first entry in place.
    std::unique_lock registering(font_lock());
    std::string resolved = resolve_uncached(family);
    std::lock_guard guard(cache_lock);
    cache.emplace(key, resolved);
    return resolved;
}

}  // namespace lumenta::output_pdf::detail
