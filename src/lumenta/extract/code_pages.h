#pragma once

// Single-byte Windows, DOS and Mac code pages, used for RTF \'hh escapes and for
// Windows-1252 text files.

#include <array>

namespace lumenta::extract::detail {

// The characters of the bytes 0x80..0xFF of a single-byte code page (index byte - 0x80),
// 0 where the code page leaves a byte undefined; nullptr for a code page without a table
// (multi-byte or unknown). Tables exist for 437, 850, 852, 866, 874, 1250 to 1258 and
// 10000 (Mac Roman).
const std::array<char16_t, 128>* code_page_upper_half(int code_page);

// The character of one byte in a code page; 0 when the byte is undefined there or the code
// page has no table. Bytes below 0x80 are ASCII in every code page.
char32_t decode_code_page_byte(int code_page, unsigned char byte);

// The code page of an RTF/Windows font character set (\fcharsetN); charsets 0 (ANSI), 1
// (default) and 2 (symbol) and unknown values give ansi_code_page.
int code_page_of_charset(int charset, int ansi_code_page);

}  // namespace lumenta::extract::detail
