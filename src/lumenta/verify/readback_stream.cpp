// The read-back's stream road: the main part inflated into xmlTextReader, every body block
// expanded once and copied into a small tree per view, edited there, and read by the DOCX
// reader in batches.

#include <libxml/xmlreader.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "lumenta/extract/docx_detail.h"
#include "lumenta/extract/docx_model.h"
#include "lumenta/package/limits.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/xml.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/verify/readback_view.h"

namespace lumenta::verify::detail {

namespace {

namespace fs = std::filesystem;
using package::W_NS;

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct TextReaderFree {
    void operator()(xmlTextReader* r) const { xmlFreeTextReader(r); }
};

// The inflated bytes of the main part as a pass reads them.
class PartInput {
  public:
    virtual ~PartInput() = default;
    // Up to `len` bytes into `buffer`; 0 at the end, -1 on failure.
    virtual int read(char* buffer, int len) = 0;
    // Reading stopped short: the bytes given are not the whole part.
    virtual bool failed() const = 0;

    // xmlInputReadCallback and xmlInputCloseCallback over a PartInput.
    static int read_callback(void* input, char* buffer, int len) {
        return static_cast<PartInput*>(input)->read(buffer, len);
    }
    static int close_callback(void*) { return 0; }
};

// Where the main part is in the package: its entry and declared size. Throws StreamRefused
// when the package's main part is another, or too large.
struct PartEntry {
    std::size_t index = 0;
    std::uint64_t size = 0;
};

PartEntry main_part_entry(const fs::path& file) {
    const package::ZipReader zip(file);
    if (extract::docx::main_part_name(zip) != MAIN_PART) {
        throw StreamRefused{};
    }
    const auto index = zip.find(MAIN_PART);
    if (!index || zip.entries()[*index].size > package::PackageLimits{}.max_entry_bytes) {
        throw StreamRefused{};
    }
    return {*index, zip.entries()[*index].size};
}

// The inflated bytes of one package entry. Reading stops with an error where ZipReader::read
// would throw: more bytes than declared or than allowed.
class EntryStream final : public PartInput {
  public:
    EntryStream(const fs::path& path, PartEntry entry) : declared_(entry.size) {
        int error = 0;
        archive_.reset(zip_open(path.c_str(), ZIP_RDONLY, &error));
        if (!archive_) {
            throw StreamRefused{};
        }
        file_.reset(zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(entry.index), 0));
        if (!file_) {
            throw StreamRefused{};
        }
    }

    int read(char* buffer, int len) override {
        const zip_int64_t n =
            zip_fread(file_.get(), buffer, static_cast<zip_uint64_t>(std::max(len, 0)));
        if (n < 0) {
            failed_ = true;
            return -1;
        }
        inflated_ += static_cast<std::uint64_t>(n);
        if (inflated_ > declared_) {
            failed_ = true;
            return -1;
        }
        return static_cast<int>(n);
    }

    bool failed() const override { return failed_; }

  private:
    std::unique_ptr<zip_t, ZipDiscard> archive_;
    std::unique_ptr<zip_file_t, ZipFileClose> file_;
    std::uint64_t declared_;
    std::uint64_t inflated_ = 0;
    bool failed_ = false;
};

// The main part inflated once for two passes: a thread of its own inflates it into pieces
// that both read in order, at most WINDOW_PIECES ahead of the slower one; a piece is freed
// once both have read it (speed: each pass is spared inflating the whole part; memory: at
// most WINDOW_PIECES * PIECE_BYTES held).
class SharedInflate {
  public:
    static constexpr std::size_t READERS = 2;
    static constexpr std::size_t PIECE_BYTES = 64 * 1024;
    static constexpr std::size_t WINDOW_PIECES = 16;

    // One pass's reading; the pass reads no more once it goes.
    class Reader final : public PartInput {
      public:
        Reader(SharedInflate& shared, std::size_t reader) : shared_(shared), reader_(reader) {}
        ~Reader() override { shared_.leave(reader_); }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        int read(char* buffer, int len) override { return shared_.read(reader_, buffer, len); }
        bool failed() const override { return shared_.failed(); }

      private:
        SharedInflate& shared_;
        std::size_t reader_;
    };

    // Throws StreamRefused as EntryStream does, std::system_error when no thread can start.
    SharedInflate(const fs::path& path, PartEntry entry) : entry_(path, entry) {
        thread_ = std::thread([this] { run(); });
    }
    ~SharedInflate() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    SharedInflate(const SharedInflate&) = delete;
    SharedInflate& operator=(const SharedInflate&) = delete;

  private:
    struct Position {
        std::size_t piece = 0;   // index of the piece, counted from the part's start
        std::size_t offset = 0;  // bytes of it already read
        bool left = false;
    };

    int read(std::size_t r, char* buffer, int len) {
        std::unique_lock lock(mutex_);
        Position& at = positions_[r];
        changed_.wait(lock,
                      [&] { return failed_ || ended_ || at.piece < first_ + pieces_.size(); });
        if (failed_) {
            return -1;
        }
        if (at.piece >= first_ + pieces_.size()) {
            return 0;  // ended, and every piece read
        }
        const std::string& piece = pieces_[at.piece - first_];
        const std::size_t n = std::min(piece.size() - at.offset, static_cast<std::size_t>(len));
        std::memcpy(buffer, piece.data() + at.offset, n);
        at.offset += n;
        if (at.offset == piece.size()) {
            ++at.piece;
            at.offset = 0;
            if (drop_read()) {
                lock.unlock();
                changed_.notify_all();
            }
        }
        return static_cast<int>(n);
    }

    bool failed() const {
        const std::lock_guard lock(mutex_);
        return failed_;
    }

    void leave(std::size_t r) {
        {
            const std::lock_guard lock(mutex_);
            positions_[r].left = true;
            drop_read();
        }
        changed_.notify_all();
    }

    // Frees the pieces that every reader still reading has passed; true when any went.
    bool drop_read() {
        std::size_t slowest = first_ + pieces_.size();
        for (const Position& p : positions_) {
            if (!p.left) {
                slowest = std::min(slowest, p.piece);
            }
        }
        const bool any = slowest > first_;
        for (; first_ < slowest; ++first_) {
            pieces_.pop_front();
        }
        return any;
    }

    bool all_left() const {
        return std::all_of(positions_.begin(), positions_.end(),
                           [](const Position& p) { return p.left; });
    }

    void run() {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(
                    lock, [this] { return stop_ || all_left() || pieces_.size() < WINDOW_PIECES; });
                if (stop_ || all_left()) {
                    return;
                }
            }
            std::string piece(PIECE_BYTES, '\0');
            std::size_t filled = 0;
            int n = 0;
            while (filled < piece.size() &&
                   (n = entry_.read(piece.data() + filled,
                                    static_cast<int>(piece.size() - filled))) > 0) {
                filled += static_cast<std::size_t>(n);
            }
            piece.resize(filled);
            {
                const std::lock_guard lock(mutex_);
                if (n < 0) {
                    failed_ = true;
                } else {
                    if (!piece.empty()) {
                        pieces_.push_back(std::move(piece));
                    }
                    ended_ = n == 0;
                }
            }
            changed_.notify_all();
            if (n <= 0) {
                return;
            }
        }
    }

    EntryStream entry_;  // read by the inflating thread only
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> pieces_;  // inflated, not yet read by every reader
    std::size_t first_ = 0;           // index of pieces_.front()
    std::array<Position, READERS> positions_{};
    bool ended_ = false;
    bool failed_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: started once the rest is made
};

// A small document shaped like the main part: copies of its root and body elements (names,
// attributes, namespace declarations) with copies of some of the blocks below. `ns` maps the
// source part's namespace declarations in scope to this document's.
struct Scratch {
    package::XmlDocument doc;
    xmlNode* root = nullptr;
    xmlNode* body = nullptr;
    std::vector<std::pair<const xmlNs*, xmlNs*>> ns;
    std::size_t body_scope = 0;  // size of `ns` before the body's own declarations

    // The document's names are kept in a dictionary of its own (speed: one copy of each
    // element and attribute name instead of one per node).
    Scratch() : doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"))) {
        if (!doc) {
            throw std::bad_alloc();
        }
        doc->dict = xmlDictCreate();
        if (doc->dict == nullptr) {
            throw std::bad_alloc();
        }
    }

    xmlNs* mapped(const xmlNs* source, xmlNode* at) const {
        if (source == nullptr) {
            return nullptr;
        }
        for (auto it = ns.rbegin(); it != ns.rend(); ++it) {
            if (it->first == source) {
                return it->second;
            }
        }
        if (source->href != nullptr &&
            std::strcmp(reinterpret_cast<const char*>(source->href),
                        reinterpret_cast<const char*>(XML_XML_NAMESPACE)) == 0) {
            return xmlSearchNs(doc.get(), at, reinterpret_cast<const xmlChar*>("xml"));
        }
        throw StreamRefused{};
    }

    // A copy of `src` without its children (with them when `deep`), not yet in the tree. The
    // namespace declarations of an element copied without children stay mapped (its
    // children follow later); those inside a deep copy are unmapped again. `depth` is the
    // element depth of `src` in its part (root: 1).
    xmlNode* copy(const xmlNode* src, bool deep, unsigned depth) {
        switch (src->type) {
            case XML_ELEMENT_NODE:
                return copy_element(src, deep, depth);
            case XML_TEXT_NODE:
                return xmlNewDocText(doc.get(), src->content);
            case XML_CDATA_SECTION_NODE:
                return xmlNewCDataBlock(
                    doc.get(), src->content,
                    src->content != nullptr
                        ? static_cast<int>(std::strlen(reinterpret_cast<const char*>(src->content)))
                        : 0);
            case XML_COMMENT_NODE:
                return xmlNewDocComment(doc.get(), src->content);
            case XML_PI_NODE:
                return xmlNewDocPI(doc.get(), src->name, src->content);
            default:
                throw StreamRefused{};
        }
    }

  private:
    // The value of `a` (its text children joined), valid until the next call.
    const xmlChar* attribute_value(const xmlAttr* a) {
        const xmlNode* t = a->children;
        if (t != nullptr && t->next == nullptr && t->type == XML_TEXT_NODE &&
            t->content != nullptr) {
            return t->content;  // the usual case: one text child (speedup; same value)
        }
        value_.clear();
        for (; t != nullptr; t = t->next) {
            if (t->type != XML_TEXT_NODE) {
                throw StreamRefused{};
            }
            if (t->content != nullptr) {
                value_ += reinterpret_cast<const char*>(t->content);
            }
        }
        return reinterpret_cast<const xmlChar*>(value_.c_str());
    }

    xmlNode* copy_element(const xmlNode* src, bool deep, unsigned depth) {
        if (depth > package::XmlLimits{}.max_depth) {
            throw StreamRefused{};
        }
        package::XmlNodeList owned(xmlNewDocNode(doc.get(), nullptr, src->name, nullptr));
        xmlNode* node = owned.get();
        const std::size_t scope = ns.size();
        for (const xmlNs* d = src->nsDef; d != nullptr; d = d->next) {
            xmlNs* copy = xmlNewNs(node, d->href, d->prefix);
            if (copy == nullptr) {
                throw StreamRefused{};
            }
            ns.emplace_back(d, copy);
        }
        xmlSetNs(node, mapped(src->ns, node));
        for (const xmlAttr* a = src->properties; a != nullptr; a = a->next) {
            if (xmlNewNsProp(node, mapped(a->ns, node), a->name, attribute_value(a)) == nullptr) {
                throw StreamRefused{};
            }
        }
        if (deep) {
            for (const xmlNode* c = src->children; c != nullptr; c = c->next) {
                xmlAddChild(node, copy(c, true, depth + 1));
            }
            ns.resize(scope);
        }
        return owned.release();
    }

    std::string value_;  // attribute_value's joined text
};

// The last stage of a view: its paragraphs in order, those whose reading a revision mark still
// decides held until it is decided, empty ones at both ends dropped (as the reader drops them
// from a document), every other one handed to the sink as soon as it is known.
class ViewOutput {
  public:
    explicit ViewOutput(const ParagraphSink& sink) : sink_(sink) {}

    // The next paragraph: `read` as read through revisions, `plain` its plain reading when
    // that differs and it is still open which reading applies.
    void add(std::string read, std::optional<std::string> plain) {
        if (open_.empty() && !plain) {
            give(std::move(read));
            return;
        }
        open_.emplace_back(std::move(read), std::move(plain));
    }

    // Decides the held paragraphs: with `revisions` each takes its reading through revisions,
    // else its plain one.
    void settle(bool revisions) {
        for (auto& [read, plain] : open_) {
            give(revisions || !plain ? std::move(read) : std::move(*plain));
        }
        open_.clear();
    }

  private:
    // Empty paragraphs wait for the next non-empty one, so that none at the end is given.
    void give(std::string paragraph) {
        if (paragraph.empty()) {
            empties_ += started_ ? 1 : 0;
            return;
        }
        for (; empties_ > 0; --empties_) {
            sink_.take({});
        }
        started_ = true;
        sink_.take(std::move(paragraph));
    }

    const ParagraphSink& sink_;
    std::deque<std::pair<std::string, std::optional<std::string>>> open_;
    bool started_ = false;
    std::size_t empties_ = 0;
};

// A view's finished blocks, ready to be read: a scratch document of their own whose body
// holds them in order.
struct Batch {
    std::unique_ptr<Scratch> scratch;
    // With `last`: the body's element after the appendix that counts (section properties),
    // in scratch's document, outside its tree.
    package::XmlNodeList tail;
    bool marks_noted = false;  // a revision mark was found outside the blocks by then
    bool last = false;         // the body ends with this batch
};

// The reading of a view's batches, in order, each read by the DOCX reader and its paragraphs
// given to the view's output. Whether a view is read through revisions depends on a mark
// anywhere in the part: while none is known, up to HELD_BATCHES batches wait unread, so that
// a mark in a later one, or the end of the body without one, decides their reading and each
// is read once (speed: a document whose first change comes late is not read twice up to it).
// A batch pushed out before that is read both ways, and the output holds its readings until
// the end decides.
class BatchReader {
  public:
    static constexpr std::size_t HELD_BATCHES = 8;

    BatchReader(View view, const fs::path& file, const ParagraphSink& sink)
        : view_(view), file_(file), out_(sink) {}

    void take(Batch batch) {
        const bool last = batch.last;
        if (!marks_ && (batch.marks_noted || holds_marks(batch))) {
            marks_ = true;
            out_.settle(true);
        }
        held_.push_back(std::move(batch));
        if (marks_ || last) {
            const Reading reading = marks_ ? Reading::revisions : Reading::plain;
            for (; !held_.empty(); held_.pop_front()) {
                read_blocks(*held_.front().scratch, reading);
            }
        } else if (held_.size() > HELD_BATCHES) {
            read_blocks(*held_.front().scratch, Reading::both);
            held_.pop_front();
        }
        if (last) {
            out_.settle(marks_);
        }
    }

  private:
    enum class Reading { revisions, plain, both };

    // The batch's document, with the body's last element after the appendix when it is the
    // last batch, holds a revision mark.
    static bool holds_marks(Batch& batch) {
        Scratch& scratch = *batch.scratch;
        if (!batch.tail) {
            return extract::detail::docx_tree_has_tracked_changes(scratch.doc.get());
        }
        xmlNode* tail = batch.tail.release();
        xmlAddChild(scratch.body, tail);
        const bool marks = extract::detail::docx_tree_has_tracked_changes(scratch.doc.get());
        xmlUnlinkNode(tail);
        batch.tail.reset(tail);
        return marks;
    }

    // Reads the blocks of the scratch body, bracketed by sentinels, through revisions, plainly,
    // or both ways (the plain texts that differ are kept to replace the others at the end).
    void read_blocks(Scratch& scratch, Reading reading) {
        xmlNode* body = scratch.body;
        if (body->children == nullptr) {
            return;
        }
        package::insert_before(body->children, sentinel(body));
        xmlAddChild(body, sentinel(body));
        extract::docx::Document doc;
        doc.main = std::move(scratch.doc);
        doc.body = body;
        struct GiveBack {
            extract::docx::Document& doc;
            Scratch& scratch;
            ~GiveBack() { scratch.doc = std::move(doc.main); }
        } give_back{doc, scratch};

        const std::string_view mode = revision_mode(view_);
        std::vector<std::string> read = unbracket(
            extract::detail::read_docx_body(doc, reading != Reading::plain, mode, false).paragraphs,
            file_);
        if (reading != Reading::both) {
            for (std::string& paragraph : read) {
                out_.add(std::move(paragraph), std::nullopt);
            }
            return;
        }
        std::vector<std::string> plain =
            unbracket(extract::detail::read_docx_body(doc, false, mode, false).paragraphs, file_);
        if (plain.size() != read.size()) {
            throw_unreadable(file_);
        }
        for (std::size_t i = 0; i < read.size(); ++i) {
            std::optional<std::string> differs;
            if (plain[i] != read[i]) {
                differs = std::move(plain[i]);
            }
            out_.add(std::move(read[i]), std::move(differs));
        }
    }

    View view_;
    const fs::path& file_;
    bool marks_ = false;
    std::deque<Batch> held_;  // unread while no mark is known
    ViewOutput out_;
};

// The state of one view over the stream: the batch being filled, in a scratch document of its
// own; a paragraph whose mark goes (it joins the next block when that is a paragraph); after
// the appendix, the last element seen. Blocks are copied into the batch's document but enter
// its body only when finished; a batch is read only while no block of it is held outside its
// body, so that its reading never meets one still being edited.
//
// Each batch has a document of its own, freed whole once read: its nodes are made and go
// together, while they are in the cache.
class ViewPass {
  public:
    ViewPass(View view, std::size_t batch_blocks, BatchReader& reader)
        : view_(view), batch_blocks_(batch_blocks), reader_(reader) {}

    bool appendix_found() const { return cut_; }

    // The body begins: `root` and `body` are the part's, alive in the stream while the body
    // is read (each batch's document copies them).
    void begin(const xmlNode* root, const xmlNode* body) {
        root_ = root;
        body_ = body;
        scratch_ = fresh_scratch();
    }

    // A revision mark was found outside the blocks, where no view changes anything.
    void note_marks() { marks_noted_ = true; }

    // After the appendix: the next body element is neither section properties nor a row.
    void pass_over() { tail_.reset(); }

    // Takes a copy of the next body block `block` (an element of the part at depth 3).
    void add(const xmlNode* block) {
        if (batched_ > 0 && !pending_ && !tail_ && (batched_ >= batch_blocks_ || cut_)) {
            hand_on(false);
        }
        add(package::XmlNodeList(scratch_->copy(block, true, 3)));
    }

    // Ends the body: the last batch handed on. Call once, after the whole part was streamed.
    void close() {
        if (pending_) {
            finish(std::move(pending_));
        }
        hand_on(true);
    }

  private:
    std::unique_ptr<Scratch> fresh_scratch() const {
        auto s = std::make_unique<Scratch>();
        s->root = s->copy(root_, false, 1);
        xmlDocSetRootElement(s->doc.get(), s->root);
        s->body = s->copy(body_, false, 2);
        xmlAddChild(s->root, s->body);
        return s;
    }

    void hand_on(bool last) {
        Batch batch{std::move(scratch_), last ? std::move(tail_) : package::XmlNodeList(),
                    marks_noted_, last};
        batched_ = 0;
        reader_.take(std::move(batch));
        if (!last) {
            scratch_ = fresh_scratch();
        }
    }

    // Takes the next body block, a copy in the batch's document outside its tree.
    void add(package::XmlNodeList owned) {
        xmlNode* block = owned.get();
        // Rows go first, everywhere: a removed row of the body is no neighbour for the joins
        // and no last element for the cut.
        if (row_goes(block, view_)) {
            return;
        }
        remove_rows(block, view_);
        if (cut_) {
            keep_tail(std::move(owned));
            return;
        }
        if (!package::is_element(block, W_NS, "p")) {
            join_paragraphs(block, view_);
        }
        if (pending_) {
            package::XmlNodeList p = std::move(pending_);
            if (package::is_element(block, W_NS, "p")) {
                join_into(p.release(), block);
            } else {
                finish(std::move(p));
                if (cut_) {
                    keep_tail(std::move(owned));
                    return;
                }
            }
        }
        if (package::is_element(block, W_NS, "p") && paragraph_mark_goes(block, view_)) {
            pending_ = std::move(owned);
            return;
        }
        finish(std::move(owned));
    }

    // After the appendix only the last element of the body stays, and only when it holds
    // the section properties (it counts for the decision whether to read through revisions).
    void keep_tail(package::XmlNodeList block) {
        tail_.reset();
        if (package::is_element(block.get(), W_NS, "sectPr")) {
            tail_ = std::move(block);
        }
    }

    // A block whose joins are done: the appendix's first paragraph starts the cut, any
    // other block enters the batch.
    void finish(package::XmlNodeList owned) {
        xmlNode* block = owned.get();
        if (is_appendix_start(block)) {
            cut_ = true;
            return;
        }
        if (is_text_box(block)) {
            return;
        }
        remove_text_boxes(block);
        xmlAddChild(scratch_->body, owned.release());
        ++batched_;
    }

    View view_;
    std::size_t batch_blocks_;
    BatchReader& reader_;
    const xmlNode* root_ = nullptr;
    const xmlNode* body_ = nullptr;
    std::unique_ptr<Scratch> scratch_;  // declared before the blocks it owns outside its tree
    package::XmlNodeList pending_;
    package::XmlNodeList tail_;
    bool cut_ = false;
    bool marks_noted_ = false;
    std::size_t batched_ = 0;
};

// One view over the stream: its batches made and read.
struct ViewRoad {
    BatchReader reader;
    ViewPass pass;

    ViewRoad(View view, std::size_t batch_blocks, const fs::path& file, const ParagraphSink& sink)
        : reader(view, file, sink), pass(view, batch_blocks, reader) {}
};

// xmlStructuredErrorFunc: notes that the parser reported something (an error, also one it
// recovers from, such as an undeclared prefix) and prints nothing.
void note_error(void* reported, xmlError*) {
    *static_cast<bool*>(reported) = true;
}

bool is_markup_node(const xmlNode* node) {
    return node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE ||
           node->type == XML_CDATA_SECTION_NODE || node->type == XML_ELEMENT_NODE;
}

// A view to read and the sink of its paragraphs.
struct ViewJob {
    View view;
    const ParagraphSink* sink;
};

// The stream road: one pass over the main part for the given views. Throws StreamRefused for
// input it does not take.
class StreamPass {
  public:
    StreamPass(const fs::path& file, std::size_t batch_blocks, const std::vector<ViewJob>& views) {
        for (const ViewJob& job : views) {
            views_.push_back(std::make_unique<ViewRoad>(job.view, batch_blocks, file, *job.sink));
        }
    }

    // Gives every view's paragraphs to its sink, the main part read from `input`; returns
    // whether the last view found the appendix.
    bool run(PartInput& input) {
        std::unique_ptr<xmlTextReader, TextReaderFree> reader(
            xmlReaderForIO(PartInput::read_callback, PartInput::close_callback, &input, nullptr,
                           nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR));
        if (!reader) {
            throw StreamRefused{};
        }
        // Anything the parser reports leaves the verdict to the tree road, which refuses a
        // part with any parser error.
        bool reported = false;
        xmlTextReaderSetStructuredErrorHandler(reader.get(), note_error, &reported);
        walk(reader.get());
        if (input.failed() || reported || !body_seen_) {
            throw StreamRefused{};
        }
        bool appendix_found = false;
        for (const auto& view : views_) {
            view->pass.close();
            appendix_found = view->pass.appendix_found();
        }
        return appendix_found;
    }

  private:
    void walk(xmlTextReader* reader) {
        int status = xmlTextReaderRead(reader);
        while (status == 1) {
            const int type = xmlTextReaderNodeType(reader);
            const int depth = xmlTextReaderDepth(reader);
            const xmlNode* node = xmlTextReaderCurrentNode(reader);
            if (node == nullptr || depth < 0 || type == XML_READER_TYPE_DOCUMENT_TYPE ||
                type == XML_READER_TYPE_ENTITY_REFERENCE || type == XML_READER_TYPE_ENTITY) {
                throw StreamRefused{};
            }
            if (type == XML_READER_TYPE_END_ELEMENT) {
                if (depth == 1 && in_body_) {
                    leave_body();
                }
                status = xmlTextReaderRead(reader);
                continue;
            }
            if (depth == 0 && type == XML_READER_TYPE_ELEMENT) {
                enter_root(node, xmlTextReaderIsEmptyElement(reader) == 1);
                status = xmlTextReaderRead(reader);
                continue;
            }
            if (depth == 1 && type == XML_READER_TYPE_ELEMENT &&
                package::local_name(node) == "body") {
                if (body_seen_ || !package::is_element(node, W_NS, "body")) {
                    // A second body, or one the reader would take that is not the one edited.
                    throw StreamRefused{};
                }
                enter_body(node, xmlTextReaderIsEmptyElement(reader) == 1);
                status = xmlTextReaderRead(reader);
                continue;
            }
            if (depth == 2 && in_body_ && type == XML_READER_TYPE_ELEMENT && past_appendix() &&
                !package::is_element(node, W_NS, "sectPr") &&
                !package::is_element(node, W_NS, "tr")) {
                // After the appendix only the last element can still count, when it holds
                // the section properties (a row of the body may be removed before the last
                // element is looked at): anything else is passed over unexpanded, so that a
                // long appendix is never held (speedup; same result).
                for (const auto& view : views_) {
                    view->pass.pass_over();
                }
                status = xmlTextReaderNext(reader);
                continue;
            }
            const xmlNode* whole =
                type == XML_READER_TYPE_ELEMENT ? xmlTextReaderExpand(reader) : node;
            if (whole == nullptr) {
                throw StreamRefused{};
            }
            if (depth == 2 && in_body_) {
                take_block(whole);
            } else if (depth <= 1) {
                take_outside(whole);
            } else {
                throw StreamRefused{};
            }
            status = xmlTextReaderNext(reader);
        }
        if (status < 0) {
            throw StreamRefused{};
        }
    }

    void enter_root(const xmlNode* root, bool empty) {
        if (root_seen_ || empty) {
            throw StreamRefused{};
        }
        root_seen_ = true;
        root_ = root;
        probe_.root = probe_.copy(root, false, 1);
        xmlDocSetRootElement(probe_.doc.get(), probe_.root);
    }

    void enter_body(const xmlNode* body, bool empty) {
        body_seen_ = true;
        probe_.body_scope = probe_.ns.size();
        probe_.body = probe_.copy(body, false, 2);
        xmlAddChild(probe_.root, probe_.body);
        for (const auto& view : views_) {
            view->pass.begin(root_, body);
        }
        in_body_ = !empty;
        if (empty) {
            leave_body();
        }
    }

    void leave_body() {
        in_body_ = false;
        probe_.ns.resize(probe_.body_scope);
    }

    // A child of the body: an element goes to every view; other markup counts only for the
    // marks, as no view removes it.
    void take_block(const xmlNode* block) {
        if (block->type == XML_ELEMENT_NODE) {
            for (const auto& view : views_) {
                view->pass.add(block);
            }
        } else if (is_markup_node(block) && probe_marks(block, 3)) {
            note_marks();
        }
    }

    // Anything outside the body: counts only for the marks.
    void take_outside(const xmlNode* node) {
        if (is_markup_node(node) && probe_marks(node, 2)) {
            note_marks();
        }
    }

    void note_marks() {
        for (const auto& view : views_) {
            view->pass.note_marks();
        }
    }

    bool past_appendix() const {
        return std::all_of(views_.begin(), views_.end(),
                           [](const auto& view) { return view->pass.appendix_found(); });
    }

    // True when the node would make the reader read through revisions: the scan of
    // docx_tree_has_tracked_changes over a copy of an element (its prefixes and attributes
    // as in the part), over the text of other markup.
    bool probe_marks(const xmlNode* node, unsigned depth) {
        if (node->type != XML_ELEMENT_NODE) {
            return node->content != nullptr && extract::detail::docx_part_has_tracked_changes(
                                                   reinterpret_cast<const char*>(node->content));
        }
        if (probe_.root == nullptr) {
            throw StreamRefused{};
        }
        xmlNode* added = probe_.copy(node, true, depth);
        xmlAddChild(probe_.root, added);
        const bool marks = extract::detail::docx_tree_has_tracked_changes(probe_.doc.get());
        package::remove_node(added);
        return marks;
    }

    std::vector<std::unique_ptr<ViewRoad>> views_;
    Scratch probe_;
    const xmlNode* root_ = nullptr;
    bool root_seen_ = false;
    bool body_seen_ = false;
    bool in_body_ = false;
};

}  // namespace

bool read_back_stream(const fs::path& redline, std::size_t batch_blocks,
                      const ParagraphSink& accepted, const ParagraphSink& rejected,
                      bool two_threads) {
    const PartEntry entry = main_part_entry(redline);
    std::optional<SharedInflate> shared;
    std::future<bool> rejected_pass;
    if (two_threads) {
        xmlInitParser();
        try {
            shared.emplace(redline, entry);
            rejected_pass = std::async(std::launch::async, [&] {
                SharedInflate::Reader input(*shared, 1);
                return StreamPass(redline, batch_blocks, {{View::rejected, &rejected}}).run(input);
            });
        } catch (const std::system_error&) {
            // No second thread: both views in one pass.
        }
    }
    if (rejected_pass.valid()) {
        // The future waits for the other thread when this one throws; the shared inflating
        // stops after both.
        {
            SharedInflate::Reader input(*shared, 0);
            StreamPass(redline, batch_blocks, {{View::accepted, &accepted}}).run(input);
        }
        return rejected_pass.get();
    }
    shared.reset();
    EntryStream input(redline, entry);
    return StreamPass(redline, batch_blocks,
                      {{View::accepted, &accepted}, {View::rejected, &rejected}})
        .run(input);
}

}  // namespace lumenta::verify::detail
