// A small JSON reader for the tests, so that they read ostra-host's output as a program would.
// It takes what the writer writes (objects, arrays, strings with the usual escapes, numbers,
// true, false, null) and refuses anything else.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ostra::hostapp {

// One JSON value of whichever kind. Reading sets `type` and the member that belongs to it; the
// others keep their defaults, so asking a value for the wrong kind gives 0, false, an empty text
// or an empty list instead of failing.
struct Json {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;
    std::vector<std::string> order;  // the fields' order

    // Tells an absent field from one that is present and null; operator[] gives a Null value for
    // both.
    bool Has(const std::string& key) const { return fields.count(key) != 0; }
    // A missing key gives a shared Null value instead of an insertion or an exception, so a test
    // can write j["track"].text on a line without that field and get an empty text.
    const Json& operator[](const std::string& key) const {
        static const Json none;
        auto it = fields.find(key);
        return it == fields.end() ? none : it->second;
    }
    // Unlike a missing key, an index past the end throws std::out_of_range.
    const Json& operator[](size_t i) const { return items.at(i); }
    // An item that is not a number comes out as 0, so the result is as long as `items`.
    std::vector<double> Numbers() const {
        std::vector<double> out;
        for (const Json& j : items) {
            out.push_back(j.number);
        }
        return out;
    }
    // The numbers as single-precision values, as the scene holds them.
    std::vector<float> Floats() const {
        std::vector<float> out;
        for (const Json& j : items) {
            // Nine significant digits identify a float: 0.100000001 read as a double and narrowed
            // here is 0.1f again.
            out.push_back(static_cast<float>(j.number));
        }
        return out;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const Json& j : items) {
            out.push_back(j.text);
        }
        return out;
    }
};

// A recursive-descent reader over one string. i_ is the next character to read, and the helpers
// move it past what they accept. The string is held by reference and must outlive the reader, and
// since i_ is not rewound, a reader serves for one Read. After a failure *out may be partly
// filled.
class JsonReader {
public:
    explicit JsonReader(const std::string& s) : s_(s) {}

    bool Read(Json* out) {
        if (!Value(out)) {
            return false;
        }
        Blank();
        // Anything but blanks after the value is a failure, so two objects on one line are
        // refused.
        return i_ == s_.size();
    }

private:
    void Blank() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n')) {
            ++i_;
        }
    }
    bool Literal(const char* word) {
        const std::string w(word);
        // compare() stops at the end of the string, so a cut word such as "tru" is merely unequal.
        // i_ moves on a match alone, which lets Value try the next word from the same place.
        if (s_.compare(i_, w.size(), w) != 0) {
            return false;
        }
        i_ += w.size();
        return true;
    }
    bool Str(std::string* out) {
        if (i_ >= s_.size() || s_[i_] != '"') {
            return false;
        }
        // The loop's ++i_ steps over the character just handled, so each escape below must leave
        // i_ on its own last character.
        for (++i_; i_ < s_.size(); ++i_) {
            char c = s_[i_];
            if (c == '"') {
                ++i_;
                return true;
            }
            // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
            // there and be taken for a control character.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (++i_ >= s_.size()) {
                return false;
            }
            switch (s_[i_]) {
                case '"':
                    out->push_back('"');
                    break;
                case '\\':
                    out->push_back('\\');
                    break;
                case '/':
                    out->push_back('/');
                    break;
                case 'n':
                    out->push_back('\n');
                    break;
                case 't':
                    out->push_back('\t');
                    break;
                case 'r':
                    out->push_back('\r');
                    break;
                case 'b':
                    out->push_back('\b');
                    break;
                case 'f':
                    out->push_back('\f');
                    break;
                case 'u': {
                    // i_ stands on the u, so the four digits are at i_ + 1 to i_ + 4 and the last
                    // of them must exist.
                    if (i_ + 4 >= s_.size()) {
                        return false;
                    }
                    const unsigned long cp =
                        std::strtoul(s_.substr(i_ + 1, 4).c_str(), nullptr, 16);
                    i_ += 4;
                    if (cp < 0x80) {
                        out->push_back(static_cast<char>(cp));
                    } else if (cp < 0x800) {
                        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
                        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                    } else {
                        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
                        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
                    }
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }
    // Chooses the kind by the first character and calls itself for nested values. *out must be
    // freshly constructed: the false and null branches rely on the defaults of `boolean` and
    // `type`.
    bool Value(Json* out) {
        Blank();
        if (i_ >= s_.size()) {
            return false;
        }
        const char c = s_[i_];
        if (c == '{') {
            out->type = Json::Object;
            ++i_;
            Blank();
            // The empty object is settled before the loop, because the loop demands a key each
            // time round; that also refuses a comma before the closing brace.
            if (i_ < s_.size() && s_[i_] == '}') {
                ++i_;
                return true;
            }
            for (;;) {
                std::string key;
                Blank();
                if (!Str(&key)) {
                    return false;
                }
                Blank();
                if (i_ >= s_.size() || s_[i_++] != ':') {
                    return false;
                }
                Json v;
                // A key that occurs twice fails the read, so a test cannot pass on one of two
                // conflicting fields.
                if (!Value(&v) || out->fields.count(key)) {
                    return false;
                }
                out->fields[key] = v;
                out->order.push_back(key);
                Blank();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                // After a value without a comma, the closing brace is all that may follow.
                return i_ < s_.size() && s_[i_++] == '}';
            }
        }
        if (c == '[') {
            out->type = Json::Array;
            ++i_;
            Blank();
            // As with objects, `[]` ends here, and `[1,]` fails because no value starts at the
            // bracket.
            if (i_ < s_.size() && s_[i_] == ']') {
                ++i_;
                return true;
            }
            for (;;) {
                Json v;
                if (!Value(&v)) {
                    return false;
                }
                out->items.push_back(v);
                Blank();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                return i_ < s_.size() && s_[i_++] == ']';
            }
        }
        if (c == '"') {
            out->type = Json::String;
            return Str(&out->text);
        }
        if (Literal("true")) {
            out->type = Json::Bool, out->boolean = true;
            return true;
        }
        if (Literal("false")) {
            out->type = Json::Bool;
            return true;
        }
        if (Literal("null")) {
            return true;
        }
        // What is left must be a number. strtod reports through `end` how far it got; no progress
        // means that no value starts here.
        const char* start = s_.c_str() + i_;
        char* end = nullptr;
        out->number = std::strtod(start, &end);
        if (end == start) {
            return false;
        }
        out->type = Json::Number;
        i_ += static_cast<size_t>(end - start);
        return true;
    }

    const std::string& s_;
    size_t i_ = 0;
};

// Every line of a program's output as JSON; `ok` is cleared when a line is not one object.
inline std::vector<Json> JsonLines(const std::string& output, bool* ok) {
    std::vector<Json> out;
    std::istringstream in(output);
    std::string line;
    *ok = true;
    while (std::getline(in, line)) {
        Json j;
        // A bad line clears `ok` but is still appended below, so index i of the result stays line
        // i of the output. An empty line counts as bad; empty output gives no entries and leaves
        // `ok` true.
        if (!JsonReader(line).Read(&j) || j.type != Json::Object) {
            *ok = false;
        }
        out.push_back(j);
    }
    return out;
}

}  // namespace ostra::hostapp
