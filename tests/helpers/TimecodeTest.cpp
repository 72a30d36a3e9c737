/*
 * Checks the reported version and the conversion of a packed timecode into separate numbers and
 * into text. A timecode is one 32-bit word with hours, minutes, seconds and frames in a byte each,
 * hours highest, and the subframe travels beside it as a second word. Text is written into a
 * buffer filled with '#', so the tests can see both what was written and which bytes were left
 * alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "helpers/PalluxHelper.h"

namespace {

// Nothing is masked, so each field must be at most 255 or it would spill into the one above.
// Timecode(1, 2, 3, 4) is 0x01020304.
unsigned int Timecode(unsigned h, unsigned m, unsigned s, unsigned f) {
    return h << 24 | m << 16 | s << 8 | f;
}

// Returns all 64 bytes, with the terminator and the filler after it, so callers can look past the
// end of the text. The length is only what the function is told and must not exceed 64.
std::string Stringify(unsigned int timecode, unsigned int subframe, int length = 64) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_TRUE(PalluxHelper::TimecodeStringify(timecode, subframe, buffer, length));
    return std::string(buffer, sizeof buffer);
}

TEST(Version, IsTwoFourZeroZero) {
    // Filled with nines, which match none of the expected numbers, so a byte left unwritten is
    // noticed.
    unsigned char version[4] = {9, 9, 9, 9};
    EXPECT_EQ(PalluxHelper::PalluxVersion(version), 0);
    EXPECT_EQ(version[0], 2);
    EXPECT_EQ(version[1], 4);
    EXPECT_EQ(version[2], 0);
    EXPECT_EQ(version[3], 0);
}

TEST(Timecode, DecodesPlainBinaryFieldsHighestFirst) {
    int h = -1, m = -1, s = -1, f = -1, sub = -1;
    EXPECT_TRUE(PalluxHelper::DecodeTimecode(Timecode(1, 2, 3, 4), 0, &h, &m, &s, &f, &sub));
    EXPECT_EQ((std::vector<int>{h, m, s, f, sub}), (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_TRUE(PalluxHelper::DecodeTimecode(0xFFFFFFFFu, 0xFFFFFFFFu, &h, &m, &s, &f, &sub));
    // The subframe is handed out as a signed int, so 0xFFFFFFFF becomes -1, while each timecode
    // byte stays unsigned and gives 255.
    EXPECT_EQ((std::vector<int>{h, m, s, f, sub}), (std::vector<int>{255, 255, 255, 255, -1}));
}

TEST(Timecode, PrintsZeroPaddedUnlimitedFields) {
    // Fields are plain binary and not range-checked: 0x12 minutes prints as 18, and 75 minutes
    // stays 75. Two digits are a minimum, so 200 hours takes three. The subframe prints as signed,
    // without padding.
    const struct {
        unsigned int timecode;
        unsigned int subframe;
        const char* text;
    } cases[] = {
        {Timecode(1, 2, 3, 4), 0, "01:02:03:04.0"},
        {0, 0, "00:00:00:00.0"},
        {Timecode(200, 0, 0, 0), 0, "200:00:00:00.0"},
        {Timecode(0, 75, 0, 0), 0, "00:75:00:00.0"},
        {Timecode(0, 0x12, 0, 0), 0, "00:18:00:00.0"},
        {0, 0xFFFFFFFFu, "00:00:00:00.-1"},
        {0, 0x80000000u, "00:00:00:00.-2147483648"},
        {Timecode(255, 255, 255, 255), 0x80000000u, "255:255:255:255.-2147483648"},
        {Timecode(23, 59, 59, 29), 7, "23:59:59:29.7"},
    };
    for (const auto& c : cases) {
        const std::string text = Stringify(c.timecode, c.subframe);
        // c_str() ends the comparison at the terminator, leaving out the filler behind it.
        EXPECT_EQ(text.c_str(), std::string(c.text)) << c.text;
    }
    // The longest possible text: with its terminator it needs 28 bytes, the length used with the
    // null buffer in the next test.
    EXPECT_EQ(std::strlen("255:255:255:255.-2147483648"), 27u);
}

TEST(Timecode, ShortBufferGetsWhatFitsAndNothingBeyond) {
    const unsigned int tc = Timecode(1, 2, 3, 4);
    // 13 characters and the terminator need 14.
    EXPECT_EQ(Stringify(tc, 0, 14).substr(0, 15), std::string("01:02:03:04.0\0#", 15));
    // The length counts the terminator: with 13, twelve characters are kept, the final 0 is
    // dropped, and the fourteenth byte is still filler. The explicit sizes keep the text after the
    // embedded terminator in the expected strings.
    EXPECT_EQ(Stringify(tc, 0, 13).substr(0, 14), std::string("01:02:03:04.\0#", 14));
    EXPECT_EQ(Stringify(tc, 0, 5).substr(0, 6), std::string("01:0\0#", 6));
    EXPECT_EQ(Stringify(tc, 0, 1).substr(0, 2), std::string("\0#", 2));
    // With a length of zero or less not even a terminator is written, yet the call still returns
    // true, as Stringify checks.
    EXPECT_EQ(Stringify(tc, 0, 0).substr(0, 1), "#");
    EXPECT_EQ(Stringify(tc, 0, -3).substr(0, 1), "#");
    EXPECT_TRUE(PalluxHelper::TimecodeStringify(tc, 0, nullptr, 28));
}

}  // namespace
