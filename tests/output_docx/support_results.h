#pragma once

// Hand-made comparison results for the writer's tests.

#include "lumenta/engine/model.h"

namespace docx_test {

// A result with every kind of revision: a replacement in a heading, an inserted paragraph,
// an insertion, a move between paragraphs, a removed paragraph, markup characters in a
// formatted paragraph and an empty paragraph.
lumenta::engine::CompareResult sample_result();

}  // namespace docx_test
