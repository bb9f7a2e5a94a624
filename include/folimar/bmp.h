/* Bitmap loader: a one-bit-per-pixel BMP file into memory, rows top-down. */
#ifndef FOLIMAR_SUPPORT_BMP_H
#define FOLIMAR_SUPPORT_BMP_H

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the pixel data of the BMP file `path` (file size minus data offset
 * bytes) with its rows in top-down order; a row is the width rounded up to 32
 * pixels, in bytes. Stores the width and height fields and the row length
 * through the three pointers and returns a buffer from malloc that the caller
 * frees. Returns null, writing nothing through the pointers, when the file
 * cannot be opened, its width is below 1, its pixel data are not a positive
 * whole number of rows, or it is shorter than its fields claim. Bits per
 * pixel, compression and the colour table are not read. */
unsigned char *CarregaBitmap(const char *path, int *width, int *height, int *rowbytes);

#ifdef __cplusplus
}
#endif

#endif
