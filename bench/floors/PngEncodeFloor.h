#ifndef PNG_ENCODE_FLOOR_H
#define PNG_ENCODE_FLOOR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The floor of drawing a widget to PNG: encoding pixels already drawn. The pixels come from a PNG (the
   widget as drawn), decoded once by png_floor_open; png_floor_encode encodes them again and gives the
   length of the PNG made; png_floor_close lets them go. */
typedef struct PngFloor PngFloor;
PngFloor* png_floor_open(const unsigned char* png, size_t length);
size_t png_floor_encode(PngFloor* floor);
void png_floor_close(PngFloor* floor);

#ifdef __cplusplus
}
#endif

#endif
