/*
 * Turns the text of a resource script into dialog templates in memory and finds one of them by
 * number or name. The lexer cuts the text into tokens and hands preprocessor lines back whole; the
 * parser applies those lines as it advances, so a #define counts from where it stands, and builds
 * a template for each dialog while stepping over other resources. Both report trouble by throwing
 * a ParseError, which ends the parse at the first error and which ParseResourceScript turns into a
 * false result with a message. Lookup works on the finished list and relies on names having been
 * put in capitals during the parse.
 */
#include "host/standin/ui/posix/ResourceScript.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <utility>

#include "platform/ui/WinUser.h"

namespace ostra::standin {
namespace {

// The names a resource script may use without defining them.
const std::map<std::string, std::int64_t>& StandardNames() {
    // Built once, on first use. Unary looks here after the script's own #defines, so a script can
    // give one of these names another value. The match is case-sensitive, unlike that of the
    // statement keywords.
    static const std::map<std::string, std::int64_t> names = {
        {"IDC_STATIC", -1},
        {"IDOK", IDOK},
        {"IDCANCEL", IDCANCEL},
        {"IDABORT", IDABORT},
        {"IDRETRY", IDRETRY},
        {"IDIGNORE", IDIGNORE},
        {"IDYES", IDYES},
        {"IDNO", IDNO},
        {"WS_OVERLAPPED", WS_OVERLAPPED},
        {"WS_POPUP", WS_POPUP},
        {"WS_CHILD", WS_CHILD},
        {"WS_MINIMIZE", WS_MINIMIZE},
        {"WS_VISIBLE", WS_VISIBLE},
        {"WS_DISABLED", WS_DISABLED},
        {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
        {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
        {"WS_MAXIMIZE", WS_MAXIMIZE},
        {"WS_CAPTION", WS_CAPTION},
        {"WS_BORDER", WS_BORDER},
        {"WS_DLGFRAME", WS_DLGFRAME},
        {"WS_VSCROLL", WS_VSCROLL},
        {"WS_HSCROLL", WS_HSCROLL},
        {"WS_SYSMENU", WS_SYSMENU},
        {"WS_THICKFRAME", WS_THICKFRAME},
        {"WS_GROUP", WS_GROUP},
        {"WS_TABSTOP", WS_TABSTOP},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX},
        {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
        {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW},
        {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME},
        {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY},
        {"WS_EX_TOPMOST", WS_EX_TOPMOST},
        {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
        {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW},
        {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE},
        {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
        {"WS_EX_CONTEXTHELP", WS_EX_CONTEXTHELP},
        {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
        {"WS_EX_APPWINDOW", WS_EX_APPWINDOW},
        {"DS_ABSALIGN", DS_ABSALIGN},
        {"DS_SYSMODAL", DS_SYSMODAL},
        {"DS_3DLOOK", DS_3DLOOK},
        {"DS_FIXEDSYS", DS_FIXEDSYS},
        {"DS_NOFAILCREATE", DS_NOFAILCREATE},
        {"DS_LOCALEDIT", DS_LOCALEDIT},
        {"DS_SETFONT", DS_SETFONT},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"DS_NOIDLEMSG", DS_NOIDLEMSG},
        {"DS_SETFOREGROUND", DS_SETFOREGROUND},
        {"DS_CONTROL", DS_CONTROL},
        {"DS_CENTER", DS_CENTER},
        {"DS_CENTERMOUSE", DS_CENTERMOUSE},
        {"DS_CONTEXTHELP", DS_CONTEXTHELP},
        {"DS_SHELLFONT", DS_SHELLFONT},
        {"SS_LEFT", SS_LEFT},
        {"SS_CENTER", SS_CENTER},
        {"SS_RIGHT", SS_RIGHT},
        {"SS_ICON", SS_ICON},
        {"SS_SIMPLE", SS_SIMPLE},
        {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP},
        {"SS_ETCHEDHORZ", SS_ETCHEDHORZ},
        {"SS_NOPREFIX", SS_NOPREFIX},
        {"SS_NOTIFY", SS_NOTIFY},
        {"SS_CENTERIMAGE", SS_CENTERIMAGE},
        {"SS_SUNKEN", SS_SUNKEN},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON},
        {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_CHECKBOX", BS_CHECKBOX},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
        {"BS_RADIOBUTTON", BS_RADIOBUTTON},
        {"BS_3STATE", BS_3STATE},
        {"BS_AUTO3STATE", BS_AUTO3STATE},
        {"BS_GROUPBOX", BS_GROUPBOX},
        {"BS_USERBUTTON", BS_USERBUTTON},
        {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
        {"BS_PUSHBOX", BS_PUSHBOX},
        {"BS_OWNERDRAW", BS_OWNERDRAW},
        {"BS_LEFTTEXT", BS_LEFTTEXT},
        {"BS_TEXT", BS_TEXT},
        {"BS_ICON", BS_ICON},
        {"BS_BITMAP", BS_BITMAP},
        {"BS_LEFT", BS_LEFT},
        {"BS_RIGHT", BS_RIGHT},
        {"BS_CENTER", BS_CENTER},
        {"BS_TOP", BS_TOP},
        {"BS_BOTTOM", BS_BOTTOM},
        {"BS_VCENTER", BS_VCENTER},
        {"BS_PUSHLIKE", BS_PUSHLIKE},
        {"BS_MULTILINE", BS_MULTILINE},
        {"BS_NOTIFY", BS_NOTIFY},
        {"BS_FLAT", BS_FLAT},
        {"ES_LEFT", ES_LEFT},
        {"ES_CENTER", ES_CENTER},
        {"ES_RIGHT", ES_RIGHT},
        {"ES_MULTILINE", ES_MULTILINE},
        {"ES_UPPERCASE", ES_UPPERCASE},
        {"ES_LOWERCASE", ES_LOWERCASE},
        {"ES_PASSWORD", ES_PASSWORD},
        {"ES_AUTOVSCROLL", ES_AUTOVSCROLL},
        {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
        {"ES_NOHIDESEL", ES_NOHIDESEL},
        {"ES_OEMCONVERT", ES_OEMCONVERT},
        {"ES_READONLY", ES_READONLY},
        {"ES_WANTRETURN", ES_WANTRETURN},
        {"ES_NUMBER", ES_NUMBER},
        {"CBS_SIMPLE", CBS_SIMPLE},
        {"CBS_DROPDOWN", CBS_DROPDOWN},
        {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
        {"CBS_OWNERDRAWFIXED", CBS_OWNERDRAWFIXED},
        {"CBS_OWNERDRAWVARIABLE", CBS_OWNERDRAWVARIABLE},
        {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL},
        {"CBS_OEMCONVERT", CBS_OEMCONVERT},
        {"CBS_SORT", CBS_SORT},
        {"CBS_HASSTRINGS", CBS_HASSTRINGS},
        {"CBS_NOINTEGRALHEIGHT", CBS_NOINTEGRALHEIGHT},
        {"CBS_DISABLENOSCROLL", CBS_DISABLENOSCROLL},
        {"CBS_UPPERCASE", CBS_UPPERCASE},
        {"CBS_LOWERCASE", CBS_LOWERCASE},
        {"LBS_NOTIFY", 0x0001},
        {"LBS_SORT", 0x0002},
        {"LBS_STANDARD", 0x00A00003},
    };
    return names;
}

// The cast to unsigned char matters: toupper is undefined for the negative values that a plain
// char can hold.
std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// A fresh token is of kind End, so the lexer returns one unchanged when the text runs out. For a
// string, text holds the contents with the quotes removed and the escapes resolved.
struct Token {
    enum Kind { End, Name, Number, String, Punct } kind = End;
    std::string text;  // name, string contents or punctuation
    std::int64_t value = 0;
    int line = 0;
};

// Puts the line number into the message itself, so what() can be shown as it is.
// ParseResourceScript catches this type and no other.
struct ParseError : std::runtime_error {
    ParseError(int line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

// Splits the script into tokens, handling comments and preprocessor lines on the way.
class Lexer {
public:
    explicit Lexer(std::string text) : text_(std::move(text)) {}

    // What follows the last token, unlexed.
    std::string Rest() const { return pos_ < text_.size() ? text_.substr(pos_) : std::string(); }

    // Preprocessor lines are handed back whole, without the '#'.
    bool NextDirective(std::string* directive, int* line) {
        // Skipping first moves past blank lines and comments and updates atLineStart_, so an
        // indented '#' still opens a directive while one after a token on the same line does not.
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == '#' && atLineStart_) {
            *line = line_;
            ++pos_;
            directive->clear();
            while (pos_ < text_.size() && text_[pos_] != '\n') {
                // A backslash at the end of the line joins the next one to it. Both characters are
                // dropped, but the line is counted so that later errors name the right place.
                if (text_[pos_] == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
                    pos_ += 2;
                    ++line_;
                    continue;
                }
                // The loop stops before the closing newline and leaves it for SkipSpace, which
                // counts it and marks the start of the next line.
                directive->push_back(text_[pos_++]);
            }
            return true;
        }
        return false;
    }

    Token Next() {
        SkipSpace();
        Token t;
        t.line = line_;
        // Cleared after the skip, which may have set it. From here to the next newline a '#' is no
        // directive and ends up as an unexpected character.
        atLineStart_ = false;
        if (pos_ >= text_.size()) {
            return t;
        }
        const char c = text_[pos_];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            t.kind = Token::Name;
            while (pos_ < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
                t.text.push_back(text_[pos_++]);
            }
            return t;
        }
        // A number starts with a digit. A sign is a token of its own, so -1 arrives as '-' and 1
        // and is put together in Unary.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            t.kind = Token::Number;
            ReadNumber(&t);
            return t;
        }
        if (c == '"') {
            t.kind = Token::String;
            ReadString(&t);
            return t;
        }
        // One character makes one token. '#' is left out because NextDirective has to take it
        // first.
        static const std::string kPunct = ",|&+-~(){}";
        if (kPunct.find(c) != std::string::npos) {
            t.kind = Token::Punct;
            t.text = std::string(1, c);
            ++pos_;
            return t;
        }
        throw ParseError(line_, std::string("unexpected character '") + c + "'");
    }

private:
    // Skips blanks and both kinds of comment. A newline inside a block comment is counted but does
    // not mark a line start, so a '#' right after such a comment is a directive only if the
    // comment itself began at a line start.
    void SkipSpace() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
                atLineStart_ = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') {
                    ++pos_;
                }
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
                const int startLine = line_;
                pos_ += 2;
                // Looks at two characters at a time, so it stops with one left over when the
                // closing mark is absent. The error then names the line where the comment opened,
                // not the end of the script.
                while (pos_ + 1 < text_.size() && !(text_[pos_] == '*' && text_[pos_ + 1] == '/')) {
                    if (text_[pos_] == '\n') {
                        ++line_;
                    }
                    ++pos_;
                }
                if (pos_ + 1 >= text_.size()) {
                    throw ParseError(startLine, "unterminated comment");
                }
                pos_ += 2;
            } else {
                return;
            }
        }
    }

    // Reads decimal or 0x numbers. A leading zero does not mean octal: 010 is ten.
    void ReadNumber(Token* t) {
        int base = 10;
        if (text_[pos_] == '0' && pos_ + 1 < text_.size() &&
            (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
            base = 16;
            pos_ += 2;
        }
        std::uint64_t v = 0;
        int digits = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            int d;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
                d = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            } else {
                break;
            }
            if (d >= base) {
                break;
            }
            // The value was at most 0xFFFFFFFF before this step, so 64 bits hold the product and
            // the range test below sees the true result. For 0x1F it goes from 1 to 1 * 16 + 15 =
            // 31.
            v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            if (v > 0xFFFFFFFFull) {
                throw ParseError(line_, "number out of range");
            }
            ++digits;
            ++pos_;
        }
        // Catches a bare 0x, which has a prefix but no digits.
        if (digits == 0) {
            throw ParseError(line_, "malformed number");
        }
        // The suffixes L and U are accepted in either case and any number, and do not change the
        // value.
        while (pos_ < text_.size() && (text_[pos_] == 'L' || text_[pos_] == 'l' ||
                                       text_[pos_] == 'U' || text_[pos_] == 'u')) {
            ++pos_;
        }
        // Without this test 12ab would fall apart into the number 12 and the name ab.
        if (pos_ < text_.size() &&
            (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
            throw ParseError(line_, "malformed number");
        }
        t->value = static_cast<std::int64_t>(v);
    }

    // Starts on the opening quote and leaves pos_ just after the closing one. A string has to end
    // on the line it began on.
    void ReadString(Token* t) {
        const int startLine = line_;
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') {
                throw ParseError(startLine, "unterminated string");
            }
            const char c = text_[pos_++];
            if (c == '"') {
                // Two quotes in a row stand for one inside the text, so "say ""hi""" yields say
                // "hi"; a single quote mark ends the string.
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    t->text.push_back('"');
                    ++pos_;
                    continue;
                }
                return;
            }
            // A backslash right before a newline is not treated as an escape: it is stored as a
            // plain character, and the next round reports the unterminated string.
            if (c == '\\' && pos_ < text_.size() && text_[pos_] != '\n') {
                const char e = text_[pos_++];
                switch (e) {
                    case 'n':
                        t->text.push_back('\n');
                        break;
                    case 't':
                        t->text.push_back('\t');
                        break;
                    case 'r':
                        t->text.push_back('\r');
                        break;
                    case 'a':
                        t->text.push_back('\a');
                        break;
                    case '\\':
                    case '"':
                        t->text.push_back(e);
                        break;
                    // An unknown escape keeps its backslash, so \q stays two characters.
                    default:
                        t->text.push_back('\\');
                        t->text.push_back(e);
                        break;
                }
                continue;
            }
            t->text.push_back(c);
        }
    }

    const std::string text_;
    std::size_t pos_ = 0;
    // Counts from 1 in each lexer, including the short-lived ones made for a single directive,
    // whose own numbers say nothing about the place in the script.
    int line_ = 1;
    bool atLineStart_ = true;
};

// Bounds the recursion of Unary, so a long run of brackets or signs ends in a ParseError and does
// not exhaust the stack.
constexpr int kMaxNesting = 64;

// A recursive descent parser with one token of lookahead. Its grammar methods start with cur_ on
// their first token and leave it on the first token they did not use; a new one has to keep to
// this, or its callers lose their place.
class Parser {
public:
    // Loads the first token, so cur_ is valid before any other method looks at it.
    explicit Parser(std::string text) : lexer_(std::move(text)) { Advance(); }

    std::vector<DialogTemplate> ParseAll() {
        std::vector<DialogTemplate> dialogs;
        while (cur_.kind != Token::End) {
            // LANGUAGE and STRINGTABLE have no resource name in front, so they are tested first;
            // otherwise the word itself would be taken for a name.
            if (IsWord("LANGUAGE")) {
                Advance();
                Expr();
                Expect(",");
                Expr();
                continue;
            }
            if (IsWord("STRINGTABLE")) {
                Advance();
                SkipToBlockAndBlock();
                continue;
            }
            // A copy, because Advance overwrites cur_ and Dialog still needs the name after the
            // type has been read.
            Token name = cur_;
            if (name.kind != Token::Number && name.kind != Token::Name &&
                name.kind != Token::String) {
                throw ParseError(name.line, "a resource name was expected");
            }
            Advance();
            if (cur_.kind != Token::Name) {
                throw ParseError(cur_.line, "a resource type was expected");
            }
            const std::string type = Upper(cur_.text);
            if (type == "DIALOG" || type == "DIALOGEX") {
                Advance();
                dialogs.push_back(Dialog(name, type == "DIALOGEX"));
            } else {
                // Other resources are stepped over, but their tokens still pass through the lexer,
                // so a character it does not know fails the script here too.
                SkipResource(type);
            }
        }
        return dialogs;
    }

private:
    // ---- Tokens ----

    void Advance() {
        // Several directives may follow one another, so they are used up in a loop before the next
        // token is read. Definitions are thereby up to date when the new cur_ is evaluated.
        std::string directive;
        int line = 0;
        while (lexer_.NextDirective(&directive, &line)) {
            Directive(directive, line);
        }
        cur_ = lexer_.Next();
    }

    // The word to compare must be given in capitals, since just the token is converted. A quoted
    // string does not match, even with the same letters.
    bool IsWord(const char* word) const {
        return cur_.kind == Token::Name && Upper(cur_.text) == word;
    }
    bool IsPunct(const char* p) const { return cur_.kind == Token::Punct && cur_.text == p; }
    bool IsBegin() const { return IsWord("BEGIN") || IsPunct("{"); }
    bool IsEnd() const { return IsWord("END") || IsPunct("}"); }

    void Expect(const char* p) {
        if (!IsPunct(p)) {
            throw ParseError(cur_.line, std::string("'") + p + "' was expected");
        }
        Advance();
    }

    // For optional parts: consumes the mark if it is there and otherwise leaves cur_ alone, where
    // Expect would throw.
    bool Accept(const char* p) {
        if (IsPunct(p)) {
            Advance();
            return true;
        }
        return false;
    }

    std::string ExpectString() {
        if (cur_.kind != Token::String) {
            throw ParseError(cur_.line, "a quoted text was expected");
        }
        std::string s = cur_.text;
        Advance();
        return s;
    }

    // ---- Preprocessor lines ----

    void Directive(const std::string& text, int line) {
        // The directive gets a lexer of its own, so reading it does not disturb the position in
        // the script.
        Lexer lex(text);
        Token word = lex.Next();
        const std::string w = word.kind == Token::Name ? word.text : "";
        // Included files are not opened, so names they would define are unknown unless
        // StandardNames has them or the script defines them. A lone '#' is passed over as well.
        if (w == "include" || w == "pragma" || w.empty()) {
            return;
        }
        if (w == "define") {
            Token name = lex.Next();
            if (name.kind != Token::Name) {
                throw ParseError(line, "#define needs a name");
            }
            // The value is an expression of what is known so far.
            Parser value(lex.Rest());
            // Copying after construction is early enough: the constructor reads the first token
            // without looking up its value. The copy also means nothing the inner parser does can
            // alter this one's definitions.
            value.defines_ = defines_;
            // A #define without a value counts as 1.
            if (value.cur_.kind == Token::End) {
                defines_[name.text] = 1;
                return;
            }
            try {
                const std::int64_t v = value.Expr();
                // Something left after the expression, as in 5 6, makes the value invalid instead
                // of being dropped.
                if (value.cur_.kind != Token::End) {
                    throw ParseError(line, "#define " + name.text + " is not a number");
                }
                // A later #define of the same name replaces the value. What is stored is a number
                // and not text, so changing a name used in the expression afterwards does not
                // affect it.
                defines_[name.text] = v;
            } catch (const ParseError&) {
                // The inner parser counts lines from 1 within the directive, so its error is
                // replaced by one with the script's line.
                throw ParseError(line, "#define " + name.text + " is not a number");
            }
            return;
        }
        if (w == "undef") {
            Token name = lex.Next();
            defines_.erase(name.text);
            return;
        }
        // Conditionals such as #ifdef end here with an error. Ignoring them would let the contents
        // of both branches through.
        throw ParseError(line, "#" + w + " is not supported");
    }

    // ---- Expressions ----

    std::int64_t Expr(int depth = 0) {
        // '|' binds loosest. The depth is passed on unchanged because a long chain of terms runs
        // in this loop and adds no recursion.
        std::int64_t v = Additive(depth);
        while (Accept("|")) {
            v |= Additive(depth);
        }
        return v;
    }

    // '+', '-' and '&' share one level and are taken from left to right, unlike in C: 6 & 3 + 1
    // gives 2 + 1 = 3, where C would compute 6 & 4 = 4.
    std::int64_t Additive(int depth) {
        std::int64_t v = Unary(depth);
        for (;;) {
            if (Accept("+")) {
                v = Wrap(v + Unary(depth));
            } else if (Accept("-")) {
                v = Wrap(v - Unary(depth));
            } else if (Accept("&")) {
                v &= Unary(depth);
            } else {
                return v;
            }
        }
    }

    std::int64_t Unary(int depth) {
        // Signs and brackets raise the depth by one at a time, so both kinds of nesting count
        // towards the same limit.
        if (depth > kMaxNesting) {
            throw ParseError(cur_.line, "expression nested too deeply");
        }
        if (Accept("-")) {
            return Wrap(-Unary(depth + 1));
        }
        if (Accept("~")) {
            return Wrap(~Unary(depth + 1));
        }
        if (Accept("(")) {
            const std::int64_t v = Expr(depth + 1);
            Expect(")");
            return v;
        }
        if (cur_.kind == Token::Number) {
            const std::int64_t v = cur_.value;
            Advance();
            return v;
        }
        if (cur_.kind == Token::Name) {
            // The script's own definitions come before the standard names. An unknown name is an
            // error and not 0, so a misspelt style does not vanish unnoticed.
            const auto d = defines_.find(cur_.text);
            std::int64_t v;
            if (d != defines_.end()) {
                v = d->second;
            } else {
                const auto s = StandardNames().find(cur_.text);
                if (s == StandardNames().end()) {
                    throw ParseError(cur_.line, "unknown name " + cur_.text);
                }
                v = s->second;
            }
            // The value has been copied by now, which matters because Advance may run an #undef or
            // #define for the very name d points to.
            Advance();
            return v;
        }
        throw ParseError(cur_.line, "a number was expected");
    }

    // Keeps values in 32 bits, as the resource compiler does.
    static std::int64_t Wrap(std::int64_t v) {
        // Takes the low 32 bits and reads them as signed: 0xFFFFFFFF becomes -1 and 0x80000000
        // becomes -2147483648.
        return static_cast<std::int64_t>(static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFull)));
    }

    // A style: terms joined by |, each setting its bits, or clearing them after NOT, starting
    // from the statement's default.
    DWORD Style(DWORD base) {
        // Terms are read with Additive so that '|' is left to this loop and a NOT covers just its
        // own term. From WS_CHILD | WS_VISIBLE, which is 0x50000000, NOT WS_VISIBLE | WS_TABSTOP
        // goes to 0x40000000 and then to 0x40010000. The order counts, as a later term can set
        // again what an earlier one cleared.
        DWORD v = base;
        do {
            if (IsWord("NOT")) {
                Advance();
                v &= ~static_cast<DWORD>(Additive(0));
            } else {
                v |= static_cast<DWORD>(Additive(0));
            }
        } while (Accept("|"));
        return v;
    }

    int Int(std::int64_t lo, std::int64_t hi, const char* what) {
        // Kept before Expr, which moves cur_ to the token after the value, possibly on a later
        // line.
        const int line = cur_.line;
        const std::int64_t v = Expr();
        if (v < lo || v > hi) {
            throw ParseError(line, std::string(what) + " out of range");
        }
        return static_cast<int>(v);
    }

    // The range of a signed 16-bit number.
    int Coordinate() { return Int(-32768, 32767, "coordinate"); }
    // Takes both the signed and the unsigned spelling of a 32-bit id, so -1 and 0xFFFFFFFF both
    // give -1.
    int Id() { return static_cast<int>(Wrap(Int(INT32_MIN, UINT32_MAX, "id"))); }

    // ---- Resources ----

    DialogTemplate Dialog(const Token& name, bool extended) {
        DialogTemplate d;
        // A number, or a name the script has defined, identifies the dialog by number. Any other
        // name, quoted or not, is stored in capitals, the form FindDialogTemplate compares with.
        // StandardNames is not consulted here.
        if (name.kind == Token::Number) {
            d.numericId = static_cast<int>(name.value);
        } else if (name.kind == Token::Name && defines_.count(name.text)) {
            d.numericId = static_cast<int>(defines_[name.text]);
        } else {
            d.name = Upper(name.text);
        }
        static const char* const kMemoryOptions[] = {"DISCARDABLE", "MOVEABLE", "FIXED",     "PURE",
                                                     "IMPURE",      "PRELOAD",  "LOADONCALL"};
        // The options may come in any order and may repeat, so the list is gone through again
        // until a whole pass finds none.
        for (bool more = true; more;) {
            more = false;
            for (const char* option : kMemoryOptions) {
                if (IsWord(option)) {
                    Advance();
                    more = true;
                }
            }
        }
        d.x = Coordinate();
        Expect(",");
        d.y = Coordinate();
        Expect(",");
        d.cx = Coordinate();
        Expect(",");
        d.cy = Coordinate();
        // The help id exists for DIALOGEX alone. After a plain DIALOG the comma stays unread and
        // is refused below as an unknown statement.
        if (extended && Accept(",")) {
            Expr();  // help id
        }
        bool styled = false;
        bool captioned = false;
        bool font = false;
        // The statements before BEGIN may come in any order, and a repeated one overrides the
        // earlier. The flags note what was seen, so the style can be completed once all are known.
        while (!IsBegin()) {
            if (cur_.kind == Token::End) {
                throw ParseError(cur_.line, "BEGIN was expected");
            }
            if (IsWord("STYLE")) {
                Advance();
                // Starts from 0, so an explicit STYLE replaces the default style and does not add
                // to it.
                d.style = Style(0);
                styled = true;
            } else if (IsWord("EXSTYLE")) {
                Advance();
                d.exStyle = static_cast<DWORD>(Expr());
            } else if (IsWord("CAPTION")) {
                Advance();
                d.caption = ExpectString();
                captioned = true;
            } else if (IsWord("FONT")) {
                Advance();
                d.fontSize = Int(0, 32767, "font size");
                Expect(",");
                d.fontFace = ExpectString();
                font = true;
                // These values must be valid expressions but are not kept in the template.
                while (Accept(",")) {
                    Expr();  // weight, italic, character set
                }
            } else if (IsWord("CLASS") || IsWord("MENU")) {
                Advance();
                // The class or menu name is stepped over and leaves no trace in the template.
                if (cur_.kind == Token::String || cur_.kind == Token::Name ||
                    cur_.kind == Token::Number) {
                    Advance();
                } else {
                    throw ParseError(cur_.line, "a name was expected");
                }
            } else if (IsWord("LANGUAGE")) {
                Advance();
                Expr();
                Expect(",");
                Expr();
            } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
                Advance();
                Expr();
            } else {
                throw ParseError(cur_.line, "unknown dialog statement " + cur_.text);
            }
        }
        // Done after the loop because STYLE assigns d.style: had CAPTION or FONT set its bit at
        // once, a STYLE further down would have wiped it out.
        if (!styled) {
            d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        }
        if (captioned) {
            d.style |= WS_CAPTION;
        }
        if (font) {
            d.style |= DS_SETFONT;
        }
        Advance();
        while (!IsEnd()) {
            if (cur_.kind == Token::End) {
                throw ParseError(cur_.line, "END was expected");
            }
            // Item consumes at least one token or throws, so this loop comes to an end.
            d.items.push_back(Item(extended));
        }
        Advance();
        return d;
    }

    // One row for a control keyword: the window class it stands for, the style bits it adds to a
    // visible child, and whether a text comes before the id.
    struct Statement {
        const char* word;
        const char* className;
        DWORD style;
        bool hasText;
    };

    // Reads one control statement. CONTROL spells out its class and style before the rectangle;
    // the short forms take both from the table and may add a style after the rectangle.
    DialogItemTemplate Item(bool extended) {
        static const Statement kStatements[] = {
            {"LTEXT", "Static", SS_LEFT | WS_GROUP, true},
            {"RTEXT", "Static", SS_RIGHT | WS_GROUP, true},
            {"CTEXT", "Static", SS_CENTER | WS_GROUP, true},
            {"GROUPBOX", "Button", BS_GROUPBOX, true},
            {"PUSHBUTTON", "Button", BS_PUSHBUTTON | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
            {"PUSHBOX", "Button", BS_PUSHBOX | WS_TABSTOP, true},
            {"CHECKBOX", "Button", BS_CHECKBOX | WS_TABSTOP, true},
            {"AUTOCHECKBOX", "Button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
            {"RADIOBUTTON", "Button", BS_RADIOBUTTON | WS_TABSTOP, true},
            {"AUTORADIOBUTTON", "Button", BS_AUTORADIOBUTTON | WS_TABSTOP, true},
            {"STATE3", "Button", BS_3STATE | WS_TABSTOP, true},
            {"AUTO3STATE", "Button", BS_AUTO3STATE | WS_TABSTOP, true},
            {"EDITTEXT", "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
            {"COMBOBOX", "ComboBox", CBS_SIMPLE | WS_TABSTOP, false},
            {"LISTBOX", "ListBox", 0x0001 | WS_BORDER, false},
        };
        DialogItemTemplate item;
        // Taken before the keyword is consumed, so the item points to the line its statement
        // starts on.
        item.line = cur_.line;
        if (cur_.kind != Token::Name) {
            throw ParseError(cur_.line, "a control statement was expected");
        }
        const std::string word = Upper(cur_.text);
        Advance();
        const DWORD base = WS_CHILD | WS_VISIBLE;
        if (word == "CONTROL") {
            item.text = Text();
            Expect(",");
            item.id = Id();
            Expect(",");
            item.className = ClassName();
            Expect(",");
            // Starting from the child and visible bits lets a statement hide the control with NOT
            // WS_VISIBLE.
            item.style = Style(base);
            Expect(",");
            Rect(&item);
            if (Accept(",")) {
                item.exStyle = static_cast<DWORD>(Expr());
                if (extended && Accept(",")) {
                    Expr();  // help id
                }
            }
            return item;
        }
        for (const Statement& s : kStatements) {
            if (word != s.word) {
                continue;
            }
            item.className = s.className;
            // EDITTEXT, COMBOBOX and LISTBOX have no text and begin with the id.
            if (s.hasText) {
                item.text = Text();
                Expect(",");
            }
            item.id = Id();
            Expect(",");
            Rect(&item);
            item.style = base | s.style;
            if (Accept(",")) {
                // The given style is applied on top of the keyword's own: NOT WS_TABSTOP on a
                // PUSHBUTTON takes away the tab stop and leaves the rest.
                item.style = Style(item.style);
                if (Accept(",")) {
                    item.exStyle = static_cast<DWORD>(Expr());
                    if (extended && Accept(",")) {
                        Expr();  // help id
                    }
                }
            }
            return item;
        }
        // An unknown keyword fails the whole script, so a dialog does not come out with a control
        // left out.
        throw ParseError(item.line, "unknown control statement " + word);
    }

    std::string Text() {
        // A number in place of the text is stored with a '#' in front: 101 becomes "#101".
        if (cur_.kind == Token::Number) {  // an icon's resource number
            const std::string s = "#" + std::to_string(cur_.value);
            Advance();
            return s;
        }
        return ExpectString();
    }

    std::string ClassName() {
        static const char* const kKnown[] = {"Button",   "Static",  "Edit",
                                             "ComboBox", "ListBox", "ScrollBar"};
        std::string name;
        if (cur_.kind == Token::String || cur_.kind == Token::Name) {
            name = cur_.text;
            Advance();
        } else {
            throw ParseError(cur_.line, "a window class was expected");
        }
        // Known classes are returned in one fixed spelling, so BUTTON and button both become
        // Button. An unknown class keeps the script's spelling.
        for (const char* known : kKnown) {
            if (Upper(name) == Upper(known)) {
                return known;
            }
        }
        return name;
    }

    // Order is x, y, width, height. All four are required, and no comma is consumed after the
    // last, since the caller decides what may follow.
    void Rect(DialogItemTemplate* item) {
        item->x = Coordinate();
        Expect(",");
        item->y = Coordinate();
        Expect(",");
        item->cx = Coordinate();
        Expect(",");
        item->cy = Coordinate();
    }

    // Must be entered with cur_ on BEGIN or '{'. The depth starts at 0, so the test comes after
    // the first token: BEGIN BEGIN END END counts 1, 2, 1, 0 and stops just past the last END.
    // These words inside quotes are strings and do not count.
    void SkipBlock() {
        int depth = 0;
        do {
            if (cur_.kind == Token::End) {
                throw ParseError(cur_.line, "END was expected");
            }
            if (IsBegin()) {
                ++depth;
            } else if (IsEnd()) {
                --depth;
            }
            Advance();
        } while (depth > 0);
    }

    // Steps over whatever stands between the resource type and its block, such as memory options.
    void SkipToBlockAndBlock() {
        while (!IsBegin()) {
            if (cur_.kind == Token::End) {
                throw ParseError(cur_.line, "BEGIN was expected");
            }
            Advance();
        }
        SkipBlock();
    }

    // Resources that name a file end on their line; the others carry a block.
    void SkipResource(const std::string& type) {
        static const char* const kFileResources[] = {"ICON", "BITMAP", "CURSOR",
                                                     "FONT", "HTML",   "MESSAGETABLE"};
        // The line of the type word, read before moving on. What follows on that line belongs to
        // the resource, and the first token on another line starts the next one.
        const int line = cur_.line;
        Advance();
        for (const char* f : kFileResources) {
            if (type == f) {
                while (cur_.kind != Token::End && cur_.line == line) {
                    Advance();
                }
                return;
            }
        }
        SkipToBlockAndBlock();
    }

    Lexer lexer_;
    Token cur_;
    // The values known at the current point of the script; they change as Advance meets #define
    // and #undef.
    std::map<std::string, std::int64_t> defines_;
};

}  // namespace

// On failure *dialogs keeps its old contents, because it is assigned after the whole script has
// parsed; the dialogs read before the error are discarded. The error pointer may be null.
bool ParseResourceScript(const std::string& script, std::vector<DialogTemplate>* dialogs,
                         std::string* error) {
    try {
        Parser parser(script);
        *dialogs = parser.ParseAll();
        return true;
    } catch (const ParseError& e) {
        if (error) {
            *error = e.what();
        }
        return false;
    }
}

// The result points into the given vector, so it is valid while that vector lives and is not
// changed. If two dialogs match, the first in the script wins.
const DialogTemplate* FindDialogTemplate(const std::vector<DialogTemplate>& dialogs,
                                         LPCSTR templateName) {
    if (templateName == nullptr) {
        return nullptr;
    }
    int number = -1;
    std::string name;
    // Tested before the text is touched: such a value is a small number in pointer form, and
    // reading it as a string would access an invalid address.
    if (IS_INTRESOURCE(templateName)) {
        number = static_cast<int>(reinterpret_cast<ULONG_PTR>(templateName));
    } else if (templateName[0] == '#') {
        char* end = nullptr;
        const long v = std::strtol(templateName + 1, &end, 10);
        // The whole rest must be a decimal number of at most 16 bits: "#101" gives 101, while "#",
        // "#12x" and "#70000" find nothing.
        if (end == templateName + 1 || *end != '\0' || v < 0 || v > 0xFFFF) {
            return nullptr;
        }
        number = static_cast<int>(v);
    } else {
        name = Upper(templateName);
    }
    for (const DialogTemplate& d : dialogs) {
        // One of the two keys is set at a time. The guards keep the unused one from matching, as a
        // number of -1 or an empty name could equal a field the parser left unset.
        if ((number >= 0 && d.numericId == number) || (!name.empty() && d.name == name)) {
            return &d;
        }
    }
    return nullptr;
}

}  // namespace ostra::standin
