#pragma once

// A tokenizer for PDF content streams: numbers, names, strings, arrays, dictionaries,
// operators and inline-image data. Works on a view of the decoded stream without copying
// more than the token texts; never throws, damaged bytes come out as `bad` tokens.

#include <cstddef>
#include <string>
#include <string_view>

namespace lumenta::extract::detail {

struct ContentToken {
    enum Kind {
        end,  // end of the data
        number,
        name,    // text holds the name with its slash, #xx escapes decoded
        string,  // text holds the bytes, escapes decoded (literal and hex strings)
        array_open,
        array_close,
        dict_open,
        dict_close,
        word,  // an operator, or true/false/null
        bad,
    } kind = end;
    double value = 0;  // number
    std::string text;
};

class ContentLexer {
  public:
    explicit ContentLexer(std::string_view data) : data_(data) {}

    // Reads the next token into `t` (its text buffer is reused).
    void next(ContentToken& t);
    // After the ID operator: skips the inline image's data up to and including its EI
    // operator. Returns false when no EI follows (the rest of the data is consumed).
    bool skip_inline_image();

  private:
    void skip_space();
    void read_literal(std::string& out);
    void read_hex(std::string& out);

    std::string_view data_;
    std::size_t pos_ = 0;
};

}  // namespace lumenta::extract::detail
