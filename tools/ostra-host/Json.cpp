/*
 * Builds the text of one JSON object piece by piece. Each typed method turns its value into JSON
 * and hands it to Raw, which has Key write the comma and quoted name, then appends the value to
 * body_. Text() only wraps body_ in braces, so it can be called between additions. Keys are not
 * compared, so adding one twice writes it twice.
 */
#include "tools/ostra-host/Json.h"

#include <cmath>
#include <cstdio>

namespace ostra::hostapp {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8Length(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    unsigned int cp = 0;
    // C0 and C1 could only begin overlong forms, and F5 and up would pass U+10FFFF. ASCII also
    // gives 0, so the caller must deal with it first.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) {
        return 0;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

}  // namespace

std::string JsonNumber(double value) {
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(value)) {
        return "null";
    }
    if (value == 0.0) {
        return "0";  // also for -0, which some readers refuse
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n') {
            out += "\\n", ++i;
        } else if (c == '\t') {
            out += "\\t", ++i;
        } else if (c == '\r') {
            out += "\\r", ++i;
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (size_t n = Utf8Length(text, i)) {
            out.append(text, i, n);
            i += n;
        } else {
            // Only one byte is skipped, so reading resumes at the next: E2 82 41 gives two
            // replacements, then A.
            out += "\\ufffd";
            ++i;
        }
    }
    return out + "\"";
}

void JsonObject::Key(const char* key) {
    // An empty body_ means this is the first field, which takes no comma.
    if (!body_.empty()) {
        body_ += ',';
    }
    body_ += JsonString(key);
    body_ += ':';
}

JsonObject& JsonObject::String(const char* key, const std::string& value) {
    return Raw(key, JsonString(value));
}

JsonObject& JsonObject::Int(const char* key, int64_t value) {
    return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Number(const char* key, double value) {
    return Raw(key, JsonNumber(value));
}

JsonObject& JsonObject::Bool(const char* key, bool value) {
    return Raw(key, value ? "true" : "false");
}

JsonObject& JsonObject::Null(const char* key) {
    return Raw(key, "null");
}

JsonObject& JsonObject::Numbers(const char* key, const float* values, int count) {
    // A count of zero or less gives an empty list.
    std::vector<double> v(values, values + (count > 0 ? count : 0));
    return Numbers(key, v);
}

JsonObject& JsonObject::Numbers(const char* key, const std::vector<double>& values) {
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        list += (i ? "," : "") + JsonNumber(values[i]);
    }
    return Raw(key, list + "]");
}

JsonObject& JsonObject::Strings(const char* key, const std::vector<std::string>& values) {
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        list += (i ? "," : "") + JsonString(values[i]);
    }
    return Raw(key, list + "]");
}

// The value is inserted unchecked, so the caller must pass one complete JSON value.
JsonObject& JsonObject::Raw(const char* key, const std::string& json) {
    Key(key);
    body_ += json;
    return *this;
}

}  // namespace ostra::hostapp
