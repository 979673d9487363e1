#pragma once

#include <filesystem>

#include "lumenta/output_pdf/handles.h"

namespace lumenta::output_pdf {

// A decoded JPEG as a cairo image surface that carries the file's original bytes as its
// JPEG mime data, so that the PDF surface embeds the file itself and does not re-encode it.
struct JpegImage {
    SurfacePtr surface;
    int width = 0;   // pixels
    int height = 0;  // pixels
};

// Throws std::runtime_error when the file cannot be read or is not a JPEG that decodes.
JpegImage load_jpeg(const std::filesystem::path& path);

}  // namespace lumenta::output_pdf
