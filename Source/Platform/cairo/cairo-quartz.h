#pragma once

// cairo surfaces over Core Graphics contexts. Debian's cairo has no Quartz backend, so the
// layer provides these entry points itself; its surfaces report other cairo types, and graphics
// code tests a surface's type with cairo_platform_surface_get_type wherever it would call
// cairo_surface_get_type.

#include <CoreGraphics/CoreGraphics.h>
#include <cairo.h>

#ifdef __cplusplus
extern "C" {
#endif

// A surface drawing into the context's pixels. Its space is the context's user space at this
// moment, bounded by (0, 0, width, height) and by the context's clip at this moment; what it drew
// is in the pixels once it is flushed or destroyed. It keeps the context alive, and saves its
// graphics state when made and restores it when destroyed. A NULL context or a size of 0 answers
// a surface in error.
cairo_surface_t* cairo_quartz_surface_create_for_cg_context(CGContextRef cgContext, unsigned int width,
                                                            unsigned int height);
// The context of a surface made above; NULL for any other surface.
CGContextRef cairo_quartz_surface_get_cg_context(cairo_surface_t* surface);

// Wraps an image surface (kept alive by the wrapper) as a source tagged with a colour space.
cairo_surface_t* cairo_quartz_image_surface_create(cairo_surface_t* image_surface, CGColorSpaceRef space);
// The wrapped image surface; NULL for any other surface.
cairo_surface_t* cairo_quartz_image_surface_get_image(cairo_surface_t* surface);

// A cairo FreeType face over the face a graphics font resolved to (a new reference); NULL for
// a NULL font.
cairo_font_face_t* cairo_quartz_font_face_create_for_cgfont(CGFontRef font);

// The image surface straight over the context's pixels that a surface made by
// cairo_quartz_surface_create_for_cg_context draws into; NULL when it draws through a recording,
// and for any other surface. Graphics code that writes pixels itself maps the surface, not this.
cairo_surface_t* cairo_platform_quartz_surface_get_image(cairo_surface_t* surface);
// CAIRO_SURFACE_TYPE_QUARTZ or CAIRO_SURFACE_TYPE_QUARTZ_IMAGE for the surfaces above,
// cairo_surface_get_type for others, (cairo_surface_type_t)-1 for NULL.
cairo_surface_type_t cairo_platform_surface_get_type(cairo_surface_t* surface);

#ifdef __cplusplus
}
#endif
