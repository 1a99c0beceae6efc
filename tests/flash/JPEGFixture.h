/*
 * Encodes an RGB buffer into a JPEG in memory with libjpeg, as baseline or progressive at a chosen
 * quality. Tests use it to make real codec output without reading files.
 */
#pragma once

// JPEG pictures for tests, encoded in memory by the codec itself.

#include <cstdint>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace jpegfixture {

using Bytes = std::vector<uint8_t>;

// rgb: height rows of width R, G, B pixels.
inline Bytes EncodeJPEG(const Bytes& rgb, int width, int height, bool progressive,
                        int quality = 75) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // libjpeg takes non-const row pointers. Rows are width × 3 bytes, taken in order.
        auto* row = const_cast<JSAMPLE*>(rgb.data() + size_t(c.next_scanline) * width * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(buffer, buffer + size);
    // jpeg_mem_dest allocated the buffer, so it is released with free after copying.
    std::free(buffer);
    jpeg_destroy_compress(&c);
    return out;
}

} // namespace jpegfixture
