// The program's own PNG writer, read back by another library's reader (cairo's).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/ostra-host/PngWriter.h"

#if !defined(_WIN32)
#include <cairo.h>

namespace ostra::hostapp {
namespace {

using ostra::hostapp::RgbImage;

// Writes generated pictures to PNG files, decodes them with cairo and compares every pixel with
// the bytes that went in, so the writer is not judged by code of its own. Pattern makes the input,
// three bytes a pixel and row after row, with a different mix of x and y in each channel, so that
// swapped channels or shifted rows show up as wrong pixels. A second test checks the refusals and
// their exact messages. All of it needs cairo and is left out on Windows.
RgbImage Pattern(int width, int height) {
    RgbImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The cast keeps the low eight bits: x = 40, y = 0 gives 280, stored as 24.
            image.rgb.push_back(static_cast<std::uint8_t>(x * 7 + y));
            image.rgb.push_back(static_cast<std::uint8_t>(y * 13));
            image.rgb.push_back(static_cast<std::uint8_t>((x ^ y) * 3));
        }
    }
    return image;
}

// Sizes from one pixel to pictures that need several stored blocks (over 65535 bytes).
TEST(PngWriter, AnotherReaderSeesEveryPixel) {
    // At three bytes a pixel 261x757 comes to 592731 bytes and 700x40 to 84000, while 3x2 is only
    // 18.
    for (const auto& size : {std::pair<int, int>{1, 1}, {3, 2}, {261, 757}, {700, 40}}) {
        const RgbImage image = Pattern(size.first, size.second);
        const std::string file = ::testing::TempDir() + "ostra_png_writer.png";
        std::string error;
        ASSERT_TRUE(ostra::hostapp::WritePng(image, file, &error)) << error;
        cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS)
            << size.first << "x" << size.second;
        ASSERT_EQ(cairo_image_surface_get_width(s), image.width);
        ASSERT_EQ(cairo_image_surface_get_height(s), image.height);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        int wrong = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                std::uint32_t px;
                // Cairo keeps a pixel as a 32-bit word in native byte order, red in bits 16 to 23,
                // then green, then blue, so the shifts below hold on any machine. Rows start a
                // stride apart, which may be more than width * 4.
                std::memcpy(&px, data + y * stride + x * 4, 4);
                const std::uint8_t* want =
                    &image.rgb[static_cast<std::size_t>(y * image.width + x) * 3];
                // A pixel adds one however many of its channels differ, and the sum gives one
                // failure per size instead of one per pixel.
                wrong += ((px >> 16) & 0xFF) != want[0] || ((px >> 8) & 0xFF) != want[1] ||
                         (px & 0xFF) != want[2];
            }
        }
        EXPECT_EQ(wrong, 0) << size.first << "x" << size.second;
        cairo_surface_destroy(s);
        std::remove(file.c_str());
    }
}

TEST(PngWriter, RefusesAnImageWithoutPixelsOrAFolder) {
    std::string error;
    EXPECT_FALSE(ostra::hostapp::WritePng(RgbImage{}, ::testing::TempDir() + "x.png", &error));
    EXPECT_EQ(error, "there is no picture to write to " + ::testing::TempDir() + "x.png");
    // The picture is valid here, so the folder is the only reason to refuse. The same string is
    // passed again, and its new message must replace the earlier one.
    EXPECT_FALSE(ostra::hostapp::WritePng(Pattern(2, 2), "/nonexistent-folder/x.png", &error));
    EXPECT_EQ(
        error,
        "cannot write /nonexistent-folder/x.png: the folder /nonexistent-folder does not exist");
}

}  // namespace
}  // namespace ostra::hostapp

#endif
