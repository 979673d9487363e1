/*
 * Replays the drawing operators of a page or form and writes what they show into run.page:
 * characters with boxes and font data, straight lines and image boxes. run_page_content and
 * run_form fetch the stream and start an Interpreter, whose run() gathers operands until an
 * operator word arrives and then calls operate(). Text goes through show(), paths collect in path_
 * until paint(), and a form XObject runs in a child Interpreter sharing the PageRun and the stack
 * of open forms. Coordinates reach the page through gs_.ctm first and run.to_page second.
 */
#include "lumenta/extract/pdf_interpreter.h"

#include "lumenta/extract/pdf_lexer.h"

#include <cmath>
#include <optional>
#include <qpdf/Buffer.hh>

namespace lumenta::extract::detail {

namespace {

// Form XObjects nested deeper than this are not drawn (also stops reference loops).
constexpr int MAX_FORM_DEPTH = 12;
// Thickness up to which a rectangle or filled shape counts as a line, in points.
constexpr double THIN_SHAPE = 2.0;
// Limits against damaged or hostile streams: operands kept per operator and per array, and
// the nesting of arrays.
constexpr std::size_t MAX_OPERANDS = 100000;
constexpr std::size_t MAX_ARRAY_DEPTH = 32;
// Marked-content spans tracked at once; deeper nesting is read as if unmarked.
constexpr std::size_t MAX_MARKED_DEPTH = 64;

struct TextState {
    double char_spacing = 0;  // Tc
    double word_spacing = 0;  // Tw
    double h_scale = 1;       // Tz / 100
    double leading = 0;       // TL
    // May be negative: show() keeps the sign for placing glyphs and takes the absolute value for
    // the reported size and word gap.
    double size = 0;          // Tf size
    double rise = 0;          // Ts
    // Null until a Tf finds a usable font; show() then adds nothing. Shared, so the copies that q
    // pushes refer to one loaded font.
    std::shared_ptr<const PdfFont> font;
};

// What q saves and Q restores. The text and line matrices and the path stay outside it, so Q
// leaves them as they are.
struct GraphicsState {
    // Leaves out run_.to_page, which is multiplied in after it wherever a page position is needed.
    Matrix ctm;
    TextState text;
};

// One subpath in page coordinates, with its straight segments kept apart.
struct SubPath {
    // Corners and the end points of curves, in drawing order. Control points are not kept, so for
    // a curved subpath these do not bound the shape.
    std::vector<Point> points;
    std::vector<std::pair<Point, Point>> lines;  // segments drawn by l
    bool curved = false;
    bool rect = false;
};

// One operand of a content-stream operator. Of a dictionary (the property list of marked
// content) only its /ActualText string is kept, in `text`, with `value` 1 when it has one.
struct Operand {
    // `other` stands for true, false, null and bad tokens. They hold a place among the operands,
    // so that have_numbers() sees them and refuses.
    enum Kind { number, name, string, array, dict, other } kind = other;
    double value = 0;
    std::string text;            // name with its slash, string bytes, or a dict's ActualText
    std::vector<Operand> items;  // array
};

// Marked content opened by BMC or BDC and not yet closed by EMC.
struct MarkedSpan {
    std::size_t first_char = 0;              // index in the page's chars when it opened
    // An empty string differs from nullopt: it removes the span's glyphs, while nullopt leaves
    // them alone.
    std::optional<std::string> actual_text;  // UTF-8; set when the span replaces its text
};

// Turns away infinities and NaN as well as other kinds, so that an operator with such an operand
// is skipped instead of spoiling a matrix for all that follows.
std::optional<double> num(const Operand& o) {
    if (o.kind != Operand::number || !std::isfinite(o.value))
        return std::nullopt;
    return o.value;
}

// The bytes of a stream, empty when it cannot be decoded.
std::string stream_data(QPDFObjectHandle stream, std::vector<std::string>& notes) {
    try {
        // Undoes general-purpose filters such as Flate. qpdf throws when it cannot decode the
        // data, which ends up as a note and an empty stream, so the rest of the page still runs.
        const auto buf = stream.getStreamData(qpdf_dl_generalized);
        return std::string(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
    } catch (const std::exception& e) {
        notes.push_back(std::string("content stream: ") + e.what());
        return {};
    }
}

class Interpreter {
  public:
    Interpreter(PageRun& run, QPDFObjectHandle resources, GraphicsState gs,
                std::vector<QPDFObjGen>& forms)
        : run_(run), resources_(std::move(resources)), gs_(std::move(gs)), forms_(forms) {}

    // Runs one content stream (or the concatenated streams of a page).
    void run(const std::string& data);

  private:
    // Missing and non-numeric operands count as 0. Operators that must not run on such input ask
    // have_numbers() first.
    double arg(std::size_t i) const {
        if (i >= operands_.size())
            return 0;
        return num(operands_[i]).value_or(0);
    }
    // Checks the last n operands only, the same ones that last() reads: with `9 1 2 Td`, n is 2
    // and the 9 plays no part.
    bool have_numbers(std::size_t n) const {
        if (operands_.size() < n)
            return false;
        for (std::size_t i = operands_.size() - n; i < operands_.size(); ++i) {
            if (!num(operands_[i]))
                return false;
        }
        return true;
    }
    // The last n operands as numbers (operands before them are ignored, as readers do).
    double last(std::size_t n, std::size_t i) const { return arg(operands_.size() - n + i); }

    Matrix last_matrix() const {
        return {last(6, 0), last(6, 1), last(6, 2), last(6, 3), last(6, 4), last(6, 5)};
    }

    void operate(const std::string& op);
    void set_font();
    void show(const std::string& bytes);
    void show_array(const Operand& array);
    void next_line(double tx, double ty) {
        // The shift goes on the left, so it is measured in the line's own units: under a line
        // matrix that doubles, tx = 5 moves the origin by 10. It starts from the line matrix, not
        // the text matrix, so the width of text already shown does not count.
        line_matrix_ = multiply(Matrix{1, 0, 0, 1, tx, ty}, line_matrix_);
        text_matrix_ = line_matrix_;
    }
    void do_xobject(const std::string& name);
    void begin_marked(bool with_properties);
    void end_marked();
    // Closes the spans left open at the end of a stream.
    void end_all_marked() {
        // Cleared first, because end_marked() would otherwise spend its calls counting this down
        // before closing a tracked span.
        marked_overflow_ = 0;
        while (!marked_.empty())
            end_marked();
    }
    void record_image(const Matrix& ctm);
    void paint(bool stroke, bool fill);
    Point user_to_page(double x, double y) const {
        return apply(multiply(gs_.ctm, run_.to_page), x, y);
    }

    PageRun& run_;
    QPDFObjectHandle resources_;
    GraphicsState gs_;
    std::vector<GraphicsState> saved_;
    std::vector<Operand> operands_;
    // Where the next glyph goes; show() and the numbers of a TJ array move it on. line_matrix_
    // keeps the start of the line for the next line move.
    Matrix text_matrix_;
    Matrix line_matrix_;
    // Points are turned into page coordinates as they are added, so a cm between building and
    // painting does not move them.
    std::vector<SubPath> path_;
    Point current_;
    // Ids of the forms being drawn, outermost first. One vector is shared by reference down the
    // chain of child interpreters, which is how do_xobject() sees both depth and loops.
    std::vector<QPDFObjGen>& forms_;
    std::vector<MarkedSpan> marked_;   // innermost last
    std::size_t marked_overflow_ = 0;  // spans open beyond MAX_MARKED_DEPTH
};

// Operands come before their operator, so they pile up until a word arrives. Arrays are built on
// open_arrays and dictionaries are reduced to their /ActualText; each joins the operands when it
// closes.
void Interpreter::run(const std::string& data) {
    ContentLexer lexer(data);
    ContentToken token;
    std::vector<Operand> open_arrays;  // arrays being read, innermost last
    int dict_depth = 0;
    Operand dict{Operand::dict, 0, {}, {}};  // the dictionary being read
    bool actual_text_key = false;            // the last token at depth 1 was /ActualText
    // A finished value goes into the innermost open array, or to the operator when none is open.
    // Beyond MAX_OPERANDS values are dropped while reading goes on.
    const auto add = [&](Operand&& o) {
        if (open_arrays.empty()) {
            if (operands_.size() < MAX_OPERANDS)
                operands_.push_back(std::move(o));
        } else if (open_arrays.back().items.size() < MAX_OPERANDS) {
            open_arrays.back().items.push_back(std::move(o));
        }
    };
    for (;;) {
        lexer.next(token);
        if (token.kind == ContentToken::end)
            break;
        if (token.kind == ContentToken::dict_open) {
            // Starts afresh at the outermost << only. Inner dictionaries just raise the depth, so
            // an /ActualText inside one is not taken for the outer one's.
            if (dict_depth++ == 0)
                dict = Operand{Operand::dict, 0, {}, {}};
            actual_text_key = false;
            continue;
        }
        if (token.kind == ContentToken::dict_close) {
            // The depth test lets a stray >> pass without making the count negative.
            if (dict_depth > 0 && --dict_depth == 0)
                add(std::move(dict));
            actual_text_key = false;
            continue;
        }
        // Words are let through even inside a dictionary, so that an operator after a missing >>
        // still runs and resets the depth.
        if (dict_depth > 0 && token.kind != ContentToken::word) {
            if (dict_depth == 1 && actual_text_key && token.kind == ContentToken::string) {
                dict.text = token.text;
                // Marks that the string was there, which the text alone cannot show when it is
                // empty.
                dict.value = 1;
            }
            actual_text_key =
                dict_depth == 1 && token.kind == ContentToken::name && token.text == "/ActualText";
            continue;
        }
        switch (token.kind) {
            case ContentToken::array_open:
                if (open_arrays.size() < MAX_ARRAY_DEPTH)
                    open_arrays.push_back(Operand{Operand::array, 0, {}, {}});
                break;
            case ContentToken::array_close:
                if (!open_arrays.empty()) {
                    Operand a = std::move(open_arrays.back());
                    open_arrays.pop_back();
                    add(std::move(a));
                }
                break;
            case ContentToken::number:
                add(Operand{Operand::number, token.value, {}, {}});
                break;
            case ContentToken::name:
                add(Operand{Operand::name, 0, token.text, {}});
                break;
            case ContentToken::string:
                add(Operand{Operand::string, 0, token.text, {}});
                break;
            case ContentToken::word: {
                const std::string& word = token.text;
                // These are values rather than operators, so they must not run anything or clear
                // the operands.
                if (word == "true" || word == "false" || word == "null") {
                    add(Operand{});
                    break;
                }
                // An operator ends any unfinished array or dictionary (damaged stream).
                open_arrays.clear();
                dict_depth = 0;
                // What follows ID is raw image data, which has to be skipped before the lexer
                // reads another token. The operands at this point are the image's own entries,
                // which are not used; the image is recorded through the EI operator with the
                // current matrix.
                if (word == "ID") {
                    operands_.clear();
                    if (!lexer.skip_inline_image()) {
                        end_all_marked();  // no EI: the rest of the stream is image data
                        return;
                    }
                    operate("EI");
                    break;
                }
                operate(word);
                operands_.clear();
                break;
            }
            default:  // bad tokens
                // Keeps the bad token's place, so `1 <bad> Td` fails have_numbers(2) instead of
                // pairing the 1 with an older operand.
                add(Operand{});
                break;
        }
    }
    end_all_marked();
}

// Runs one operator on operands_ and leaves clearing them to run(). Unknown operators have no
// effect, and one whose operands do not fit is mostly skipped, so damaged streams carry on with
// the next.
void Interpreter::operate(const std::string& op) {
    if (op.empty())
        return;
    switch (op[0]) {
        case 'T':
            if (op == "Tj") {
                if (!operands_.empty() && operands_.back().kind == Operand::string)
                    show(operands_.back().text);
            } else if (op == "TJ") {
                if (!operands_.empty() && operands_.back().kind == Operand::array)
                    show_array(operands_.back());
            } else if (op == "Td") {
                if (have_numbers(2))
                    next_line(last(2, 0), last(2, 1));
            } else if (op == "TD") {
                if (have_numbers(2)) {
                    // The leading is the drop turned positive: `0 -14 TD` stores 14, and a later
                    // T* moves by -14 again.
                    gs_.text.leading = -last(2, 1);
                    next_line(last(2, 0), last(2, 1));
                }
            } else if (op == "Tm") {
                if (have_numbers(6))
                    text_matrix_ = line_matrix_ = last_matrix();
            } else if (op == "T*") {
                next_line(0, -gs_.text.leading);
            } else if (op == "Tf") {
                set_font();
            } else if (op == "Tc") {
                if (have_numbers(1))
                    gs_.text.char_spacing = last(1, 0);
            } else if (op == "Tw") {
                if (have_numbers(1))
                    gs_.text.word_spacing = last(1, 0);
            } else if (op == "Tz") {
                if (have_numbers(1))
                    gs_.text.h_scale = last(1, 0) / 100.0;
            } else if (op == "TL") {
                if (have_numbers(1))
                    gs_.text.leading = last(1, 0);
            } else if (op == "Ts") {
                if (have_numbers(1))
                    gs_.text.rise = last(1, 0);
            }
            return;
        case '\'':
            // The line moves even when no string follows, unlike the double-quote operator, which
            // checks its operands before it changes anything.
            next_line(0, -gs_.text.leading);
            if (!operands_.empty() && operands_.back().kind == Operand::string)
                show(operands_.back().text);
            return;
        case '"':
            if (operands_.size() >= 3 && operands_.back().kind == Operand::string) {
                // Operands are word spacing, character spacing, string. Both spacings are set
                // before show() because they apply to this string and stay in force after it.
                gs_.text.word_spacing = arg(operands_.size() - 3);
                gs_.text.char_spacing = arg(operands_.size() - 2);
                next_line(0, -gs_.text.leading);
                show(operands_.back().text);
            }
            return;
        default:
            break;
    }
    if (op == "BT") {
        text_matrix_ = line_matrix_ = Matrix{};
    } else if (op == "q") {
        // The cap bounds the memory that a stream of endless q operators can take.
        if (saved_.size() < 4096)
            saved_.push_back(gs_);
    } else if (op == "Q") {
        // A Q without a matching q is ignored.
        if (!saved_.empty()) {
            gs_ = std::move(saved_.back());
            saved_.pop_back();
        }
    } else if (op == "cm") {
        if (have_numbers(6))
            gs_.ctm = multiply(last_matrix(), gs_.ctm);
    } else if (op == "m") {
        if (have_numbers(2)) {
            current_ = user_to_page(last(2, 0), last(2, 1));
            path_.push_back(SubPath{{current_}, {}, false, false});
        }
    } else if (op == "l") {
        if (have_numbers(2)) {
            const Point p = user_to_page(last(2, 0), last(2, 1));
            // A segment without a preceding m, as after a paint that emptied the path, starts at
            // the last current point.
            if (path_.empty())
                path_.push_back(SubPath{{current_}, {}, false, false});
            path_.back().lines.emplace_back(current_, p);
            path_.back().points.push_back(p);
            current_ = p;
        }
    } else if (op == "c" || op == "v" || op == "y") {
        // The end point is the last pair in all three forms; c has two control points before it, v
        // and y have one.
        const std::size_t n = op == "c" ? 6 : 4;
        if (have_numbers(n)) {
            const Point p = user_to_page(last(n, n - 2), last(n, n - 1));
            if (path_.empty())
                path_.push_back(SubPath{{current_}, {}, false, false});
            // Keeps paint() from taking a filled curved shape for a thin bar, as the stored points
            // do not show how far it bulges.
            path_.back().curved = true;
            path_.back().points.push_back(p);
            current_ = p;
        }
    } else if (op == "re") {
        if (have_numbers(4)) {
            const double x = last(4, 0), y = last(4, 1), w = last(4, 2), h = last(4, 3);
            SubPath sp;
            sp.rect = true;
            // The four corners are mapped one by one because the matrix may turn the rectangle;
            // paint() takes the box around them.
            sp.points = {user_to_page(x, y), user_to_page(x + w, y), user_to_page(x + w, y + h),
                         user_to_page(x, y + h)};
            current_ = sp.points[0];
            path_.push_back(std::move(sp));
        }
    } else if (op == "h") {
        if (!path_.empty() && !path_.back().points.empty())
            current_ = path_.back().points.front();
    } else if (op == "S" || op == "s") {
        paint(true, false);
    } else if (op == "f" || op == "F" || op == "f*") {
        paint(false, true);
    } else if (op == "B" || op == "B*" || op == "b" || op == "b*") {
        paint(true, true);
    } else if (op == "n") {
        path_.clear();
    } else if (op == "Do") {
        if (!operands_.empty() && operands_.back().kind == Operand::name)
            do_xobject(operands_.back().text);
    } else if (op == "EI") {
        record_image(gs_.ctm);
    } else if (op == "BMC") {
        begin_marked(false);
    } else if (op == "BDC") {
        begin_marked(true);
    } else if (op == "EMC") {
        end_marked();
    }
}

// The property list is the dictionary operand or a name in the resources' /Properties.
void Interpreter::begin_marked(bool with_properties) {
    // Spans past the limit are only counted, so that their EMCs can be matched without closing a
    // tracked span.
    if (marked_.size() >= MAX_MARKED_DEPTH) {
        ++marked_overflow_;  // read as plain content
        return;
    }
    // The index that the next character will get. It stays valid while the span is open, since an
    // inner span cuts the list back no further than its own, later or equal, start.
    MarkedSpan span{run_.page.chars.size(), std::nullopt};
    std::optional<std::string> bytes;
    if (with_properties && !operands_.empty()) {
        const Operand& props = operands_.back();
        if (props.kind == Operand::dict && props.value == 1) {
            bytes = props.text;
        } else if (props.kind == Operand::name && resources_.isDictionary()) {
            auto list = resources_.getKey("/Properties");
            auto dict = list.isDictionary() ? list.getKey(props.text) : list;
            auto text = dict.isDictionary() ? dict.getKey("/ActualText") : dict;
            if (text.isString())
                bytes = text.getStringValue();
        }
    }
    // Both sources hold raw PDF string bytes; qpdf decodes them by their byte order mark or as
    // PDFDocEncoding. The bytes FE FF 00 66 give "f".
    if (bytes)
        span.actual_text = QPDFObjectHandle::newString(*bytes).getUTF8Value();
    marked_.push_back(std::move(span));
}

// A span with replacement text (inside no other such span) becomes one character: the box
// of its glyphs, the attributes of the first, the replacement as its text. A span that
// shows no glyph adds nothing; an empty replacement removes the glyphs' text.
void Interpreter::end_marked() {
    // The innermost spans close first, and those are the uncounted-for ones beyond the limit: with
    // 65 open, the first EMC ends the 65th and leaves the 64 tracked spans alone.
    if (marked_overflow_ > 0) {
        --marked_overflow_;
        return;
    }
    if (marked_.empty())
        return;
    MarkedSpan span = std::move(marked_.back());
    marked_.pop_back();
    if (!span.actual_text)
        return;
    // Checked after the pop, so marked_ holds just the enclosing spans. The glyphs are left in
    // place for the outer span to merge when it closes.
    for (const MarkedSpan& outer : marked_) {
        if (outer.actual_text)
            return;  // the outer span's text replaces this one's too
    }
    auto& chars = run_.page.chars;
    if (span.first_char >= chars.size())
        return;
    PdfChar merged = chars[span.first_char];
    // Glyphs on other lines or turned otherwise keep out of the box: the text then stands
    // at the first glyph alone.
    const auto on_line = [&first = chars[span.first_char]](const PdfChar& c) {
        const double mid = (c.top + c.bottom) / 2;
        return c.rotation == first.rotation && mid >= first.top && mid <= first.bottom;
    };
    for (std::size_t i = span.first_char + 1; i < chars.size(); ++i) {
        if (!on_line(chars[i]))
            continue;
        merged.x0 = std::min(merged.x0, chars[i].x0);
        merged.x1 = std::max(merged.x1, chars[i].x1);
        merged.top = std::min(merged.top, chars[i].top);
        merged.bottom = std::max(merged.bottom, chars[i].bottom);
    }
    merged.text = std::move(*span.actual_text);
    // Removes the span's glyphs, including those off the line, before the one replacement goes in;
    // `merged` is a copy and survives this.
    chars.resize(span.first_char);
    if (!merged.text.empty())
        chars.push_back(std::move(merged));
}

void Interpreter::set_font() {
    if (operands_.size() < 2 || operands_[operands_.size() - 2].kind != Operand::name ||
        !have_numbers(1))
        return;
    gs_.text.size = last(1, 0);
    const std::string name = operands_[operands_.size() - 2].text;
    // Dropped before the lookup, so that a font which cannot be found leaves no font at all.
    // Otherwise the codes would be read with the previous font and give wrong text.
    gs_.text.font.reset();
    if (!resources_.isDictionary())
        return;
    auto fonts = resources_.getKey("/Font");
    if (!fonts.isDictionary())
        return;
    auto dict = fonts.getKey(name);
    if (!dict.isDictionary())
        return;
    const QPDFObjGen og = dict.getObjGen();
    if (og.isIndirect()) {
        // Keyed by object id, so each indirect font is loaded once for this PageRun, even when
        // forms reach it under other resource names. The name given to load_font() is the one it
        // was first met under.
        auto& slot = run_.fonts[og];
        if (!slot)
            slot = std::make_shared<const PdfFont>(load_font(dict, name.substr(1)));
        gs_.text.font = slot;
    } else {
        // A direct dictionary has no id to be found by, so it is loaded anew at each Tf.
        gs_.text.font = std::make_shared<const PdfFont>(load_font(dict, name.substr(1)));
    }
}

// Adds one character for each code that has text and moves the text matrix past the whole string.
// Glyph space goes to text space, then through the text matrix, ctm and to_page.
void Interpreter::show(const std::string& bytes) {
    const TextState& ts = gs_.text;
    if (!ts.font) {
        return;  // no usable font: nothing to report, the position is unknown anyway
    }
    const PdfFont& font = *ts.font;
    const Matrix base = multiply(multiply(text_matrix_, gs_.ctm), run_.to_page);
    // Measured along the vertical axis, so horizontal scaling does not change it: size 12 under a
    // matrix that halves gives 6.
    const double size = std::abs(ts.size) * std::hypot(base.c, base.d);
    // Text space to page, horizontally; positive character spacing widens every gap.
    const double h_unit = std::abs(ts.h_scale) * std::hypot(base.a, base.b);
    // With a font gap of 0.15, size 10, character spacing 1 and h_unit 1 this is 1.5 + 1 = 2.5.
    // Negative spacing counts as 0, so it does not shrink the threshold.
    const double word_gap =
        (font.word_gap * std::abs(ts.size) + std::max(0.0, ts.char_spacing)) * h_unit;
    // The baseline's direction on the page (y grows downwards, so a positive angle turns
    // clockwise), to the nearest quarter turn.
    // (no std::numbers: this file is also compiled as C++17, see lumenta_qpdf_cxx17)
    constexpr double PI = 3.14159265358979323846;
    const double angle = std::atan2(base.b, base.a) * 180.0 / PI;
    // Adding 4 brings negative turns into range: -90 degrees rounds to -1, then (-1 + 4) % 4 = 3,
    // so 270. The remainder goes to skew: 92 degrees gives rotation 90 and skew 2.
    const int rotation =
        std::isfinite(angle) ? static_cast<int>((std::lround(angle / 90.0) % 4 + 4) % 4) * 90 : 0;
    double x = 0;  // advance in text space since the start of the string
    for_each_glyph(font, bytes, [&](const PdfGlyph& g) {
        const double w = g.width * ts.size * ts.h_scale;
        // A code without text yields no character but still advances x, so the glyphs after it
        // stay in place.
        if (!g.text.empty()) {
            // Scales the glyph by the font size, then moves it along by x and up by the rise. The
            // box spans the advance width and the font's ascent and descent, not the ink of the
            // glyph.
            const Matrix glyph{ts.size * ts.h_scale, 0, 0, ts.size, x, ts.rise};
            const Box box =
                transform_box(multiply(glyph, base), 0, font.descent, g.width, font.ascent);
            PdfChar ch;
            ch.x0 = box.x0;
            ch.x1 = box.x1;
            ch.top = box.y0;
            ch.bottom = box.y1;
            ch.size = size;
            ch.word_gap = std::isfinite(word_gap) ? word_gap : 0;
            ch.text = g.text;
            ch.font = font.shared_name;
            ch.rotation = rotation;
            ch.skew = std::isfinite(angle) ? std::remainder(angle, 90.0) : 0;
            run_.page.chars.push_back(std::move(ch));
        }
        // Spacing is added unscaled by font size. A space of width 0.5 at size 10 with character
        // spacing 1, word spacing 2 and h_scale 1 advances 5 + 3 = 8.
        x += w + (ts.char_spacing + (g.single_byte_space ? ts.word_spacing : 0)) * ts.h_scale;
    });
    text_matrix_ = multiply(Matrix{1, 0, 0, 1, x, 0}, text_matrix_);
}

void Interpreter::show_array(const Operand& array) {
    for (const Operand& item : array.items) {
        if (item.kind == Operand::string) {
            show(item.text);
        } else if (auto v = num(item)) {
            // Numbers are thousandths of the font size and are subtracted: -250 at size 12 moves 3
            // units on, 250 moves 3 back. The gap adds no character and shows only in the
            // positions of those that follow.
            const double tx = -*v / 1000.0 * gs_.text.size * gs_.text.h_scale;
            text_matrix_ = multiply(Matrix{1, 0, 0, 1, tx, 0}, text_matrix_);
        }
    }
}

void Interpreter::record_image(const Matrix& ctm) {
    // An image fills the unit square of user space, so the matrix alone gives its place and size.
    const Box b = transform_box(multiply(ctm, run_.to_page), 0, 0, 1, 1);
    run_.page.images.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
}

void Interpreter::do_xobject(const std::string& name) {
    if (!resources_.isDictionary())
        return;
    auto xobjects = resources_.getKey("/XObject");
    if (!xobjects.isDictionary())
        return;
    auto xobj = xobjects.getKey(name);
    if (!xobj.isStream())
        return;
    auto dict = xobj.getDict();
    auto subtype = dict.getKey("/Subtype");
    if (subtype.isNameAndEquals("/Image")) {
        record_image(gs_.ctm);
        return;
    }
    if (!subtype.isNameAndEquals("/Form"))
        return;
    const QPDFObjGen og = xobj.getObjGen();
    // Each open form takes one place. From a page, 12 can nest; under run_form(), whose own form
    // holds the first place, 11 more.
    if (static_cast<int>(forms_.size()) >= MAX_FORM_DEPTH)
        return;
    for (const auto& f : forms_) {
        if (f == og)
            return;  // drawn inside itself
    }
    // A copy, so nothing the form changes reaches the caller's state. The child also has its own
    // saved_ stack, which keeps an unmatched Q in the form from popping the caller's.
    GraphicsState inner = gs_;
    auto m = dict.getKey("/Matrix");
    if (m.isArray() && m.getArrayNItems() == 6) {
        Matrix fm;
        double* v[6] = {&fm.a, &fm.b, &fm.c, &fm.d, &fm.e, &fm.f};
        for (int i = 0; i < 6; ++i) {
            auto item = m.getArrayItem(i);
            // An unusable entry keeps its identity value from the default Matrix.
            if (item.isNumber() && std::isfinite(item.getNumericValue()))
                *v[i] = item.getNumericValue();
        }
        inner.ctm = multiply(fm, gs_.ctm);
    }
    auto res = dict.getKey("/Resources");
    // A form without resources of its own looks its names up in those of the stream that draws it.
    if (!res.isDictionary())
        res = resources_;
    forms_.push_back(og);
    Interpreter child(run_, res, inner, forms_);
    // Caught here so that forms_.pop_back() still runs and the calling stream goes on after a
    // failed form. What the form drew before that stays.
    try {
        child.run(stream_data(xobj, run_.notes));
    } catch (const std::exception& e) {
        run_.notes.push_back(std::string("form XObject ") + name + ": " + e.what());
    }
    forms_.pop_back();
}

// Turns the path into lines and empties it. Thin shapes become one line along their middle, other
// rectangles add nothing, and remaining subpaths give their straight segments if stroked.
void Interpreter::paint(bool stroke, bool fill) {
    for (const SubPath& sp : path_) {
        if (sp.points.empty())
            continue;
        if (sp.rect || (fill && !sp.curved && sp.points.size() >= 3)) {
            Box b = Box::of(sp.points.front());
            for (const Point& p : sp.points)
                b.add(p);
            const double w = b.x1 - b.x0;
            const double h = b.y1 - b.y0;
            // A bar 200 wide from y 100 to 100.5 becomes one line at 100.25. Going on to the next
            // subpath keeps its long sides from being added as two more lines when it is stroked
            // too. A small square is neither wider nor taller, so it gives no line.
            if (h <= THIN_SHAPE && w > h) {
                const double mid = (b.y0 + b.y1) / 2;
                run_.page.lines.push_back({b.x0, b.x1, mid, mid});
                continue;
            }
            if (w <= THIN_SHAPE && h > w) {
                const double mid = (b.x0 + b.x1) / 2;
                run_.page.lines.push_back({mid, mid, b.y0, b.y1});
                continue;
            }
            if (sp.rect)
                continue;
        }
        if (!stroke)
            continue;
        // A slanted segment is stored as its bounding box; find_ruled_tables() passes over it when
        // both sides are longer than THIN.
        for (const auto& [p, q] : sp.lines) {
            run_.page.lines.push_back(
                {std::min(p.x, q.x), std::max(p.x, q.x), std::min(p.y, q.y), std::max(p.y, q.y)});
        }
    }
    path_.clear();
}

}  // namespace

// Joins the content parts before running them, because graphics state, text objects and marked
// content may carry on from one part to the next. A part that cannot be decoded adds nothing but a
// note.
void run_page_content(QPDFObjectHandle page, QPDFObjectHandle resources, PageRun& run) {
    std::string data;
    try {
        auto contents = page.getKey("/Contents");
        if (contents.isStream()) {
            data = stream_data(contents, run.notes);
        } else if (contents.isArray()) {
            for (int i = 0, n = contents.getArrayNItems(); i < n; ++i) {
                auto part = contents.getArrayItem(i);
                if (part.isStream()) {
                    data += stream_data(part, run.notes);
                    // Keeps the last token of one part from merging with the first of the next:
                    // `1` and `0` would otherwise read as 10.
                    data += '\n';
                }
            }
        }
    } catch (const std::exception& e) {
        run.notes.push_back(std::string("page contents: ") + e.what());
    }
    // Text-heavy streams spend some 6 to 20 bytes per glyph; reserving avoids regrowth.
    run.page.chars.reserve(run.page.chars.size() + data.size() / 8);
    std::vector<QPDFObjGen> forms;
    Interpreter interpreter(run, std::move(resources), GraphicsState{}, forms);
    interpreter.run(data);
}

// Runs a form outside any page stream, placed by `ctm` alone: unlike do_xobject(), this does not
// read the form's /Matrix. Without a /Resources dictionary its font and XObject lookups find
// nothing.
void run_form(QPDFObjectHandle form, const Matrix& ctm, PageRun& run) {
    if (!form.isStream())
        return;
    GraphicsState gs;
    gs.ctm = ctm;
    // Starts with the form's own id, so that a form drawing itself is stopped at the first step.
    std::vector<QPDFObjGen> forms{form.getObjGen()};
    try {
        Interpreter interpreter(run, form.getDict().getKey("/Resources"), gs, forms);
        interpreter.run(stream_data(form, run.notes));
    } catch (const std::exception& e) {
        run.notes.push_back(std::string("appearance stream: ") + e.what());
    }
}

}  // namespace lumenta::extract::detail
