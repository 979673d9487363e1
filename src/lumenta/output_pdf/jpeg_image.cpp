/*
 * Loads a JPEG file in two forms: decoded pixels in a cairo surface and the unchanged file bytes
 * attached to it. load_jpeg reads the file, has decode fill the surface, then hands cairo a copy
 * of the bytes. libjpeg errors come back from decode as nullptr by way of a long jump, and
 * load_jpeg turns that into an exception.
 */
#include "lumenta/output_pdf/jpeg_image.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <glib.h>
#include <jpeglib.h>

namespace lumenta::output_pdf {

namespace {

// base must stay the first member: on_jpeg_error casts libjpeg's pointer to it back to the whole
// struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return; its default one ends the process.
[[noreturn]] void on_jpeg_error(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void ignore_message(j_common_ptr) {}

std::vector<unsigned char> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Bilddatei nicht lesbar: " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes into a new RGB24 surface. No object with a destructor is created between setjmp
// and the end of the decode, so the long jump of libjpeg's error handler skips nothing.
cairo_surface_t* decode(const std::vector<unsigned char>& bytes) {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    // Null until the surface exists, which tells the error branch whether there is one to destroy.
    cairo_surface_t* volatile surface = nullptr;  // read after a long jump
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = on_jpeg_error;
    err.base.output_message = ignore_message;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        if (surface != nullptr) {
            cairo_surface_destroy(surface);
        }
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    // The memory source reads straight from bytes, which must outlive the decode. Empty input
    // raises a libjpeg error and so ends in nullptr.
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg has no conversion from these colour spaces to RGB, so such files are refused before
    // decompression starts.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    // cairo's RGB24 is a native-endian 0x00RRGGBB word.
    cinfo.out_color_space = G_BYTE_ORDER == G_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&cinfo);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(cinfo.output_width),
                                         static_cast<int>(cinfo.output_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        jpeg_destroy_decompress(&cinfo);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (cinfo.output_scanline < cinfo.output_height) {
        // The rows are cairo's own, spaced by its stride: with a stride of 400, scanline 3 starts
        // at byte 1200. The cast keeps the product from overflowing int. jpeg_read_scanlines
        // advances output_scanline, which ends the loop.
        JSAMPROW row = data + static_cast<std::ptrdiff_t>(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

JpegImage load_jpeg(const std::filesystem::path& path) {
    const auto bytes = read_bytes(path);
    SurfacePtr surface(decode(bytes));
    if (!surface) {
        throw std::runtime_error("Bilddatei ist kein lesbares JPEG: " + path.string());
    }
    // cairo keeps the bytes until the surface releases them with g_free.
    auto* copy = static_cast<unsigned char*>(g_memdup2(bytes.data(), bytes.size()));
    const cairo_status_t status = cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG,
                                                              copy, bytes.size(), g_free, copy);
    // On failure cairo has not taken over the copy, so it is freed here; on success g_free runs
    // when the surface lets go of it.
    if (status != CAIRO_STATUS_SUCCESS) {
        g_free(copy);
        throw std::runtime_error("Bilddatei kann nicht eingebettet werden: " + path.string());
    }
    JpegImage image;
    image.width = cairo_image_surface_get_width(surface.get());
    image.height = cairo_image_surface_get_height(surface.get());
    image.surface = std::move(surface);
    return image;
}

}  // namespace lumenta::output_pdf
