// Rewriting one paragraph element as tracked changes (or, flat, as coloured direct format).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "lumenta/native_docx/detail.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/text/unicode.h"

namespace lumenta::native_docx::detail {

// Rebuilds a paragraph's content from the segments of a comparison, taking each character's format
// and the inline objects from the paragraph as it stood. The old content is read first, then
// unlinked but kept alive, because the format map points into it; a writer then walks the segments
// in order and appends new runs. Its position counts characters of the revised text, so deleted
// and moved-away text leaves it where it is. Tracked output wraps runs in revision elements with
// fresh ids, while flat output expresses the same changes through colour, strike and underline.
const std::vector<std::string_view> RPR_ORDER = {"rStyle",
                                                 "rFonts",
                                                 "b",
                                                 "bCs",
                                                 "i",
                                                 "iCs",
                                                 "caps",
                                                 "smallCaps",
                                                 "strike",
                                                 "dstrike",
                                                 "outline",
                                                 "shadow",
                                                 "emboss",
                                                 "imprint",
                                                 "noProof",
                                                 "snapToGrid",
                                                 "vanish",
                                                 "webHidden",
                                                 "color",
                                                 "spacing",
                                                 "w",
                                                 "kern",
                                                 "position",
                                                 "sz",
                                                 "szCs",
                                                 "highlight",
                                                 "u",
                                                 "effect",
                                                 "bdr",
                                                 "shd",
                                                 "fitText",
                                                 "vertAlign",
                                                 "rtl",
                                                 "cs",
                                                 "em",
                                                 "lang",
                                                 "eastAsianLayout",
                                                 "specVanish"};

namespace {

using package::W_NS;

const xmlChar* chars(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// Makes WordprocessingML elements in the paragraph's document with one namespace lookup.
struct Maker {
    // `context` may be a WordprocessingML element not yet in the tree (a new run's
    // properties): its own namespace is then the one to use, since a lookup from a detached
    // node finds no declaration and would declare a new one on every call.
    explicit Maker(xmlNode* context)
        : doc(context->doc),
          w(package::namespace_uri(context) == W_NS
                ? context->ns
                : package::ensure_namespace(context, W_NS, "w")) {}

    // The new element has no parent yet; the caller must attach it, or nothing frees it.
    xmlNode* element(const char* local) const {
        xmlNode* node = xmlNewDocNode(doc, w, BAD_CAST local, nullptr);
        if (node == nullptr) {
            throw package::PackageError("XML-Element kann nicht angelegt werden.");
        }
        return node;
    }
    void attr(xmlNode* node, const char* local, const std::string& value) const {
        xmlSetNsProp(node, w, BAD_CAST local, chars(value));
    }

    xmlDoc* doc;
    xmlNs* w;
};

// Names outside the list and elements of other namespaces share the rank after the last entry, so
// sorting puts them at the end.
std::size_t rpr_rank(const xmlNode* child) {
    if (package::namespace_uri(child) == W_NS) {
        const auto it = std::find(RPR_ORDER.begin(), RPR_ORDER.end(), package::local_name(child));
        if (it != RPR_ORDER.end()) {
            return static_cast<std::size_t>(it - RPR_ORDER.begin());
        }
    }
    return RPR_ORDER.size();
}

// A copy of the w:rPr of the first run with text or deleted text, or nothing.
package::XmlNodeList first_rpr(const xmlNode* p) {
    for (const xmlNode* r : package::descendants(p, W_NS, "r")) {
        if (package::first_child(r, W_NS, "t") != nullptr ||
            package::first_child(r, W_NS, "delText") != nullptr) {
            // The first run with text decides, even when it has no properties; later runs are then
            // not searched.
            const xmlNode* rpr = package::first_child(r, W_NS, "rPr");
            return package::XmlNodeList(rpr != nullptr ? package::copy_node(rpr) : nullptr);
        }
    }
    return nullptr;
}

// The former children of a paragraph being rewritten. They stay alive until the rewrite is
// done, so the format map's references stay valid; a child that the rewrite put back into
// the tree (a kept bookmark) is not freed.
class HeldChildren {
  public:
    HeldChildren() = default;
    HeldChildren(const HeldChildren&) = delete;
    HeldChildren& operator=(const HeldChildren&) = delete;
    ~HeldChildren() {
        for (xmlNode* n : nodes_) {
            // No parent means the child was not put back. Kept objects from inside a run were
            // unlinked from it earlier, so freeing the run does not take them along.
            if (n->parent == nullptr) {
                xmlFreeNode(n);
            }
        }
    }
    void hold(xmlNode* n) { nodes_.push_back(n); }

  private:
    std::vector<xmlNode*> nodes_;
};

// Unlinks every child except w:pPr into `held`.
void clear_runs(xmlNode* p, HeldChildren& held) {
    for (xmlNode* c = p->children; c != nullptr;) {
        // Unlinking clears the sibling pointers, so the next child is read beforehand.
        xmlNode* next = c->next;
        if (!package::is_element(c, W_NS, "pPr")) {
            xmlUnlinkNode(c);
            held.hold(c);
        }
        c = next;
    }
}

// The text without the characters XML 1.0 forbids (a text from a plain-text old document may
// hold control characters), so the part always parses.
std::string xml_text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text::to_u32(text)) {
        // Surrogates, U+FFFE and U+FFFF fall between these ranges and are dropped like the control
        // characters.
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (allowed) {
            text::append_utf8(out, c);
        }
    }
    return out;
}

// Appends the new content of one paragraph. Segments must come in the order of the text, and
// finish() must come last, since the text of an open run reaches the tree only when that run is
// closed.
class ParagraphWriter {
  public:
    ParagraphWriter(xmlNode* p, const Revision& rev, ParagraphSource src,
                    package::XmlNodeList fallback)
        : p_(p), rev_(rev), make_(p), src_(std::move(src)), fallback_(std::move(fallback)) {}

    // The format map drops leading white space, and a tab counts as such, so the segments cannot
    // bring the tab back. It gets a run of its own without properties, ahead of everything else.
    void leading_tab() {
        xmlNode* r = make_.element("r");
        xmlAddChild(r, make_.element("tab"));
        add(r);
    }

    void segment(const engine::Segment& seg) {
        // The length must count code points, because pos_ indexes a map with one entry for each
        // char32_t.
        const std::size_t length = text::length(seg.text);
        if (seg.op == engine::OP_EQUAL || seg.op == engine::OP_INSERT) {
            advancing(seg.text, length, seg.op);
        } else if (seg.op == engine::OP_DELETE) {
            // Deleted text has no entry in the revised map and borrows the format of the character
            // that follows it, or at the end of the one before. With 10 entries, position 4 reads
            // entry 4 and position 10 reads entry 9.
            const std::size_t at = pos_ < src_.map.rpr.size() ? pos_ : (pos_ == 0 ? 0 : pos_ - 1);
            emit(seg.text, rpr_at(at), seg.op, true);
        } else if (seg.op == engine::OP_MOVE_FROM || seg.op == engine::OP_MOVE_TO) {
            const bool to = seg.op == engine::OP_MOVE_TO;
            // A moved piece is written whole with the format at its start; it is not split where
            // the source format changes.
            move(seg, rpr_at(pos_), to);
            if (to) {
                pos_ += length;
                // Keepers that stood within the moved text follow it as ordinary runs, because the
                // move was written in one piece.
                flush_keepers(pos_, "equal");
            }
        }
    }

    void finish() {
        // Places whatever keepers are left, including those of a paragraph without any text,
        // before the last run is closed.
        flush_keepers(SIZE_MAX, "equal");
        close_run();
    }

  private:
    const xmlNode* rpr_at(std::size_t index) const {
        if (index < src_.map.rpr.size()) {
            return src_.map.rpr[index];
        }
        // Past the end the last character's format goes on. A paragraph without mapped characters
        // uses the properties saved from its first text run.
        return src_.map.rpr.empty() ? fallback_.get() : src_.map.rpr.back();
    }

    // Unchanged or inserted text: pieces split where the source format or a keeper changes.
    void advancing(const std::string& utf8, std::size_t length, const std::string& op) {
        const std::u32string text = text::to_u32(utf8);
        std::size_t start = 0;
        while (start < length) {
            // A keeper at the segment's start belongs to no change of this segment.
            flush_keepers(pos_ + start, start == 0 ? std::string(engine::OP_EQUAL) : op);
            const xmlNode* rpr = rpr_at(pos_ + start);
            std::size_t end = start + 1;
            // Formats are compared by pointer here, so equal properties from two source runs still
            // split the text; emit() joins such pieces again. For a segment of 8 characters whose
            // format changes at its fifth, the pieces are 0 to 4 and 4 to 8.
            while (end < length && rpr_at(pos_ + end) == rpr && !keeper_at(pos_ + end)) {
                ++end;
            }
            emit(text::to_utf8(std::u32string_view(text).substr(start, end - start)), rpr, op,
                 false);
            start = end;
        }
        pos_ += length;
        // A keeper right at the end belongs to this segment. If an insertion covers positions 5 to
        // 8, a keeper at 8 goes inside an insertion, while one at 5 stays outside.
        flush_keepers(pos_, op);
    }

    bool keeper_at(std::size_t position) const {
        // Looking at the next keeper is enough: keepers are sorted by position, and those up to
        // the current piece's start have already been put back.
        return next_keeper_ < src_.keepers.size() &&
               src_.keepers[next_keeper_].position == position;
    }

    // Puts back every keeper up to `position`, inside an insertion when `op` is one.
    void flush_keepers(std::size_t position, const std::string& op) {
        while (next_keeper_ < src_.keepers.size() &&
               src_.keepers[next_keeper_].position <= position) {
            const Keeper& k = src_.keepers[next_keeper_++];
            // The node itself moves, out of the old run that is about to be freed; its new parent
            // then owns it.
            xmlUnlinkNode(k.node);
            if (!k.in_run) {
                // Bookmarks, range marks and formulas go straight into the paragraph, without a
                // revision element, even amid inserted text.
                add(k.node);
                continue;
            }
            xmlNode* r = make_.element("r");
            if (k.rpr != nullptr) {
                xmlAddChild(r, copy_in_scope(k.rpr, p_));
            }
            xmlAddChild(r, k.node);
            add(op == engine::OP_INSERT && !rev_.flat ? wrap("ins", r, rev_.author) : r);
        }
    }

    // A piece whose properties equal those of the run written last, with the same change and
    // nothing between them, continues that run: a paragraph's unchanged words and the spaces
    // between them make one run, not one run each.
    void emit(const std::string& text, const xmlNode* rpr, const std::string& op, bool deleted) {
        // The rpr trees are compared by content, so the copy made for a collapsed space can still
        // match its neighbours.
        if (open_ && p_->last == open_->outer && open_->op == op && open_->deleted == deleted &&
            package::same_tree(open_->rpr, rpr)) {
            open_->text += text;
            return;
        }
        // The run starts out empty; its text gathers in open_ and is written once on closing. Flat
        // output uses w:t for deleted text as well, since no w:del surrounds it.
        xmlNode* r = make_run({}, rpr, deleted && !rev_.flat, op);
        xmlNode* outer = r;
        if (!rev_.flat && op == engine::OP_INSERT) {
            outer = wrap("ins", r, rev_.author);
        } else if (!rev_.flat && op == engine::OP_DELETE) {
            outer = wrap("del", r, rev_.author);
        }
        // add() closes the previous run, so the new one may be recorded as open only afterwards.
        add(outer);
        open_ = OpenRun{outer, r->last, rpr, op, deleted, text};
    }

    // Writes the text of the run still open.
    void close_run() {
        if (open_) {
            const std::string clean = xml_text(open_->text);
            // This call takes raw text, so characters such as & and < need no escaping here; they
            // are escaped when the document is serialised.
            xmlNodeAddContentLen(open_->text_element, chars(clean), static_cast<int>(clean.size()));
            open_.reset();
        }
    }

    void move(const engine::Segment& seg, const xmlNode* rpr, bool to) {
        // Flat output draws no id and writes no range; colour and strike or underline alone show
        // the move.
        if (rev_.flat) {
            add(make_run(seg.text, rpr, false, seg.op));
            return;
        }
        // Start and end of the range share this id, while the element between them gets another
        // from wrap().
        const std::string id = rev_.ids->next();
        xmlNode* start = make_.element(to ? "moveToRangeStart" : "moveFromRangeStart");
        make_.attr(start, "id", id);
        // The name ties both ends of a move together: a move_id of 3 gives "move3", and the source
        // and target must carry the same number.
        make_.attr(start, "name", "move" + std::to_string(seg.move_id));
        make_.attr(start, "author", rev_.move_author);
        make_.attr(start, "date", rev_.date);
        add(start);
        add(wrap(to ? "moveTo" : "moveFrom", make_run(seg.text, rpr, !to, seg.op),
                 rev_.move_author));
        xmlNode* end = make_.element(to ? "moveToRangeEnd" : "moveFromRangeEnd");
        make_.attr(end, "id", id);
        add(end);
    }

    xmlNode* make_run(const std::string& text, const xmlNode* rpr, bool deleted,
                      const std::string& style_op) const {
        xmlNode* r = make_.element("r");
        // The source properties still belong to the old content or the map, so the run gets a
        // copy.
        xmlNode* props = rpr != nullptr ? copy_in_scope(rpr, p_) : nullptr;
        // In tracked output the surrounding element carries the change, and the properties stay as
        // the source had them.
        if (rev_.flat && !style_op.empty() && style_op != engine::OP_EQUAL) {
            if (props == nullptr) {
                props = make_.element("rPr");
            }
            apply_revision_style(props, style_op);
        }
        if (props != nullptr) {
            xmlAddChild(r, props);
        }
        xmlNode* t = make_.element(deleted ? "delText" : "t");
        // Pieces often begin or end with a space, which a reader may drop unless xml:space is
        // "preserve".
        xmlSetNsProp(t, xmlSearchNs(make_.doc, p_, BAD_CAST "xml"), BAD_CAST "space",
                     BAD_CAST "preserve");
        const std::string clean = xml_text(text);
        xmlNodeAddContentLen(t, chars(clean), static_cast<int>(clean.size()));
        xmlAddChild(r, t);
        return r;
    }

    xmlNode* wrap(const char* tag, xmlNode* child, const std::string& author) const {
        xmlNode* el = make_.element(tag);
        make_.attr(el, "id", rev_.ids->next());
        make_.attr(el, "author", author);
        make_.attr(el, "date", rev_.date);
        xmlAddChild(el, child);
        return el;
    }

    void add(xmlNode* node) {
        // Anything added ends the open run, so its text is complete before the next node follows.
        close_run();
        xmlAddChild(p_, node);
    }

    // The run that the next piece may continue, and its text so far.
    struct OpenRun {
        const xmlNode* outer;  // the run, or the revision element around it
        // The w:t, empty until close_run() fills it.
        xmlNode* text_element;
        // Points into the format map or the fallback, both owned by the writer.
        const xmlNode* rpr;
        std::string op;
        bool deleted;
        std::string text;
    };

    xmlNode* p_;
    // Held by reference, so the caller's Revision must outlive the writer.
    const Revision& rev_;
    Maker make_;
    // Also owns the copies made for collapsed spaces, to which map entries point.
    ParagraphSource src_;
    package::XmlNodeList fallback_;
    // Index in the revised text of the next character to write.
    std::size_t pos_ = 0;
    // Moves forward only, so no keeper is put back twice.
    std::size_t next_keeper_ = 0;
    std::optional<OpenRun> open_;
};

}  // namespace

// Puts run properties into schema order. Children of equal rank keep their order, so u, color, b
// becomes b, color, u, and unlisted elements stay behind them as they were.
void sort_rpr(xmlNode* rpr) {
    std::vector<xmlNode*> kids;
    for (xmlNode* c = rpr->children; c != nullptr; c = c->next) {
        kids.push_back(c);
    }
    std::stable_sort(kids.begin(), kids.end(),
                     [](const xmlNode* a, const xmlNode* b) { return rpr_rank(a) < rpr_rank(b); });
    // Relinking starts only once the order is settled, as it changes the sibling pointers the
    // first loop walks.
    for (xmlNode* c : kids) {
        xmlUnlinkNode(c);
    }
    for (xmlNode* c : kids) {
        xmlAddChild(rpr, c);
    }
}

void apply_revision_style(xmlNode* rpr, std::string_view op) {
    // The run's own strike, colour and underline give way, so none appears twice and the mark is
    // not mixed with the source's look. This happens for any op, which is why make_run() does not
    // call in for equal text.
    for (const auto name : {"strike", "color", "u"}) {
        for (xmlNode* c : package::children(rpr, W_NS, name)) {
            package::remove_node(c);
        }
    }
    const Maker make(rpr);
    const auto add = [&](const char* local, std::string_view value) {
        xmlNode* el = make.element(local);
        // An element without w:val means "on", which is all that strike needs.
        if (!value.empty()) {
            make.attr(el, "val", std::string(value));
        }
        xmlAddChild(rpr, el);
    };
    if (op == engine::OP_INSERT) {
        add("color", COLOR_INS);
        add("u", "single");
    } else if (op == engine::OP_DELETE) {
        add("strike", "");
        add("color", COLOR_DEL);
    } else if (op == engine::OP_MOVE_FROM) {
        add("strike", "");
        add("color", COLOR_MOVE);
    } else if (op == engine::OP_MOVE_TO) {
        add("color", COLOR_MOVE);
        add("u", "single");
    }
    // The new elements were appended at the end, where the schema does not allow them before later
    // properties.
    sort_rpr(rpr);
}

bool starts_with_tab(const xmlNode* p) {
    // The first tab character or text in document order decides.
    std::optional<bool> found;
    const std::function<void(const xmlNode*)> visit = [&](const xmlNode* node) {
        for (const xmlNode* c = node->children; c != nullptr && !found; c = c->next) {
            if (!package::is_element(c) || package::is_element(c, W_NS, "pPr")) {
                continue;
            }
            // A w:tab also occurs as a tab stop in paragraph properties; only one directly inside
            // a run is a character.
            if (package::is_element(c, W_NS, "tab") && package::is_element(c->parent, W_NS, "r")) {
                found = true;
            } else if ((package::is_element(c, W_NS, "t") ||
                        package::is_element(c, W_NS, "delText")) &&
                       !package::text_content(c).empty()) {
                found = false;
            } else {
                visit(c);
            }
        }
    };
    visit(p);
    // A paragraph with neither a tab nor text does not start with a tab.
    return found.value_or(false);
}

void inject_paragraph(xmlNode* p, const engine::DiffParagraph& para, const Revision& rev,
                      bool keep_inline) {
    // The source, fallback format and leading tab must be read before clear_runs() empties the
    // paragraph.
    ParagraphSource src = read_paragraph_source(p, keep_inline);
    package::XmlNodeList fallback = first_rpr(p);
    const bool tab = starts_with_tab(p);
    // Declared before the writer and so destroyed after it: the writer's format pointers lead into
    // these nodes.
    HeldChildren old_children;
    clear_runs(p, old_children);

    ParagraphWriter writer(p, rev, std::move(src), std::move(fallback));
    if (tab) {
        writer.leading_tab();
    }
    for (const auto& seg : para.segments) {
        // An empty segment would leave a run without text.
        if (!seg.text.empty()) {
            writer.segment(seg);
        }
    }
    writer.finish();
    // Only an inserted or deleted break is marked; flat output leaves the paragraph mark alone.
    if (!rev.flat && (para.break_op == engine::OP_INSERT || para.break_op == engine::OP_DELETE)) {
        mark_paragraph_mark(p, para.break_op, rev);
    }
}

void mark_paragraph_mark(xmlNode* p, std::string_view op, const Revision& rev) {
    const Maker make(p);
    xmlNode* ppr = package::first_child(p, W_NS, "pPr");
    if (ppr == nullptr) {
        ppr = make.element("pPr");
        // The schema wants w:pPr as the paragraph's first child, ahead of the runs already
        // written.
        if (p->children != nullptr) {
            xmlAddPrevSibling(p->children, ppr);
        } else {
            xmlAddChild(p, ppr);
        }
    }
    xmlNode* rpr = package::first_child(ppr, W_NS, "rPr");
    if (rpr == nullptr) {
        rpr = make.element("rPr");
        xmlNode* before = nullptr;
        for (xmlNode* c = ppr->children; c != nullptr && before == nullptr; c = c->next) {
            // In w:pPr the run properties must come before a section's properties and a recorded
            // format change.
            if (package::is_element(c, W_NS, "sectPr") ||
                package::is_element(c, W_NS, "pPrChange")) {
                before = c;
            }
        }
        if (before != nullptr) {
            xmlAddPrevSibling(before, rpr);
        } else {
            xmlAddChild(ppr, rpr);
        }
    }
    // An earlier mark may still be here, since accepting revisions keeps deleted paragraph marks;
    // the new one replaces it.
    for (const auto name : {"ins", "del"}) {
        for (xmlNode* c : package::children(rpr, W_NS, name)) {
            package::remove_node(c);
        }
    }
    // Any op other than an insertion is written as a deletion.
    xmlNode* mark = make.element(op == engine::OP_INSERT ? "ins" : "del");
    make.attr(mark, "id", rev.ids->next());
    make.attr(mark, "author", rev.author);
    make.attr(mark, "date", rev.date);
    // The mark goes first, because the schema places it before the ordinary run properties.
    if (rpr->children != nullptr) {
        xmlAddPrevSibling(rpr->children, mark);
    } else {
        xmlAddChild(rpr, mark);
    }
}

}  // namespace lumenta::native_docx::detail
