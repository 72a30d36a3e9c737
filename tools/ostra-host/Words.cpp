/*
 * Turns one script line into words in a single pass from left to right. Run skips blanks and has
 * Word build each word, which passes double quotes and variables on to their own helpers. They all
 * share one position in the line: each starts at the character that called for it and, when it
 * succeeds, leaves the position just past what it used. They also append to the same string, which
 * is how quoted and bare pieces join. The first error ends the pass, and the words found before it
 * stay in the output.
 */
#include "tools/ostra-host/Words.h"

#include <cctype>

namespace ostra::hostapp {

namespace {

// The carriage return counts too, so a line with a CRLF ending leaves none on its last word.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool StartsName(char c) {
    // The cast matters: isalpha is undefined for negative values, which a plain char may hold.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool InName(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Serves for one Run, as the position is never set back. It keeps references only, so the line and
// the variables must outlive it.
class Splitter {
public:
    Splitter(const std::string& line, const Variables& variables)
        : line_(line), variables_(variables) {}

    bool Run(std::vector<std::string>* words, std::string* error) {
        words->clear();
        while (true) {
            while (i_ < line_.size() && IsBlank(line_[i_])) {
                ++i_;
            }
            // Seen only where a word would start, so a#b stays one word.
            if (i_ >= line_.size() || line_[i_] == '#') {
                return true;
            }
            std::string word;
            if (!Word(&word, error)) {
                return false;
            }
            // Added even when empty, which is how "" becomes a word.
            words->push_back(word);
        }
    }

private:
    // One word, up to the next blank outside quotes.
    bool Word(std::string* word, std::string* error) {
        while (i_ < line_.size() && !IsBlank(line_[i_])) {
            const char c = line_[i_];
            if (c == '\'') {
                // A backslash means nothing in here, so the next single quote always closes. For
                // 'ab' at position 0, end is 3, two characters are taken and the position becomes
                // 4.
                const size_t end = line_.find('\'', i_ + 1);
                if (end == std::string::npos) {
                    *error = "unterminated single quote";
                    return false;
                }
                word->append(line_, i_ + 1, end - i_ - 1);
                i_ = end + 1;
            } else if (c == '"') {
                if (!DoubleQuoted(word, error)) {
                    return false;
                }
            } else if (c == '\\') {
                if (i_ + 1 >= line_.size()) {
                    *error = "the line ends in a backslash";
                    return false;
                }
                word->push_back(line_[i_ + 1]);
                i_ += 2;
            } else if (c == '$') {
                if (!Expand(word, error)) {
                    return false;
                }
            } else {
                word->push_back(c);
                ++i_;
            }
        }
        return true;
    }

    bool DoubleQuoted(std::string* word, std::string* error) {
        ++i_;  // the opening quote
        while (i_ < line_.size()) {
            const char c = line_[i_];
            if (c == '"') {
                ++i_;
                return true;
            }
            // Before any other character the backslash is kept: "\n" gives a backslash and an n.
            if (c == '\\' && i_ + 1 < line_.size() &&
                (line_[i_ + 1] == '$' || line_[i_ + 1] == '"' || line_[i_ + 1] == '\\' ||
                 line_[i_ + 1] == '`')) {
                word->push_back(line_[i_ + 1]);
                i_ += 2;
            } else if (c == '$') {
                if (!Expand(word, error)) {
                    return false;
                }
            } else {
                word->push_back(c);
                ++i_;
            }
        }
        *error = "unterminated double quote";
        return false;
    }

    // At a '$': $NAME or ${NAME}; a '$' before anything else stays as it is.
    bool Expand(std::string* word, std::string* error) {
        // For ${AB}x at position 0, start becomes 2 and end 4, the name is AB, and reading goes on
        // at 5, past the brace. For $AB-x, end is 3 and reading goes on at the dash.
        size_t start = i_ + 1;
        size_t end = start;
        bool braced = false;
        if (start < line_.size() && line_[start] == '{') {
            braced = true;
            ++start;
            end = line_.find('}', start);
            if (end == std::string::npos) {
                *error = "unterminated ${";
                return false;
            }
        } else if (start < line_.size() && StartsName(line_[start])) {
            while (end < line_.size() && InName(line_[end])) {
                ++end;
            }
        } else {
            word->push_back('$');
            ++i_;
            return true;
        }
        const std::string name = line_.substr(start, end - start);
        auto it = variables_.find(name);
        // Only ${} can give an empty name. What stands between braces is not checked as a name,
        // merely looked up.
        if (name.empty() || it == variables_.end()) {
            *error = "unknown variable $" + name;
            return false;
        }
        word->append(it->second);
        i_ = braced ? end + 1 : end;
        return true;
    }

    const std::string& line_;
    const Variables& variables_;
    size_t i_ = 0;
};

}  // namespace

bool SplitWords(const std::string& line, const Variables& variables,
                std::vector<std::string>* words, std::string* error) {
    return Splitter(line, variables).Run(words, error);
}

}  // namespace ostra::hostapp
