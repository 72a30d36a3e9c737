// One JSON object per output line. Fields keep the order they are added in; numbers are
// written with 9 significant digits (enough to give back every single-precision value), and
// a value that is not a finite number is written as null.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostra::hostapp {

std::string JsonNumber(double value);
// A quoted, escaped JSON string. Bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);

class JsonObject {
public:
    JsonObject& String(const char* key, const std::string& value);
    JsonObject& Int(const char* key, int64_t value);
    JsonObject& Number(const char* key, double value);
    JsonObject& Bool(const char* key, bool value);
    JsonObject& Null(const char* key);
    JsonObject& Numbers(const char* key, const float* values, int count);
    JsonObject& Numbers(const char* key, const std::vector<double>& values);
    JsonObject& Strings(const char* key, const std::vector<std::string>& values);
    // A value already written as JSON.
    JsonObject& Raw(const char* key, const std::string& json);

    // The object on one line, without a line end.
    std::string Text() const { return "{" + body_ + "}"; }

private:
    void Key(const char* key);
    std::string body_;
};

}  // namespace ostra::hostapp
