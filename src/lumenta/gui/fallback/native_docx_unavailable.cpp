// Stands in for the native Word mode in a build without the native_docx library: both
// builders throw, so every run takes the standard road.

#include <stdexcept>

#include "lumenta/native_docx/native_docx.h"

namespace lumenta::native_docx {

NativeOutcome build_native_trackchanges_docx(const NativeJob&, bool) {
    throw std::runtime_error("Der native Word-Modus ist in diesem Build nicht enthalten.");
}

NativeOutcome build_native_redline_pdf(const NativeJob&) {
    throw std::runtime_error("Der native Word-Modus ist in diesem Build nicht enthalten.");
}

}  // namespace lumenta::native_docx
