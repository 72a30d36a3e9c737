// A small PNG writer for pictures the program takes itself: 8-bit RGB rows, stored in
// uncompressed deflate blocks (a valid PNG that every reader takes, only larger).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostra::hostapp {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom
};

// The whole file's bytes.
std::vector<std::uint8_t> EncodePng(const RgbImage& image);

// Why `file` could not be written, for a message: "cannot write FILE: " and the folder that
// does not exist when that is the cause, else `cause`.
std::string WriteFailure(const std::string& file, const std::string& cause);

// Writes the file. False with `error` set when the image is empty or cannot be written.
bool WritePng(const RgbImage& image, const std::string& file, std::string* error);

}  // namespace ostra::hostapp
