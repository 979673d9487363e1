#pragma once

// The content-stream interpreter behind read_pdf_content: graphics and text state, text
// showing, form XObjects, images and paths.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "lumenta/extract/pdf_chars.h"
#include "lumenta/extract/pdf_fonts.h"
#include "lumenta/extract/pdf_geometry.h"

namespace lumenta::extract::detail {

// Fonts loaded once per file, by the font dictionary's object.
using FontCache = std::map<QPDFObjGen, std::shared_ptr<const PdfFont>>;

struct PageRun {
    PdfPage& page;
    Matrix to_page;  // default user space -> displayed page coordinates
    FontCache& fonts;
    std::vector<std::string>& notes;
};

// Runs the contents of a page (its /Contents and, through Do, the form XObjects it draws)
// and appends what it shows to run.page. Errors inside the content end the run of that
// stream with a note; they do not propagate.
void run_page_content(QPDFObjectHandle page, QPDFObjectHandle resources, PageRun& run);

// Runs a form XObject (such as the appearance stream of a form field) with `ctm` mapping its
// form space to default user space (its own /Matrix not yet applied). Errors end the run
// with a note.
void run_form(QPDFObjectHandle form, const Matrix& ctm, PageRun& run);

}  // namespace lumenta::extract::detail
