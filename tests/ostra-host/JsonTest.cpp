// The output lines: numbers to 9 significant digits, strings escaped, fields in order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "tools/ostra-host/Json.h"

namespace ostra::hostapp {
namespace {

TEST(JsonNumbers, NineSignificantDigitsGiveEverySingleBack) {
    EXPECT_EQ(JsonNumber(95), "95");
    EXPECT_EQ(JsonNumber(-0.5), "-0.5");
    // 0.1f widened to double is 0.10000000149..., which rounds to this at nine digits.
    EXPECT_EQ(JsonNumber(0.1f), "0.100000001");
    // Twelve integer digits do not fit in nine, so the number is rounded and takes an exponent.
    EXPECT_EQ(JsonNumber(123456789012.0), "1.23456789e+11");
    // Every float survives the trip through its text.
    for (float f : {0.1f, 1.0f / 3.0f, -1234.5678f, 3.4e38f, 1.17549435e-38f, 0.70710678f}) {
        // Reads the text back as a double and narrows it, as Json::Floats does. The values include
        // ones near both ends of the normal float range.
        EXPECT_EQ(static_cast<float>(std::strtod(JsonNumber(f).c_str(), nullptr)), f) << f;
    }
}

TEST(JsonNumbers, WhatJsonCannotHoldIsNullAndNoMinusZero) {
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(JsonNumber(-std::numeric_limits<double>::infinity()), "null");
    // JSON would allow -0, but the writer drops the sign so that equal values print alike.
    EXPECT_EQ(JsonNumber(-0.0), "0");
}

TEST(JsonStrings, EscapeQuotesControlsAndBadBytes) {
    EXPECT_EQ(JsonString("Dancer L Hand"), "\"Dancer L Hand\"");
    EXPECT_EQ(JsonString("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
    EXPECT_EQ(JsonString("a\nb\tc\rd\x01\x7f"), "\"a\\nb\\tc\\rd\\u0001\\u007f\"");
    // Well-formed sequences of two and three bytes pass through unchanged.
    EXPECT_EQ(JsonString("caf\xc3\xa9 \xe2\x82\xac"), "\"caf\xc3\xa9 \xe2\x82\xac\"");
    // A lone continuation byte, a cut sequence, an overlong form and a surrogate.
    EXPECT_EQ(JsonString("\x80"), "\"\\ufffd\"");
    // The replacement is per byte, not per sequence: the two bytes of the cut sequence give two
    // marks, and the three of the surrogate below give three.
    EXPECT_EQ(JsonString("ab\xe2\x82"), "\"ab\\ufffd\\ufffd\"");
    EXPECT_EQ(JsonString("\xc0\xaf"), "\"\\ufffd\\ufffd\"");
    EXPECT_EQ(JsonString("\xed\xa0\x80"), "\"\\ufffd\\ufffd\\ufffd\"");
}

TEST(JsonObjects, KeepTheOrderOfTheirFields) {
    const float value[] = {1.5f, -2.0f, 0.25f};
    // Covers both forms of Numbers, pointer with count and vector. The empty vector must print as
    // [] and not as null.
    const std::string text = JsonObject()
                                 .String("node", "Dancer")
                                 .String("track", "position")
                                 .Int("time", -48)
                                 .Numbers("value", value, 3)
                                 .Bool("ok", false)
                                 .Null("none")
                                 .Strings("entries", {"Biped 1", "Rigid Body 1"})
                                 .Numbers("empty", std::vector<double>())
                                 .Text();
    EXPECT_EQ(text,
              "{\"node\":\"Dancer\",\"track\":\"position\",\"time\":-48,\"value\":[1.5,-2,0.25],"
              "\"ok\":false,\"none\":null,\"entries\":[\"Biped 1\",\"Rigid Body 1\"],"
              "\"empty\":[]}");
    EXPECT_EQ(JsonObject().Text(), "{}");
}

}  // namespace
}  // namespace ostra::hostapp
