/*
 * Turns an RGB picture into PNG bytes in memory and writes them out in one go. EncodePng puts a
 * filter byte before each row, Stored wraps the rows as a zlib stream, and Chunk frames each part
 * with its length and checksum. EncodePng does not check the picture's dimensions against its
 * data; WritePng does so before calling it.
 */
#include "tools/ostra-host/PngWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ostra::hostapp {

namespace {

// Built once, on first use. Each entry is the CRC step for one byte value, worked out bit by bit:
// 128 shifts down to 1 after seven rounds, and the eighth yields 0xEDB88320.
const std::array<std::uint32_t, 256>& CrcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// PNG integers are big-endian: 258 is written 00 00 01 02.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// A chunk: length, type, data, and the CRC of type and data.
void Chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
    // The length counts the data alone, not the type or the CRC.
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // PNG's CRC starts with all bits set and is inverted at the end.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = start; i < out.size(); ++i) {
        crc = CrcTable()[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    }
    Put32(out, crc ^ 0xFFFFFFFFu);
}

// The zlib stream of `raw` in stored blocks of at most 65535 bytes.
std::vector<std::uint8_t> Stored(const std::vector<std::uint8_t>& raw) {
    // The zlib header: read as one big-endian number, the two bytes must be a multiple of 31, and
    // 0x7801 is 31 * 991.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once because even empty input needs a final block. 70000 bytes make
    // blocks of 65535 and 4465.
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        // Block lengths are little-endian, followed by their complement: 4465 is 71 11 8E EE.
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32 of the raw bytes, without the block headers. Reducing at every step keeps both sums
    // within 16 bits; a single byte 5 gives a = 6, b = 6.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    return z;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbImage& image) {
    // A 2 by 2 picture has 6 bytes a row, and 14 in raw with the filter bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    std::vector<std::uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // no filter
        const auto row = image.rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * y);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, static_cast<std::uint32_t>(image.width));
    Put32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
    // IHDR must come first and IEND last.
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", Stored(raw));
    Chunk(out, "IEND", {});
    return out;
}

std::string WriteFailure(const std::string& file, const std::string& cause) {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    // The error_code form does not throw; a folder that cannot be examined counts as missing. A
    // bare file name has no folder to check.
    std::error_code ignored;
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored))
        return "cannot write " + file + ": the folder " + folder.string() + " does not exist";
    return "cannot write " + file + (cause.empty() ? "" : ": " + cause);
}

bool WritePng(const RgbImage& image, const std::string& file, std::string* error) {
    // The cast comes first so that the product is computed in size_t rather than int.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
        *error = "there is no picture to write to " + file;
        return false;
    }
    const std::vector<std::uint8_t> bytes = EncodePng(image);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        *error = WriteFailure(file, std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes buffered bytes, so a full disk may show only here. It happens before either
    // result is tested, so the file is closed after a short write too.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        *error = WriteFailure(file, "");
        return false;
    }
    return true;
}

}  // namespace ostra::hostapp
