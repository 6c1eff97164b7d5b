/*
 * Feeds Cairo's PNG reader and writer through callbacks, so neither files nor output buffers enter
 * the measurement. Opening pulls the borrowed bytes through a moving offset into a surface. Each
 * encoding starts from that surface and only adds up the chunk lengths; the source bytes are not
 * read again.
 */
#include "PngEncodeFloor.h"

#include <cairo.h>
#include <stdlib.h>
#include <string.h>

struct PngFloor {
    cairo_surface_t* pixels;
    const unsigned char* source;
    size_t sourceLength;
    size_t offset;
};

static cairo_status_t readSource(void* closure, unsigned char* data, unsigned int length) {
    PngFloor* floor = closure;
    /* offset never passes sourceLength, so the subtraction cannot wrap; a truncated PNG ends here
       as a read error. */
    if (floor->sourceLength - floor->offset < length) return CAIRO_STATUS_READ_ERROR;
    memcpy(data, floor->source + floor->offset, length);
    floor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

static cairo_status_t countBytes(void* closure, const unsigned char* data, unsigned int length) {
    (void)data;
    *(size_t*)closure += length;
    return CAIRO_STATUS_SUCCESS;
}

PngFloor* png_floor_open(const unsigned char* png, size_t length) {
    PngFloor* floor = calloc(1, sizeof *floor);
    if (floor == NULL) return NULL;
    floor->source = png;
    floor->sourceLength = length;
    floor->pixels = cairo_image_surface_create_from_png_stream(readSource, floor);
    /* Cairo reports failure through an error surface rather than NULL, so the status must be
       asked. */
    if (cairo_surface_status(floor->pixels) != CAIRO_STATUS_SUCCESS) {
        png_floor_close(floor);
        return NULL;
    }
    return floor;
}

size_t png_floor_encode(PngFloor* floor) {
    size_t written = 0;
    cairo_surface_write_to_png_stream(floor->pixels, countBytes, &written);
    return written;
}

void png_floor_close(PngFloor* floor) {
    if (floor == NULL) return;
    cairo_surface_destroy(floor->pixels);
    free(floor);
}
