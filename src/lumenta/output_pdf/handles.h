/*
 * Ties C library objects to std::unique_ptr through stateless deleters, so an early return or an
 * exception releases them too. A unique_ptr skips its deleter when it holds null, so the deleters
 * need no null test.
 */
#pragma once

// Owning handles for the cairo, pango, GLib and fontconfig objects of the PDF writer.
// Every handle releases its object with the library's own release function.

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace lumenta::output_pdf {

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
// Takes an untyped pointer, so one deleter serves the context, layout and font map handles. It
// gives up one reference; the object lives on while something else still holds another.
struct GObjectDeleter {
    void operator()(gpointer p) const { g_object_unref(p); }
};
// Attribute lists are counted but are not GObjects, so g_object_unref must not be used on them.
struct PangoAttrListDeleter {
    void operator()(PangoAttrList* l) const { pango_attr_list_unref(l); }
};
struct PangoFontDescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct PangoLayoutIterDeleter {
    void operator()(PangoLayoutIter* i) const { pango_layout_iter_free(i); }
};
struct FcPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using PangoContextPtr = std::unique_ptr<PangoContext, GObjectDeleter>;
using PangoLayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter>;
using PangoFontMapPtr = std::unique_ptr<PangoFontMap, GObjectDeleter>;
using AttrListPtr = std::unique_ptr<PangoAttrList, PangoAttrListDeleter>;
using FontDescPtr = std::unique_ptr<PangoFontDescription, PangoFontDescriptionDeleter>;
using LayoutIterPtr = std::unique_ptr<PangoLayoutIter, PangoLayoutIterDeleter>;
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

}  // namespace lumenta::output_pdf
