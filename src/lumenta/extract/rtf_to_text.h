#pragma once

// Our RTF-to-text converter: the visible body text of an RTF document, one line per
// paragraph.
//
// What comes out:
//   - body text; \par, \line and \row end a line, \page and \sect end a line that holds text;
//     \par inside a table cell (\intbl) gives a space, so each table row is one line whose
//     cells are separated by tabs (\cell, \nestcell);
//   - fields through their result (\fldrslt), never their instruction (\fldinst);
//   - \'hh through the code page of the current font (\fcharset, \cpg) or of the document
//     (\ansicpg, \pc, \pca, \mac; Windows-1252 when none is given). Single-byte
//     code pages come from tables (see code_pages.h), 65001 is read as UTF-8, bytes of other
//     multi-byte code pages are dropped; \uN with its \ucN
//     fallback skipped; the named special characters (\emdash, \lquote, \bullet, \~ ...).
// What is left out: font, colour and style tables, document information, pictures, object
//   data, shapes, headers and footers, footnotes, comments, bookmarks, index and contents
//   entries, the rendered numbers of automatic lists (\listtext, \pntext), hidden (\v) and
//   tracked-deleted (\deleted) text, and every \* destination.
//
// The converter never fails: unbalanced braces, truncated input and binary garbage give
// whatever text can be read; \binN skips N bytes. Text bytes are read as UTF-8; a stretch
// of text bytes that is not valid UTF-8 is read through the current code page, and bytes
// undefined there are dropped.

#include <string>
#include <string_view>

namespace lumenta::extract::detail {

// Plain UTF-8 text of an RTF document, lines separated by LF.
std::string rtf_to_text(std::string_view rtf);

}  // namespace lumenta::extract::detail
