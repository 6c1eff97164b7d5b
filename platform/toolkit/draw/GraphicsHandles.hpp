/*
 * Pairs the C objects of cairo, Pango, Fontconfig, FreeType and GLib that the drawing code owns
 * with the functions that release them. Most types have a release function of their own, while
 * Pango's layouts, contexts and font maps are GObjects and share one unref. Where one object
 * depends on another, the order of release still matters, as with a FreeType face and its library.
 */
#pragma once

#include "foundation/Handle.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <glib-object.h>
#include <pango/pangocairo.h>

// The handles (foundation::Handle) of the C objects the drawing library makes, made with the object they
// take over, e.g. `CairoContext cr(cairo_create(surface.get()));`.
namespace toolkit {

namespace detail {

// Takes an untyped pointer so that one function fits any GObject type, SVG handles included. It
// drops one reference, so the object lives on while something else holds another.
inline void unrefObject(gpointer object) { g_object_unref(object); }

}  // namespace detail

using foundation::Handle;

using CairoContext = Handle<cairo_t, cairo_destroy>;
using CairoSurface = Handle<cairo_surface_t, cairo_surface_destroy>;
using CairoPattern = Handle<cairo_pattern_t, cairo_pattern_destroy>;
using CairoFontOptions = Handle<cairo_font_options_t, cairo_font_options_destroy>;

using PangoLayoutHandle = Handle<PangoLayout, detail::unrefObject>;
using PangoContextHandle = Handle<PangoContext, detail::unrefObject>;
using PangoFontMapHandle = Handle<PangoFontMap, detail::unrefObject>;
using PangoFontDescriptionHandle = Handle<PangoFontDescription, pango_font_description_free>;
using PangoAttrListHandle = Handle<PangoAttrList, pango_attr_list_unref>;
using PangoLayoutIterHandle = Handle<PangoLayoutIter, pango_layout_iter_free>;

using FcConfigHandle = Handle<FcConfig, FcConfigDestroy>;
using FcPatternHandle = Handle<FcPattern, FcPatternDestroy>;
using FcObjectSetHandle = Handle<FcObjectSet, FcObjectSetDestroy>;
using FcFontSetHandle = Handle<FcFontSet, FcFontSetDestroy>;

using FreeTypeLibrary = Handle<FT_LibraryRec_, FT_Done_FreeType>;
using FreeTypeFace = Handle<FT_FaceRec_, FT_Done_Face>;

using GErrorHandle = Handle<GError, g_error_free>;
using GStringHandle = Handle<gchar, g_free>;

}  // namespace toolkit
