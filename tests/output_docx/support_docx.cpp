/*
 * Reads written DOCX packages back for the tests and runs outside programs on them. Each package
 * read opens the archive afresh, so no state is shared between calls. Text extraction parses the
 * XML, finds elements by namespace and local name, and carries insertion and deletion flags down
 * the tree to decide which text to keep. The two side functions yield paragraph lists from a
 * comparison result in the same shape as the resolved document's. Failed reads and parses are
 * recorded as non-fatal test failures, so callers still check for null and return something empty.
 */
#include "support_docx.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <memory>
#include <random>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

namespace docx_test {

namespace {

constexpr const char* NS_W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

struct ZipClose {
    // Discarding closes the archive without writing anything back, which suits one opened
    // read-only.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipClose>;
using XmlDocPtr = std::unique_ptr<xmlDoc, DocFree>;

ZipPtr open_zip(const fs::path& path) {
    int error = 0;
    ZipPtr zip(zip_open(path.c_str(), ZIP_RDONLY, &error));
    EXPECT_TRUE(zip) << "cannot open " << path << " (libzip error " << error << ")";
    return zip;
}

XmlDocPtr parse(const std::string& xml) {
    XmlDocPtr doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET));
    EXPECT_TRUE(doc) << "XML does not parse";
    return doc;
}

// Compares the namespace URI rather than the prefix, so a document that binds another prefix to
// the same namespace is still understood.
bool is_w(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           xmlStrEqual(node->ns->href, BAD_CAST NS_W) && xmlStrEqual(node->name, BAD_CAST name);
}

const xmlNode* child(const xmlNode* node, const char* name) {
    // A null node gives null, so lookups can be nested: a paragraph without pPr simply has no rPr
    // and no mark revision.
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next) {
        if (is_w(c, name)) {
            return c;
        }
    }
    return nullptr;
}

std::string content(const xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

// Text of a paragraph's runs under accept (accept=true) or reject of all revisions.
void collect(const xmlNode* node, bool accept, bool in_ins, bool in_del, std::string& out) {
    for (const xmlNode* c = node->children; c; c = c->next) {
        // The paragraph's properties are skipped because they hold no run text; the revision of
        // the mark inside them is read by mark_survives.
        if (c->type != XML_ELEMENT_NODE || is_w(c, "pPr")) {
            continue;
        }
        // The flags only ever turn on while descending, so w:t nested in both an insertion and a
        // deletion is dropped on accept and on reject alike.
        const bool ins = in_ins || is_w(c, "ins") || is_w(c, "moveTo");
        const bool del = in_del || is_w(c, "del") || is_w(c, "moveFrom");
        if (is_w(c, "t")) {
            if (!(accept ? del : ins)) {
                out += content(c);
            }
        } else if (is_w(c, "delText")) {
            EXPECT_TRUE(del) << "w:delText outside a deletion";
            if (!accept) {
                out += content(c);
            }
        } else {
            collect(c, accept, ins, del, out);
        }
    }
}

// Whether the paragraph mark survives: a deleted mark goes on accept, an inserted one on
// reject.
bool mark_survives(const xmlNode* paragraph, bool accept) {
    const xmlNode* rpr = child(child(paragraph, "pPr"), "rPr");
    return accept ? child(rpr, "del") == nullptr : child(rpr, "ins") == nullptr;
}

// Text gathers in pending until a paragraph mark survives. With "A" whose mark is deleted,
// followed by "B", accept leaves "A" pending and then pushes "AB", while reject pushes "A" and "B"
// separately. A surviving mark pushes even empty text, so blank paragraphs keep their place in the
// list.
std::vector<std::string> resolve(const xmlNode* body, bool accept) {
    std::vector<std::string> paragraphs;
    std::string pending;
    bool open = false;
    for (const xmlNode* c = body->children; c; c = c->next) {
        if (is_w(c, "tbl")) {
            break;  // the appendix's brand header
        }
        if (!is_w(c, "p")) {
            continue;
        }
        // Tested before the text is collected, so the page-break paragraph itself adds nothing.
        if (child(child(c, "pPr"), "pageBreakBefore")) {
            break;
        }
        collect(c, accept, false, false, pending);
        open = true;
        if (mark_survives(c, accept)) {
            paragraphs.push_back(pending);
            pending.clear();
            open = false;
        }
    }
    // A last paragraph whose mark goes joins the appendix's empty page-break paragraph;
    // text of its own would run into the appendix.
    if (open && !pending.empty()) {
        paragraphs.push_back(pending);
    }
    return paragraphs;
}

// Descends through tables and other containers but stops at each w:p. A paragraph nested inside
// another, as in a text box, therefore adds its text to the outer one and gets no entry of its
// own.
void texts_of_paragraphs(const xmlNode* node, std::vector<std::string>& out) {
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (is_w(c, "p")) {
            std::string text;
            collect(c, true, false, false, text);
            out.push_back(text);
        } else if (c->type == XML_ELEMENT_NODE) {
            texts_of_paragraphs(c, out);
        }
    }
}

}  // namespace

TempDir::TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() /
            ("docxw_test_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Gives the owner back full rights on the folder first, since a test that made it read-only
    // would otherwise block the removal. The error_code overloads keep filesystem errors from
    // being thrown out of the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::vector<std::string> entry_names(const fs::path& path) {
    std::vector<std::string> names;
    const ZipPtr zip = open_zip(path);
    if (!zip) {
        return names;
    }
    const zip_int64_t n = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        names.emplace_back(zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), 0));
    }
    return names;
}

std::string read_entry(const fs::path& path, const std::string& name) {
    const ZipPtr zip = open_zip(path);
    if (!zip) {
        return {};
    }
    zip_stat_t st;
    if (zip_stat(zip.get(), name.c_str(), 0, &st) != 0) {
        ADD_FAILURE() << "no entry " << name << " in " << path;
        return {};
    }
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen(zip.get(), name.c_str(), 0));
    // The buffer takes its size from the entry's uncompressed size, and the read must then deliver
    // exactly that many bytes.
    std::string data(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t got = zip_fread(file.get(), data.data(), st.size);
    EXPECT_EQ(got, static_cast<zip_int64_t>(st.size));
    return data;
}

std::string strip_dates(std::string xml) {
    static const std::regex date(R"(w:date="[^"]*")");
    return std::regex_replace(xml, date, R"(w:date="D")");
}

Resolved resolve_revisions(const std::string& document_xml) {
    const XmlDocPtr doc = parse(document_xml);
    if (!doc) {
        return {};
    }
    const xmlNode* body = child(xmlDocGetRootElement(doc.get()), "body");
    EXPECT_NE(body, nullptr);
    if (body == nullptr) {
        return {};
    }
    return {resolve(body, true), resolve(body, false)};
}

std::vector<std::string> paragraph_texts(const std::string& xml) {
    std::vector<std::string> out;
    const XmlDocPtr doc = parse(xml);
    if (doc) {
        texts_of_paragraphs(xmlDocGetRootElement(doc.get()), out);
    }
    return out;
}

// A paragraph whose break was deleted is left out whole; old_side does the same for inserted
// breaks. For sample_result's six paragraphs each side keeps five.
std::vector<std::string> new_side(const lumenta::engine::CompareResult& result) {
    std::vector<std::string> out;
    for (const auto& p : result.paragraphs) {
        if (p.break_op != "delete") {
            out.push_back(p.plain_new());
        }
    }
    return out;
}

std::vector<std::string> old_side(const lumenta::engine::CompareResult& result) {
    std::vector<std::string> out;
    for (const auto& p : result.paragraphs) {
        if (p.break_op != "insert") {
            out.push_back(p.plain_old());
        }
    }
    return out;
}

std::optional<fs::path> shared_dir() {
    const fs::path dir = PARALOOM_SHARED_DIR;
    // The configured path counts as present only when it has a tools folder, which is where
    // validation_problems finds its script.
    if (fs::is_directory(dir / "tools")) {
        return dir;
    }
    return std::nullopt;
}

// The child writes to a log file rather than a pipe, so it cannot stall on a full pipe while the
// parent only polls. A failed exec shows up as status 127; -1 stands for a failed fork, a timeout
// or death by a signal. Output is appended to, except on timeout, when it is replaced.
int run_program(const std::vector<std::string>& argv, std::string& output, int timeout_seconds) {
    TempDir temp;
    const fs::path log = temp.path() / "output.txt";
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        // Makes the child leader of its own process group, so the kill of -pid on timeout also
        // reaches processes it started that stayed in the group.
        setpgid(0, 0);
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Leaves without running destructors; a normal exit path here could remove the temporary
        // folder the parent still needs.
        _exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            // Collects the killed child so that no zombie remains.
            waitpid(pid, &status, 0);
            output = "timed out";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (std::FILE* f = std::fopen(log.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            output.append(buffer, n);
        }
        std::fclose(f);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string validation_problems(const fs::path& docx) {
    const auto shared = shared_dir();
    if (!shared) {
        // Not empty on purpose of the contract: a missing validator must not read as a valid
        // package, so callers check shared_dir first if they want to skip.
        return "no validator";
    }
    std::string output;
    const int rc = run_program(
        {"/usr/bin/python3", (*shared / "tools" / "validate-docx").string(), docx.string()},
        output);
    if (rc == 0) {
        return {};
    }
    return "exit " + std::to_string(rc) + ":\n" + output;
}

}  // namespace docx_test
