/*
 * Converts RTF strings with rtf_to_text and compares the returned UTF-8 text byte for byte. Most
 * tests are tables of RtfCase rows: doc puts a small standard header around a body, and check_all
 * runs the rows. Rows that depend on the header itself, such as code pages or missing braces,
 * spell out the whole document instead. The last two tests have no fixed table: one bounds the
 * output size for random input, the other drives very deep group nesting.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lumenta/extract/rtf_to_text.h"

namespace lumenta::extract {
namespace {

using detail::rtf_to_text;

// The name and the RTF source are printed on a mismatch, so a failing row can be found without a
// debugger. The expected text is UTF-8, like the converter's result.
struct RtfCase {
    const char* name;
    std::string rtf;
    std::string text;
};

// The body follows the font table's closing brace directly, so a space at its start would be text
// and not a delimiter. The font name in the header must never show up in a result, which makes
// each row using doc a check of that too.
std::string doc(const std::string& body) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}" + body + "}";
}

// Taking the array by reference lets N be deduced from the table, so rows can be added without
// keeping a count. EXPECT_EQ goes on after a mismatch, so one run reports every failing row.
template <std::size_t N>
void check_all(const RtfCase (&cases)[N]) {
    for (const auto& c : cases) {
        EXPECT_EQ(rtf_to_text(c.rtf), c.text) << c.name << "\n" << c.rtf;
    }
}

TEST(RtfToText, ControlWordsAndSymbols) {
    // One space after a control word belongs to the word: in "\b  fett" the first space ends \b
    // and the second is text, giving " fett". In the page break row \par has already ended the
    // line of A, so \page adds nothing, while \sect ends the line of B; the result is "A\nB\nC"
    // without a blank line.
    const RtfCase cases[] = {
        {"paragraphs and line breaks", doc("Eins\\par Zwei\\line Drei\\par"), "Eins\nZwei\nDrei\n"},
        {"delimiting space is eaten, further spaces stay", doc("\\b  fett\\b0 normal"),
         " fettnormal"},
        {"numeric parameters, negative too", doc("\\fi-360\\li720 Text"), "Text"},
        {"parameter ends at a non-digit", doc("\\fs24Text"), "Text"},
        {"escaped braces and backslash", doc("a \\{b\\} \\\\c"), "a {b} \\c"},
        {"tab", doc("Preis:\\tab 10"), "Preis:\t10"},
        {"typographic characters",
         doc("\\ldblquote a\\rdblquote  \\lquote b\\rquote  c\\emdash d\\endash e \\bullet"),
         "\u201Ca\u201D \u2018b\u2019 c\u2014d\u2013e \u2022"},
        {"no-break space, optional hyphen, non-breaking hyphen",
         doc("10\\~EUR Ver\\-trag E\\_Mail"), "10\u00A0EUR Vertrag E\u2011Mail"},
        {"backslash newline is a paragraph", doc("Eins\\\nZwei"), "Eins\nZwei"},
        {"raw line ends in the source are ignored", doc("Ein\r\nWort"), "EinWort"},
        {"page and section breaks end only a line with text", doc("A\\par\\page B\\sect\\sectd C"),
         "A\nB\nC"},
        {"unknown control words vanish", doc("\\foobar12 Text\\zzz"), "Text"},
    };
    check_all(cases);
}

TEST(RtfToText, SkippedDestinations) {
    // Skipping has to end with the group that started it, so most rows put an A before and a B
    // after the skipped part. A line end between \* and its word must not lose the ignorable mark.
    // Hidden text can also end inside the group: in "\v D\plain E" \plain resets the character
    // format, so D is dropped and E stays.
    const RtfCase cases[] = {
        {"tables of the header",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
         "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Titel}{\\author Autor}}Text}",
         "Text"},
        {"ignorable destinations", doc("A{\\*\\generator Writer;}{\\*\\bkmkstart x}B"), "AB"},
        {"ignorable destination after a line break", doc("A{\\*\r\n\\unknowndest Text}B"), "AB"},
        {"picture", doc("A{\\pict\\pngblip\\picw10 89504e470d0a1a0a}B"), "AB"},
        {"shape with its fallback picture",
         doc("A{\\shp{\\*\\shpinst{\\sp{\\sn x}{\\sv 1}}}{\\shprslt{\\pict 00}}}"
             "{\\*\\shppict{\\pict 00}}{\\nonshppict{\\pict 00}}B"),
         "AB"},
        {"object shows its result only",
         doc("A{\\object\\objemb{\\*\\objclass Excel}{\\objdata 0105}{\\result Ergebnis}}B"),
         "AErgebnisB"},
        {"field shows its result, not its instruction",
         doc("Siehe {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt Seite}}."),
         "Siehe Seite."},
        {"headers, footers, footnotes, comments",
         doc("{\\header Kopf\\par}{\\footerr Fuss}A{\\super\\chftn{\\footnote Fussnote}}"
             "{\\*\\atnid x}{\\annotation Kommentar}B"),
         "AB"},
        {"rendered list numbers", doc("{\\listtext 1.\\tab}Klausel\\par{\\pntext a)}Zwei"),
         "Klausel\nZwei"},
        {"hidden and deleted text", doc("A{\\v versteckt}B{\\deleted weg}C\\v D\\plain E"), "ABCE"},
        {"destination word later in a group", doc("A{\\b\\i\\pict 0000}B"), "AB"},
    };
    check_all(cases);
}

TEST(RtfToText, Tables) {
    // Each cell ends with a tab and each row with a newline, so a row of A and B reads "A\tB\t\n",
    // with a tab after the last cell as well. Inside a table \par becomes a space, which keeps the
    // row on one line. In the nested row the two \nestcell give "a\tb\t", the outer \cell adds a
    // tab and \row the newline; \nestrow and the \par in \nonesttables add nothing.
    const RtfCase cases[] = {
        {"cells of a row on one line",
         doc("\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row"
             "\\trowd\\pard\\intbl C\\cell D\\cell\\row\\pard Danach\\par"),
         "A\tB\t\nC\tD\t\nDanach\n"},
        {"paragraphs inside a cell stay on the row's line",
         doc("\\pard\\intbl Zeile 1\\par Zeile 2\\cell X\\cell\\row\\pard Ende"),
         "Zeile 1 Zeile 2\tX\t\nEnde"},
        {"table depth from \\itap", doc("\\pard\\itap1 A\\par B\\cell\\row\\pard\\itap0 C\\par D"),
         "A B\t\nC\nD"},
        {"nested table inside an outer cell",
         doc("\\pard\\intbl\\itap2 a\\nestcell b\\nestcell{\\*\\nesttableprops\\nestrow}"
             "{\\nonesttables\\par}\\pard\\intbl\\cell\\row"),
         "a\tb\t\t\n"},
    };
    check_all(cases);
}

TEST(RtfToText, CodePagesAndUnicode) {
    const RtfCase cases[] = {
        {"default code page 1252", doc("M\\'e4rz \\'80 \\'84x\\'93"),
         "M\u00E4rz \u20AC \u201Ex\u201C"},
        {"document code page 1250", "{\\rtf1\\ansi\\ansicpg1250 \\'9a\\'e8\\'f8\\'9e\\'ec}",
         "\u0161\u010D\u0159\u017E\u011B"},
        {"document code page 1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}",
         "\u041F\u0440\u0438"},
        {"document code page 1253", "{\\rtf1\\ansi\\ansicpg1253 \\'c1\\'e8\\'de}",
         "\u0391\u03B8\u03AE"},
        {"document code page 1254", "{\\rtf1\\ansi\\ansicpg1254 \\'f0\\'fe\\'dd}",
         "\u011F\u015F\u0130"},
        {"document code page 1257", "{\\rtf1\\ansi\\ansicpg1257 \\'e0\\'fe\\'c8}",
         "\u0105\u017E\u010C"},
        {"DOS code pages", "{\\rtf1\\pc \\'84\\'81}{\\rtf1\\pca \\'d5}", "\u00E4\u00FC\u0131"},
        {"font character set selects the code page",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}"
         "{\\f2\\fcharset161 Arial Greek;}{\\f3\\fcharset238 Arial CE;}}"
         "\\f0\\'e4 {\\f1\\'e4} {\\f2\\'e4} {\\f3\\'e4} \\'e4}",
         "\u00E4 \u0434 \u03B4 \u00E4 \u00E4"},
        {"code page 65001 escapes are UTF-8 bytes",
         "{\\rtf1\\ansi\\ansicpg65001 \\'c3\\'a4\\'e2\\'82\\'ac \\'82x\\'c3}", "\u00E4\u20AC x"},
        {"multi-byte code pages without a table drop their bytes",
         "{\\rtf1\\ansi\\ansicpg932 a\\'82\\'a0b}", "ab"},
        {"undefined byte is dropped", doc("a\\'81b"), "ab"},
        {"\\u with one fallback character", doc("\\u8364?\\u-3913?"), "\u20AC\uF0B7"},
        {"\\uc2 skips two fallback items, hex escapes included", doc("\\uc2\\u1044\\'c4\\'e4 X"),
         "\u0414 X"},
        {"\\uc0 has no fallback", doc("\\uc0\\u228 bc"), "\u00E4bc"},
        {"fallback count ends at the group's end", doc("{\\uc3\\u228}bc"), "\u00E4bc"},
        {"\\uc is scoped to its group", doc("{\\uc0\\u228}\\u246?x"), "\u00E4\u00F6x"},
        {"surrogate pair", doc("\\u-10179?\\u-8704?"), "\U0001F600"},
        {"lone surrogates are dropped", doc("\\uc0 a\\u-10240  b\\u-9216  c"), "a b c"},
        {"raw UTF-8 text",
         doc("Stra\xC3\x9F"
             "e"),
         "Stra\u00DFe"},
        {"raw 8-bit text through the code page", "{\\rtf1\\ansi\\ansicpg1252 M\xE4rz}",
         "M\u00E4rz"},
    };
    check_all(cases);
}

TEST(RtfToText, BrokenInput) {
    const RtfCase cases[] = {
        {"empty", "", ""},
        {"missing closing braces", "{\\rtf1\\ansi{\\b Fett", "Fett"},
        {"extra closing braces", "{\\rtf1 A}}}B", "AB"},
        {"truncated control word", "{\\rtf1 A\\", "A"},
        {"truncated hex escape", "{\\rtf1 A\\'e", "A"},
        {"invalid hex escape", "{\\rtf1 A\\'zzB}", "AzzB"},
        {"huge parameter", "{\\rtf1 \\fs99999999999999999 A\\uc99999999999\\u65 B}", "AA"},
        {"binary data is skipped by its length", "{\\rtf1 A{\\pict\\bin4 }}{x}B}", "AB"},
        {"binary data outside a skipped group", "{\\rtf1 A\\bin3 \\}{B}", "AB"},
        {"binary length beyond the end", "{\\rtf1 A\\bin999 xyz", "A"},
        {"stray destination words at the top do not hide the document",
         "{\\rtf1\\pict A\\fonttbl B}", "AB"},
        {"plain text without RTF", "Nur Text", "Nur Text"},
    };
    check_all(cases);
}

TEST(RtfToText, RandomGarbageNeverBreaks) {
    // The fixed seed and the plain modulo give the same inputs on every platform, so a failing
    // round can be repeated.
    std::mt19937 rng(20250301);
    const std::string alphabet = "{}\\'*abu0123456789- ;\r\n\xC3\xA4\xFF";
    for (int round = 0; round < 300; ++round) {
        // Even rounds start with an RTF header, and rounds divisible by three use arbitrary bytes
        // instead of the alphabet of RTF syntax. Over six rounds both kinds of content occur with
        // and without the header.
        std::string rtf = round % 2 == 0 ? "{\\rtf1 " : "";
        const int length = static_cast<int>(rng() % 3000);
        for (int i = 0; i < length; ++i) {
            rtf.push_back(round % 3 == 0 ? static_cast<char>(rng() % 256)
                                         : alphabet[rng() % alphabet.size()]);
        }
        const std::string text = rtf_to_text(rtf);
        // Four output bytes per input byte is the ceiling, the longest UTF-8 sequence. The
        // constant leaves slack for very short input.
        EXPECT_LE(text.size(), 4 * rtf.size() + 4);
    }
}

TEST(RtfToText, DeepNestingIsHandled) {
    // With 200000 open groups, a converter that called itself once per group could run out of
    // stack. The second input never closes its groups, and \pict in the innermost one must still
    // hide the x.
    const std::string open(200000, '{');
    EXPECT_EQ(rtf_to_text("{\\rtf1 " + open + "Tief" + std::string(200000, '}') + "}"), "Tief");
    EXPECT_EQ(rtf_to_text(open + "\\pict x"), "");
}

}  // namespace
}  // namespace lumenta::extract
