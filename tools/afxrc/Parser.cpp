/*
 * Parses a token stream into a Script by recursive descent, with one method for each construct.
 * run() calls statement() until the end token; statement() reads a name and a type keyword and
 * passes the rest to the method for that type, which fills a Resource and appends it or leaves
 * that to statement(). The methods share one position in the token list, the current language and
 * a nesting depth. Errors throw at once through fail(), so no method has to recover, while
 * warnings collect in the caller's vector. Statements that are not compiled are kept as generic
 * lines with arguments and blocks.
 */
#include "tools/afxrc/Parser.h"

#include "tools/afxrc/VersionInfo.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace afx::rc {

namespace {

// Win32 values the compiled resources carry.
constexpr std::uint32_t kMfGrayed = 0x0001;
constexpr std::uint32_t kMfDisabled = 0x0002;
constexpr std::uint32_t kMfChecked = 0x0008;
constexpr std::uint32_t kMfMenuBarBreak = 0x0020;
constexpr std::uint32_t kMfMenuBreak = 0x0040;
constexpr std::uint32_t kMfSeparator = 0x0800;
constexpr std::uint32_t kMfHelp = 0x4000;
constexpr std::uint8_t kFVirtKey = 0x01;
constexpr std::uint8_t kFNoInvert = 0x02;
constexpr std::uint8_t kFShift = 0x04;
constexpr std::uint8_t kFControl = 0x08;
constexpr std::uint8_t kFAlt = 0x10;

constexpr std::uint32_t kRtBitmap = 2;
constexpr std::uint32_t kRtDialog = 5;
constexpr std::uint32_t kRtFont = 8;
constexpr std::uint32_t kRtRcData = 10;
constexpr std::uint32_t kRtMessageTable = 11;
constexpr std::uint32_t kRtGroupCursor = 12;
constexpr std::uint32_t kRtGroupIcon = 14;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kRtAniCursor = 21;
constexpr std::uint32_t kRtAniIcon = 22;
constexpr std::uint32_t kRtHtml = 23;
constexpr std::uint32_t kRtDlgInit = 240;
constexpr std::uint32_t kRtToolbar = 241;

// Blocks are parsed by recursion, so this bounds the stack a deeply nested script can use. See
// enter().
constexpr int kMaxDepth = 64;

std::string upper(std::string s) {
    for (auto& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The comparison is exact, so callers pass a word that upper() has already raised and lists
// written in capitals.
bool oneOf(const std::string& word, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

// memoryFlags() reads these words and drops them; they leave no trace in the Script.
const std::initializer_list<const char*> kMemoryFlags = {"PRELOAD",  "LOADONCALL",  "FIXED",
                                                         "MOVEABLE", "DISCARDABLE", "PURE",
                                                         "IMPURE",   "SHARED",      "NONSHARED"};

// Statements kept for later, with the type they are kept under.
struct KeptKind {
    const char* keyword;
    std::uint32_t type; // 0: kept under the keyword itself
    bool block;         // has option lines and a block after its header
    bool used;          // read as kept by the platform (dialogs), so no warning is due
};
// Rows with a block go on to option lines and a body, while CURSOR ends with its arguments. A
// false last field makes keep() warn.
const KeptKind kKept[] = {{"DIALOG", kRtDialog, true, true},
                          {"DIALOGEX", kRtDialog, true, true},
                          {"TOOLBAR", kRtToolbar, true, false},
                          {"DESIGNINFO", 0, true, false},
                          {"CURSOR", kRtGroupCursor, false, false}};

// File-based resources stored as their file's bytes.
struct FileKind {
    const char* keyword;
    std::uint32_t type;
};
// The keyword only chooses the type number; reading is left to data(), which accepts a data block
// here as well as a file name.
const FileKind kFileKinds[] = {{"FONT", kRtFont},       {"MESSAGETABLE", kRtMessageTable},
                               {"HTML", kRtHtml},       {"ANICURSOR", kRtAniCursor},
                               {"ANIICON", kRtAniIcon}, {"DLGINIT", kRtDlgInit}};

// Little-endian, whatever the host. Neither reader checks its range, so the caller must first make
// sure that the bytes from at on exist.
std::uint16_t readWord(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}
// Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
std::uint32_t readDword(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) |
           (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// What is wrong with an icon file, or empty when it is sound.
std::string checkIcon(const std::vector<std::uint8_t>& b) {
    // Six bytes of header come first: a zero word, the type 1 and the number of images. The size
    // test must stand first, because readWord() does not check.
    if (b.size() < 6 || readWord(b, 0) != 0 || readWord(b, 2) != 1)
        return "not an icon file";
    std::size_t count = readWord(b, 4);
    if (count == 0)
        return "the icon file holds no image";
    // Each directory entry takes 16 bytes, so two images need at least 6 + 32 = 38 bytes before
    // any image data.
    if (b.size() < 6 + 16 * count)
        return "the icon file's directory is cut short";
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t entry = 6 + 16 * i;
        // Held in 64 bits so that offset + size cannot wrap around and pass the test below. An
        // image must also start after the directory, not inside it.
        std::uint64_t size = readDword(b, entry + 8);
        std::uint64_t offset = readDword(b, entry + 12);
        if (size == 0 || offset < 6 + 16 * count || offset + size > b.size())
            return "image " + std::to_string(i + 1) + " of the icon file lies outside it";
    }
    return {};
}

std::string checkBitmap(const std::vector<std::uint8_t>& b) {
    // 14 bytes of file header plus 12 for the smallest info header; with these present, the reads
    // at 10 and 14 stay in range.
    if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M')
        return "not a bitmap file";
    std::uint32_t header = readDword(b, 14);
    std::uint32_t bits = readDword(b, 10);
    // The info header gives its own size, which must be at least 12 and end within the file. The
    // sum is taken in 64 bits, as a size near the 32-bit limit would wrap.
    if (header < 12 || 14 + std::uint64_t(header) > b.size() || bits > b.size())
        return "the bitmap file is cut short";
    return {};
}

// Serves for one run: run() moves the Script out at the end. It keeps references to the stream,
// the options and the warnings, so these must outlive it.
class Parser {
public:
    Parser(const TokenStream& tokens, const ParseOptions& options,
           std::vector<Diagnostic>& warnings)
        : stream_(tokens), tokens_(tokens.tokens()), options_(options), warnings_(warnings) {}

    Script run() {
        // The files the preprocessor entered come first in the dependencies; embed() adds the
        // files it reads after them.
        for (const auto& f : stream_.files())
            script_.dependencies.push_back(f);
        while (!at(Token::Kind::End))
            statement();
        return std::move(script_);
    }

private:
    // --- tokens -------------------------------------------------------------------------------

    const Token& peek(std::size_t k = 0) const {
        // Looking past the end yields the end token, so callers can look ahead without a bounds
        // check. The list is never empty, since the stream always closes with that token.
        return tokens_[std::min(pos_ + k, tokens_.size() - 1)];
    }
    // Stays on the end token once there, so a loop has to test for Kind::End itself or it would
    // spin. The reference remains valid after later calls, because the token list does not change
    // during parsing.
    const Token& next() {
        const Token& t = tokens_[pos_];
        if (pos_ + 1 < tokens_.size())
            ++pos_;
        return t;
    }
    bool at(Token::Kind kind) const { return peek().kind == kind; }
    bool atPunct(char c, std::size_t k = 0) const {
        return peek(k).kind == Token::Kind::Punct && peek(k).text[0] == c;
    }
    // Keywords match in any case: begin, Begin and BEGIN are the same. word itself must be in
    // capitals.
    bool atWord(const char* word, std::size_t k = 0) const {
        const Token& t = peek(k);
        return t.kind == Token::Kind::Identifier && upper(t.text) == word;
    }
    bool atBegin() const { return atPunct('{') || atWord("BEGIN"); }
    bool atEnd() const { return atPunct('}') || atWord("END"); }
    bool acceptPunct(char c) {
        if (!atPunct(c))
            return false;
        next();
        return true;
    }

    // Errors and warnings go through locate(), so their column is that of the original file where
    // it can be matched there.
    Location here(std::size_t index) const { return stream_.locate(index); }
    [[noreturn]] void error(const std::string& message) { error(pos_, message); }
    [[noreturn]] void error(std::size_t index, const std::string& message) {
        fail(here(index), message);
    }
    void warning(std::size_t index, std::string message) {
        warnings_.push_back(Diagnostic{false, here(index), std::move(message)});
    }

    static std::string describe(const Token& t) {
        switch (t.kind) {
        case Token::Kind::End:
            return "the end of the script";
        case Token::Kind::String:
            return "a string";
        case Token::Kind::Number:
            return "'" + t.lexeme + "'";
        default: {
            // A byte outside printable ASCII is named by its value, such as "the byte 0xc3", so
            // the message stays readable in any terminal.
            auto c = static_cast<unsigned char>(t.text[0]);
            if (t.kind == Token::Kind::Punct && (c < 0x20 || c >= 0x7F)) {
                const char* digits = "0123456789abcdef";
                return std::string("the byte 0x") + digits[c >> 4] + digits[c & 15];
            }
            return "'" + t.text + "'";
        }
        }
    }

    void expectBegin(const char* what) {
        if (!atBegin())
            error(std::string("expected BEGIN or '{' to open the ") + what + ", found " +
                  describe(peek()));
        next();
    }
    void expectComma(const char* after) {
        if (!acceptPunct(','))
            error(std::string("expected ',' after ") + after + ", found " + describe(peek()));
    }
    // Returns the decoded text. File names do not come this way; see fileName().
    std::string expectString(const char* what) {
        if (!at(Token::Kind::String))
            error(std::string("expected ") + what + " in quotes, found " + describe(peek()));
        return decodeString(next());
    }
    // Each call is paired with leave() after the block's end. An error skips leave(), but the
    // Parser is given up then, so the count no longer matters.
    void enter(std::size_t index) {
        if (++depth_ > kMaxDepth)
            error(index, "blocks nested too deeply");
    }
    void leave() { --depth_; }

    // --- expressions --------------------------------------------------------------------------

    bool startsExpression(std::size_t k = 0) const {
        // Tells whether a value can start here without consuming anything. Plain words do not
        // count, so name() takes them as names and exParameters() leaves their slot at zero.
        const Token& t = peek(k);
        if (t.kind == Token::Kind::Number)
            return true;
        if (t.kind == Token::Kind::Punct)
            return std::string_view("(-+~").find(t.text[0]) != std::string_view::npos;
        return t.kind == Token::Kind::Identifier && upper(t.text) == "NOT";
    }

    // Carried through one whole expression: a single L suffix or unknown word anywhere in it marks
    // the result as a whole.
    struct Eval {
        bool lenient = false; // record unknown words instead of failing
        bool unresolved = false;
        bool isLong = false;
    };

    // depth grows with each parenthesis and each unary operator, the two ways in which an
    // expression can recurse, and is stopped at 200 to bound the stack.
    std::uint32_t primary(Eval& e, int depth) {
        if (depth > 200)
            error("expression nested too deeply");
        const Token& t = peek();
        if (t.kind == Token::Kind::Number) {
            e.isLong = e.isLong || t.isLong;
            return next().number;
        }
        if (acceptPunct('(')) {
            std::uint32_t v = orExpr(e, depth + 1);
            if (!acceptPunct(')'))
                error("expected ')', found " + describe(peek()));
            return v;
        }
        // An unknown word counts as 0 so that parsing can go on. The number is then meaningless,
        // and value() keeps the text of the expression instead.
        if (t.kind == Token::Kind::Identifier && e.lenient) {
            e.unresolved = true;
            next();
            return 0;
        }
        if (t.kind == Token::Kind::Identifier)
            error("'" + t.text + "' is not defined (is the header that defines it included?)");
        error("expected a number, found " + describe(t));
    }
    std::uint32_t unary(Eval& e, int depth) {
        if (depth > 200)
            error("expression nested too deeply");
        // Arithmetic is on unsigned 32-bit values and wraps, so -1 is 0xFFFFFFFF.
        if (acceptPunct('-'))
            return 0u - unary(e, depth + 1);
        if (acceptPunct('+'))
            return unary(e, depth + 1);
        // The comma expression consumes NOT only after it has matched. Here NOT is a plain
        // complement, the same as '~'; after a '|' it is orExpr() that takes it.
        if (acceptPunct('~') || (atWord("NOT") && (next(), true)))
            return ~unary(e, depth + 1);
        return primary(e, depth);
    }
    std::uint32_t mulExpr(Eval& e, int depth) {
        std::uint32_t v = unary(e, depth);
        while (atPunct('*') || atPunct('/')) {
            std::size_t op = pos_;
            bool divide = next().text[0] == '/';
            std::uint32_t r = unary(e, depth);
            // With an unknown word in the expression a zero may only stand for that word, so it is
            // no error; the quotient is set to 0 to avoid the real division.
            if (divide && r == 0 && !e.unresolved)
                error(op, "division by zero");
            v = divide ? (r == 0 ? 0 : v / r) : v * r;
        }
        return v;
    }
    // The levels nest from '|' down through '&', then '+' and '-', then '*' and '/', each working
    // from left to right. So 1 | 2 + 5 & 6 is 1 | ((2 + 5) & 6), which is 7.
    std::uint32_t addExpr(Eval& e, int depth) {
        std::uint32_t v = mulExpr(e, depth);
        while (atPunct('+') || atPunct('-')) {
            bool minus = next().text[0] == '-';
            std::uint32_t r = mulExpr(e, depth);
            v = minus ? v - r : v + r;
        }
        return v;
    }
    std::uint32_t andExpr(Eval& e, int depth) {
        std::uint32_t v = addExpr(e, depth);
        while (acceptPunct('&'))
            v &= addExpr(e, depth);
        return v;
    }
    // "a | NOT b" clears b's bits from a, as style expressions use it.
    std::uint32_t orExpr(Eval& e, int depth) {
        std::uint32_t v = andExpr(e, depth);
        while (acceptPunct('|')) {
            // For 0x50010000 | NOT 0x00010000 the result is 0x50000000. Were NOT left to unary()
            // here, the complement would be ORed in and set almost every bit.
            if (atWord("NOT")) {
                next();
                v &= ~andExpr(e, depth);
            } else {
                v |= andExpr(e, depth);
            }
        }
        return v;
    }
    // The strict form: an undefined word is an error. isLong, when asked for, tells data blocks
    // whether to write four bytes or two.
    std::uint32_t expression(bool* isLong = nullptr) {
        Eval e;
        std::uint32_t v = orExpr(e, 0);
        if (isLong)
            *isLong = e.isLong;
        return v;
    }
    std::uint16_t word16(const char* what) {
        std::size_t at = pos_;
        // Accepts 0 to 65535 and -32768 to -1: -1 is 0xFFFFFFFF and becomes 0xFFFF, while 65536
        // and -32769 are refused.
        std::uint32_t v = expression();
        // Negative values such as -1 are written for 16-bit fields; they wrap as they do there.
        if (v > 0xFFFF && v < 0xFFFF8000u)
            error(at, std::string(what) + " " + std::to_string(v) + " does not fit in 16 bits");
        return std::uint16_t(v);
    }

    // --- names and common parts ---------------------------------------------------------------

    Name name() {
        const Token& t = peek();
        // Numbers are tested first, so (100+1) names resource 101. A word or a string becomes a
        // name in capitals.
        if (startsExpression())
            return Name::number(word16("resource ID"));
        if (t.kind == Token::Kind::String)
            return Name::string(decodeString(next()));
        if (t.kind == Token::Kind::Identifier)
            return Name::string(next().text);
        error("expected a resource name, found " + describe(t));
    }

    std::uint16_t languageArguments() {
        std::uint32_t primaryLanguage = expression();
        expectComma("the language");
        std::uint32_t sub = expression();
        // The sublanguage goes into the upper six bits and the primary language into the lower
        // ten: LANGUAGE 9, 1 gives 0x0409. Larger values are cut to those widths without an error.
        return std::uint16_t(((sub & 0x3F) << 10) | (primaryLanguage & 0x3FF));
    }

    void memoryFlags() {
        while (peek().kind == Token::Kind::Identifier && oneOf(upper(peek().text), kMemoryFlags))
            next();
    }

    // LANGUAGE, CHARACTERISTICS and VERSION between a resource's header and its block.
    void optionalStatements(std::uint16_t& language) {
        // The statements may come in any order and repeat; the last LANGUAGE wins. The values of
        // the other two are parsed, which checks them, and then dropped.
        for (;;) {
            if (atWord("LANGUAGE")) {
                next();
                language = languageArguments();
            } else if (atWord("CHARACTERISTICS") || atWord("VERSION")) {
                next();
                expression();
            } else {
                return;
            }
        }
    }

    // A file name, quoted or not; backslashes become slashes.
    std::string fileName() {
        std::string path;
        if (at(Token::Kind::String)) {
            // Uses the raw text, not decodeString(), which would turn the \a of "res\app.ico" into
            // a control character. A doubled backslash counts as one, so "res\\app.ico" names the
            // same file, res/app.ico.
            const std::string& raw = next().text;
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\')
                    ++i;
                path += raw[i];
            }
        } else if (!at(Token::Kind::End)) {
            std::string_view word = stream_.rawWord(pos_);
            // The lexer has split an unquoted name into several tokens; res\app.ico is five. The
            // name is taken from the raw text, and all tokens that begin inside it are then passed
            // over, so that parsing resumes right after it.
            std::size_t end = peek().offset + word.size();
            path = std::string(word);
            while (!at(Token::Kind::End) && peek().offset < end)
                next();
        }
        if (path.empty())
            error("expected a file name");
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

    // A file without a slash lies in the current directory, so "app.rc" gives ".".
    static std::string directoryOf(const std::string& file) {
        auto slash = file.find_last_of('/');
        return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    }

    // Reads a file a statement names: relative names are looked for beside the file that holds
    // the statement, then beside the script, then in the include directories.
    std::vector<std::uint8_t> embed(std::size_t at, const std::string& path, std::string& found) {
        // The order decides which of several files of the same name is used. For app.ico named in
        // res/part.rc2, with script directory src and include directory inc, it tries res/app.ico,
        // src/app.ico and inc/app.ico.
        std::vector<std::string> candidates;
        if (!path.empty() && path.front() == '/') {
            candidates.push_back(path);
        } else {
            const std::string& file = tokens_[at].location.file;
            if (!file.empty())
                candidates.push_back(directoryOf(file) + "/" + path);
            if (!options_.scriptDirectory.empty())
                candidates.push_back(options_.scriptDirectory + "/" + path);
            for (const auto& dir : options_.includeDirectories)
                candidates.push_back(std::string(dir).append("/").append(path));
        }
        std::vector<std::uint8_t> bytes;
        std::string reason = "No such file or directory";
        std::string firstReason;
        // A reader given in the options replaces the file system; without one, files are read from
        // disk.
        auto read = options_.readFile ? options_.readFile : readWholeFile;
        for (const auto& candidate : candidates) {
            if (read(candidate, bytes, reason)) {
                found = candidate;
                // The file found becomes a dependency, so a build can tell when an embedded file
                // has changed. Paths that were tried in vain are not recorded.
                script_.dependencies.push_back(candidate);
                return bytes;
            }
            // A missing file is the least useful reason, so any other replaces it: if res/app.ico
            // does not exist and src/app.ico is a directory, the message says "not a regular
            // file".
            if (firstReason.empty() || reason != "No such file or directory")
                firstReason = reason;
        }
        error(at, "cannot read '" + path + "': " + (firstReason.empty() ? reason : firstReason));
    }

    // --- statements ---------------------------------------------------------------------------

    void statement() {
        // At this level LANGUAGE changes the default for the resources that follow, while inside a
        // resource's header it changes only that resource.
        if (atWord("LANGUAGE")) {
            next();
            language_ = languageArguments();
            return;
        }
        if (atWord("CHARACTERISTICS") || atWord("VERSION")) {
            next();
            expression();
            return;
        }
        if (atWord("STRINGTABLE")) {
            stringTable();
            return;
        }
        // Positions are kept as token indexes, so a later message can point at the name or the
        // type after parsing has moved on.
        std::size_t nameAt = pos_;
        Name resourceName = name();
        std::size_t typeAt = pos_;
        const Token& typeToken = peek();
        Resource r;
        r.location = here(nameAt);
        r.name = resourceName;
        // Takes the language in force now; a LANGUAGE in the resource's own header may still
        // replace it.
        r.language = language_;
        if (typeToken.kind == Token::Kind::Number) {
            next();
            r.type = Name::number(typeToken.number);
            data(r, typeAt);
            return;
        }
        if (typeToken.kind == Token::Kind::String) {
            r.type = Name::string(decodeString(next()));
            data(r, typeAt);
            return;
        }
        if (typeToken.kind != Token::Kind::Identifier)
            error("expected a resource type after the name, found " + describe(typeToken));
        // From here the keyword picks the method. A word that none of the branches knows is no
        // error: it becomes the name of a type of its own, and data() reads the rest.
        std::string keyword = upper(next().text);
        if (keyword == "MENU" || keyword == "MENUEX") {
            memoryFlags();
            optionalStatements(r.language);
            r.kind = Resource::Kind::Menu;
            r.menu = menuBlock(keyword == "MENUEX");
        } else if (keyword == "ACCELERATORS") {
            memoryFlags();
            optionalStatements(r.language);
            r.kind = Resource::Kind::Accelerators;
            r.accelerators = acceleratorBlock();
        } else if (keyword == "ICON" || keyword == "BITMAP") {
            memoryFlags();
            // Remembered before the name is read, so that a bad or missing file is reported at the
            // file name and not at what follows it.
            std::size_t fileAt = pos_;
            std::string path = fileName();
            r.bytes = embed(fileAt, path, r.path);
            bool icon = keyword == "ICON";
            // The contents are checked while the place in the script is still known, so a damaged
            // file stops here with a message that names it.
            std::string problem = icon ? checkIcon(r.bytes) : checkBitmap(r.bytes);
            if (!problem.empty())
                error(fileAt, "'" + path + "': " + problem);
            r.kind = icon ? Resource::Kind::Icon : Resource::Kind::Bitmap;
            r.type = Name::number(icon ? kRtGroupIcon : kRtBitmap);
        } else if (keyword == "VERSIONINFO") {
            versionInfo(r);
        } else if (keyword == "RCDATA") {
            r.type = Name::number(kRtRcData);
            data(r, typeAt);
            return;
        } else if (const KeptKind* kept = findKept(keyword)) {
            keep(r, *kept, typeAt);
            return;
        } else if (const FileKind* file = findFileKind(keyword)) {
            r.type = Name::number(file->type);
            data(r, typeAt);
            return;
        } else {
            // A type of the program's own, by name.
            r.type = Name::string(keyword);
            data(r, typeAt);
            return;
        }
        // Reached by menus, accelerators, icons, bitmaps and version information. data() and
        // keep() append the resource themselves, which is why their branches return early; falling
        // through would append it twice.
        script_.resources.push_back(std::move(r));
    }

    static const KeptKind* findKept(const std::string& keyword) {
        for (const auto& k : kKept)
            if (keyword == k.keyword)
                return &k;
        return nullptr;
    }
    static const FileKind* findFileKind(const std::string& keyword) {
        for (const auto& k : kFileKinds)
            if (keyword == k.keyword)
                return &k;
        return nullptr;
    }

    void stringTable() {
        std::size_t tableAt = pos_;
        next();
        // A copy, so that a LANGUAGE in the table's header holds for this table only and not for
        // later statements.
        std::uint16_t language = language_;
        memoryFlags();
        optionalStatements(language);
        std::size_t blockAt = pos_;
        expectBegin("string table");
        enter(tableAt);
        while (!atEnd()) {
            if (at(Token::Kind::End))
                error(blockAt, "the string table is not closed (expected END or '}')");
            std::size_t idAt = pos_;
            StringEntry entry;
            entry.location = here(idAt);
            entry.language = language;
            entry.id = word16("string ID");
            // The comma is optional: both 1, "Open" and 1 "Open" are accepted.
            acceptPunct(',');
            entry.text = expectString("the string's text");
            // Strings that stand side by side are joined, as in C: "Open " "file" is one text.
            while (at(Token::Kind::String))
                entry.text += decodeString(next());
            // An ID may occur once per language, across all tables of the script; the same ID in
            // another language is a separate string. The map holds an index and not a pointer,
            // because the vector moves its entries as it grows.
            auto [it, added] =
                stringsSeen_.try_emplace({entry.id, entry.language}, script_.strings.size());
            if (!added) {
                const Location& first = script_.strings[it->second].location;
                error(idAt, "string ID " + std::to_string(entry.id) + " is already defined at " +
                                first.file + ":" + std::to_string(first.line));
            }
            script_.strings.push_back(std::move(entry));
        }
        next();
        leave();
    }

    // --- menus --------------------------------------------------------------------------------

    std::vector<MenuNode> menuBlock(bool ex) {
        // Calls itself for each pop-up, with enter() bounding the depth. The opening token is
        // remembered so that a missing END is reported where the block began.
        std::size_t blockAt = pos_;
        expectBegin("menu");
        enter(blockAt);
        std::vector<MenuNode> items;
        // END is tested first and the end token last, so a script that stops inside the menu gives
        // the "not closed" error instead of looping.
        while (!atEnd()) {
            std::size_t itemAt = pos_;
            MenuNode node;
            if (atWord("SEPARATOR")) {
                next();
                node.separator = true;
                node.flags = kMfSeparator;
            } else if (atWord("MENUITEM")) {
                next();
                if (atWord("SEPARATOR")) {
                    next();
                    node.separator = true;
                    node.flags = kMfSeparator;
                } else {
                    node.text = expectString("the item's text");
                    if (ex) {
                        exParameters(node, 3);
                        // In the extended form a separator can also be given by its type value, so
                        // the flag is derived from the bits here.
                        if (node.flags & kMfSeparator)
                            node.separator = true;
                    } else {
                        expectComma("the item's text");
                        node.id = word16("command ID");
                        menuOptions(node);
                    }
                }
            } else if (atWord("POPUP")) {
                next();
                node.popup = true;
                node.text = expectString("the pop-up's text");
                if (ex)
                    exParameters(node, 4);
                else
                    menuOptions(node);
                // The pop-up's own parameters are read before its block. The block consumes its
                // own END, so this loop continues with the next item of the outer menu.
                node.items = menuBlock(ex);
            } else if (at(Token::Kind::End)) {
                error(blockAt, "the menu is not closed (expected END or '}')");
            } else {
                error(itemAt,
                      "expected MENUITEM, POPUP or END in the menu, found " + describe(peek()));
            }
            items.push_back(std::move(node));
        }
        next();
        leave();
        return items;
    }

    // Options may be separated by commas or only by spaces: GRAYED CHECKED and GRAYED, CHECKED
    // both give 0x0001 | 0x0008 = 0x0009. Reading stops at the first word that is no option, which
    // is left for the caller.
    void menuOptions(MenuNode& node) {
        for (;;) {
            std::size_t save = pos_;
            bool comma = acceptPunct(',');
            std::string w = peek().kind == Token::Kind::Identifier ? upper(peek().text) : "";
            std::uint32_t flag = w == "GRAYED"         ? kMfGrayed
                                 : w == "INACTIVE"     ? kMfDisabled
                                 : w == "CHECKED"      ? kMfChecked
                                 : w == "MENUBARBREAK" ? kMfMenuBarBreak
                                 : w == "MENUBREAK"    ? kMfMenuBreak
                                 : w == "HELP"         ? kMfHelp
                                                       : 0;
            if (!flag) {
                // After a comma an option has to follow, so a trailing comma is an error; without
                // one, the list is simply over.
                if (comma)
                    error("expected a menu option (GRAYED, INACTIVE, CHECKED, MENUBARBREAK, "
                          "MENUBREAK or HELP), found " +
                          describe(peek()));
                pos_ = save;
                return;
            }
            next();
            node.flags |= flag;
        }
    }

    // ", id, type, state[, helpID]" with every part optional.
    void exParameters(MenuNode& node, int count) {
        std::uint32_t values[4] = {0, 0, 0, 0};
        // A comma with nothing after it leaves a zero: ", 100, , 8" gives ID 100, type 0 and state
        // 8. Items pass a count of 3 and pop-ups 4, so only a pop-up can have a help ID.
        for (int i = 0; i < count && acceptPunct(','); ++i)
            if (startsExpression())
                values[i] = expression();
        node.id = values[0];
        // Type and state share one flags word, so their bits are simply combined.
        node.flags = values[1] | values[2];
        node.helpId = values[3];
    }

    // --- accelerators -------------------------------------------------------------------------

    std::vector<Accelerator> acceleratorBlock() {
        std::size_t blockAt = pos_;
        expectBegin("accelerator table");
        enter(blockAt);
        std::vector<Accelerator> entries;
        while (!atEnd()) {
            if (at(Token::Kind::End))
                error(blockAt, "the accelerator table is not closed (expected END or '}')");
            entries.push_back(accelerator());
        }
        next();
        leave();
        return entries;
    }

    Accelerator accelerator() {
        Accelerator a;
        std::size_t eventAt = pos_;
        // Empty when the key was given as a number. The text cannot be turned into a code yet,
        // because that depends on VIRTKEY, which comes after it.
        std::optional<std::string> text;
        std::uint32_t code = 0;
        if (at(Token::Kind::String))
            text = decodeString(next());
        else
            code = expression();
        expectComma("the accelerator's key");
        std::size_t idAt = pos_;
        std::uint32_t id = expression();
        // The same range as in word16(): negative values down to -32768 wrap to 16 bits.
        if (id > 0xFFFF && id < 0xFFFF8000u)
            error(idAt, "command ID " + std::to_string(id) + " does not fit in 16 bits");
        a.command = std::uint16_t(id);
        bool virtKey = false;
        bool ascii = false;
        // Zero means that neither SHIFT nor CONTROL was seen. No option can have index 0, as the
        // table's name and keyword come before it.
        std::size_t shiftAt = 0;
        // As with menu options, commas are optional, but one that is there has to be followed by
        // an option. With no known word ahead, the next entry begins.
        while (acceptPunct(',') || (peek().kind == Token::Kind::Identifier &&
                                    oneOf(upper(peek().text), {"VIRTKEY", "ASCII", "NOINVERT",
                                                               "ALT", "SHIFT", "CONTROL"}))) {
            std::size_t optionAt = pos_;
            std::string w = peek().kind == Token::Kind::Identifier ? upper(peek().text) : "";
            if (w == "VIRTKEY")
                virtKey = true;
            else if (w == "ASCII")
                ascii = true;
            else if (w == "NOINVERT")
                a.flags |= kFNoInvert;
            else if (w == "ALT")
                a.flags |= kFAlt;
            else if (w == "SHIFT" || w == "CONTROL")
                a.flags |= w == "SHIFT" ? kFShift : kFControl, shiftAt = optionAt;
            else
                error("expected VIRTKEY, ASCII, NOINVERT, ALT, SHIFT or CONTROL, found " +
                      describe(peek()));
            next();
        }
        // Checked after the whole list, so the order in which the options are written does not
        // matter.
        if (virtKey && ascii)
            error(eventAt, "an accelerator cannot be both VIRTKEY and ASCII");
        if (virtKey)
            a.flags |= kFVirtKey;
        if (text) {
            if (text->size() == 2 && (*text)[0] == '^') {
                char c = char(std::toupper(static_cast<unsigned char>((*text)[1])));
                if (c < 'A' || c > 'Z')
                    error(eventAt, "'^' in an accelerator must be followed by a letter");
                if (virtKey)
                    error(eventAt, "a \"^" + std::string(1, c) +
                                       "\" accelerator is a character; it cannot be VIRTKEY");
                // Control characters are counted from A: "^C" gives 3 and "^Z" gives 26. The
                // letter was raised before, so "^c" is the same key.
                code = std::uint32_t(c - 'A' + 1);
            } else if (text->size() == 1) {
                code = static_cast<unsigned char>((*text)[0]);
                // With VIRTKEY a letter is raised to its capital, so "a" gives 65; as a plain
                // character it keeps its case and gives 97.
                if (virtKey)
                    code = std::uint32_t(std::toupper(int(code)));
            } else {
                error(eventAt, "an accelerator's key must be one character or '^' and a letter");
            }
        }
        if (code > 0xFFFF)
            error(eventAt, "key " + std::to_string(code) + " does not fit in 16 bits");
        a.key = std::uint16_t(code);
        // Only a warning: the flags stay set in the entry. It waits until here because VIRTKEY may
        // come after SHIFT in the list.
        if (!virtKey && shiftAt)
            warning(shiftAt, "SHIFT and CONTROL take effect only with VIRTKEY");
        return a;
    }

    // --- raw data and file resources ----------------------------------------------------------

    // "name TYPE file" or "name TYPE [options] BEGIN data END": numbers are WORDs (DWORDs with
    // an L), strings their characters with no terminator added.
    void data(Resource& r, std::size_t typeAt) {
        r.kind = Resource::Kind::Data;
        memoryFlags();
        optionalStatements(r.language);
        if (atBegin()) {
            // The opening brace is part of the block's position, so an unclosed block is reported
            // there and not at the end of the script.
            std::size_t blockAt = pos_;
            next();
            enter(blockAt);
            while (!atEnd()) {
                if (at(Token::Kind::End))
                    error(blockAt, "the data block is not closed (expected END or '}')");
                if (at(Token::Kind::String)) {
                    const Token& t = next();
                    std::string s = decodeString(t);
                    // A wide string was decoded to UTF-8 and is turned into 16-bit units here; a
                    // narrow one goes in byte for byte.
                    if (t.wide)
                        appendUtf16(r.bytes, s);
                    else
                        r.bytes.insert(r.bytes.end(), s.begin(), s.end());
                } else {
                    bool isLong = false;
                    std::uint32_t v = expression(&isLong);
                    // Low byte first: 1, 2L, "AB" becomes 01 00, then 02 00 00 00, then 41 42. One
                    // L anywhere in an expression makes all of it four bytes.
                    for (int i = 0; i < (isLong ? 4 : 2); ++i)
                        r.bytes.push_back(std::uint8_t(v >> (8 * i)));
                }
                // Commas between the items are optional.
                if (!atEnd())
                    acceptPunct(',');
            }
            next();
            leave();
        } else {
            if (at(Token::Kind::End))
                error(typeAt, "expected a file name or a data block after the resource type");
            std::size_t fileAt = pos_;
            std::string path = fileName();
            r.bytes = embed(fileAt, path, r.path);
        }
        script_.resources.push_back(std::move(r));
    }

    // --- version information ------------------------------------------------------------------

    void versionInfo(Resource& r) {
        // Begins with the defaults of VersionFixed; a field the script does not mention keeps
        // them.
        VersionFixed fixed;
        // The fixed fields come in any order, and a repeated one replaces the earlier value. The
        // first word that is none of them ends the loop, and versionBlock() then demands a BEGIN
        // there.
        for (;;) {
            std::string w = peek().kind == Token::Kind::Identifier ? upper(peek().text) : "";
            if (w == "FILEVERSION" || w == "PRODUCTVERSION") {
                next();
                // Parts left out are zero: 1, 2 gives 0x00010002 in the high half and 0 in the low
                // half. With 1, 2, 3, 4 the low half is 0x00030004.
                std::uint32_t parts[4] = {0, 0, 0, 0};
                for (auto& part : parts) {
                    part = expression() & 0xFFFF;
                    if (!acceptPunct(','))
                        break;
                }
                std::uint32_t high = (parts[0] << 16) | parts[1];
                std::uint32_t low = (parts[2] << 16) | parts[3];
                (w == "FILEVERSION" ? fixed.fileVersionMS : fixed.productVersionMS) = high;
                (w == "FILEVERSION" ? fixed.fileVersionLS : fixed.productVersionLS) = low;
            } else if (w == "FILEFLAGSMASK") {
                next();
                fixed.fileFlagsMask = expression();
            } else if (w == "FILEFLAGS") {
                next();
                fixed.fileFlags = expression();
            } else if (w == "FILEOS") {
                next();
                fixed.fileOS = expression();
            } else if (w == "FILETYPE") {
                next();
                fixed.fileType = expression();
            } else if (w == "FILESUBTYPE") {
                next();
                fixed.fileSubtype = expression();
            } else if (w == "LANGUAGE") {
                next();
                r.language = languageArguments();
            } else if (w == "CHARACTERISTICS" || w == "VERSION") {
                next();
                expression();
            } else {
                break;
            }
        }
        // The tree must be complete before it is encoded, so the blocks are read first. The result
        // is stored as ready bytes, like any other data resource.
        std::vector<VersionNode> children = versionBlock();
        r.kind = Resource::Kind::Data;
        r.type = Name::number(kRtVersion);
        r.bytes = encodeVersionInfo(fixed, children);
    }

    std::vector<VersionNode> versionBlock() {
        // Reads one level of BLOCK and VALUE entries and returns them in script order; a nested
        // BLOCK calls this method again for its children.
        std::size_t blockAt = pos_;
        expectBegin("version block");
        enter(blockAt);
        std::vector<VersionNode> nodes;
        while (!atEnd()) {
            VersionNode node;
            if (atWord("BLOCK")) {
                next();
                node.key = expectString("the block's name");
                node.block = true;
                node.children = versionBlock();
            } else if (atWord("VALUE")) {
                next();
                node.key = expectString("the value's name");
                while (acceptPunct(',')) {
                    // The first item settles the kind of the value. Numbers after text, or text
                    // after numbers, are refused, since a node is encoded as one or the other.
                    if ((at(Token::Kind::String) && !node.binary.empty()) ||
                        (!at(Token::Kind::String) && node.isText))
                        error("a version value is either text or numbers, not both");
                    if (at(Token::Kind::String)) {
                        std::string s = decodeString(next());
                        // Strings separated by commas run together with nothing between them: "a",
                        // "b" gives ab.
                        node.text += s;
                        node.isText = true;
                    } else {
                        bool isLong = false;
                        std::uint32_t v = expression(&isLong);
                        // Numbers are stored low byte first, two bytes each or four with an L:
                        // 0x409, 1200 becomes 09 04 B0 04.
                        for (int i = 0; i < (isLong ? 4 : 2); ++i)
                            node.binary.push_back(std::uint8_t(v >> (8 * i)));
                    }
                }
            } else if (at(Token::Kind::End)) {
                error(blockAt, "the version block is not closed (expected END or '}')");
            } else {
                error("expected BLOCK, VALUE or END in the version block, found " +
                      describe(peek()));
            }
            nodes.push_back(std::move(node));
        }
        next();
        leave();
        return nodes;
    }

    // --- statements kept for later ------------------------------------------------------------

    void keep(Resource& r, const KeptKind& kind, std::size_t typeAt) {
        // Stores a statement without interpreting it: arguments on its first line, then option
        // lines up to BEGIN, then the lines of its block.
        memoryFlags();
        r.kind = Resource::Kind::Kept;
        // A zero in the table stands for no type number, so the keyword itself becomes the type's
        // name.
        r.type = kind.type ? Name::number(kind.type) : Name::string(kind.keyword);
        r.statement.keyword = kind.keyword;
        r.statement.location = here(typeAt);
        r.statement.arguments = arguments(pos_);
        if (kind.block) {
            while (!atBegin()) {
                if (at(Token::Kind::End))
                    error(std::string("expected BEGIN or '{' to open the ") + kind.keyword +
                          " block");
                // Option lines, such as a dialog's STYLE or CAPTION, cannot have a block of their
                // own; with true here, the last of them would take the statement's body as its
                // own.
                r.statement.options.push_back(line(pos_, false));
            }
            r.statement.body = block();
        }
        if (!kind.used)
            warning(typeAt, std::string(kind.keyword) +
                                " is not compiled yet; the statement is kept as written for the "
                                "program to read");
        script_.resources.push_back(std::move(r));
    }

    bool continues(std::size_t index) const {
        // Needs an index above 0. arguments() ensures this by asking only about tokens after the
        // one the line began with.
        const Token& prev = tokens_[index - 1];
        const Token& cur = tokens_[index];
        // Lines are compared by original file and number, not by the preprocessed text, so the
        // preprocessor may break or join the text without changing where a statement ends.
        if (cur.location.line == prev.location.line && cur.location.file == prev.location.file)
            return true;
        auto isOp = [](const Token& t, std::string_view ops) {
            return t.kind == Token::Kind::Punct && ops.find(t.text[0]) != std::string_view::npos;
        };
        // A line goes on when it ends in a comma or an operator, or when the next begins with one
        // that needs a left side. So "10, 20," followed by "30" on the next line is one list of
        // three.
        return isOp(prev, ",|&+-*/~(") || isOp(cur, ",|&+*/)") ||
               (prev.kind == Token::Kind::Identifier && upper(prev.text) == "NOT");
    }

    // The arguments of a line: values up to the end of the line or a block.
    std::vector<Value> arguments(std::size_t lineAt) {
        std::vector<Value> values;
        bool expectValue = false;
        while (!at(Token::Kind::End) && !atBegin() && !atEnd() &&
               (pos_ == lineAt || continues(pos_))) {
            if (acceptPunct(',')) {
                // Keeps the positions of omitted arguments: "5, , 7" gives 5, an empty value and
                // 7, and a leading comma gives an empty first value.
                if (values.empty() || expectValue)
                    values.push_back(Value{});
                expectValue = true;
                continue;
            }
            values.push_back(value());
            expectValue = false;
        }
        // A comma at the very end also stands for one more, empty value.
        if (expectValue)
            values.push_back(Value{});
        return values;
    }

    Value value() {
        Value v;
        if (at(Token::Kind::String)) {
            v.kind = Value::Kind::String;
            v.text = decodeString(next());
            return v;
        }
        // A single word is kept with the case it was written in, unlike a statement's keyword. NOT
        // is left out here because it opens an expression.
        if (peek().kind == Token::Kind::Identifier && !atWord("NOT")) {
            v.kind = Value::Kind::Word;
            std::size_t start = pos_;
            // A word joined to more by operators is an expression of unknown symbols.
            if (!(peek(1).kind == Token::Kind::Punct &&
                  std::string_view("|&+-*/").find(peek(1).text[0]) != std::string_view::npos)) {
                v.text = next().text;
                return v;
            }
            pos_ = start;
        }
        if (!startsExpression() && peek().kind != Token::Kind::Identifier)
            error("unexpected " + describe(peek()));
        std::size_t start = pos_;
        Eval e;
        // Lenient, because a kept statement may use symbols the parser does not know, and these
        // should not stop the compiler.
        e.lenient = true;
        std::uint32_t n = orExpr(e, 0);
        if (e.unresolved) {
            v.kind = Value::Kind::Word;
            // The text is rebuilt from the tokens with single spaces: IDC_A+1 becomes the word
            // "IDC_A + 1".
            for (std::size_t i = start; i < pos_; ++i)
                v.text += (i > start ? " " : "") + tokens_[i].lexeme;
        } else {
            v.kind = Value::Kind::Number;
            v.number = n;
            // NOT clears bits of a default the reader knows (a control's own styles), so such an
            // expression is kept as written beside its value.
            bool hasNot = false;
            // As an example, 0x50010000 | NOT 0x00010000 has the number 0x50000000 and also its
            // text, from which a reader can see that the bit was cleared and not just absent.
            for (std::size_t i = start; i < pos_; ++i)
                hasNot = hasNot || (tokens_[i].kind == Token::Kind::Identifier &&
                                    upper(tokens_[i].text) == "NOT");
            if (hasNot)
                for (std::size_t i = start; i < pos_; ++i)
                    v.text += (i > start ? " " : "") + tokens_[i].lexeme;
        }
        return v;
    }

    // A line of a kept statement; in its block a line may have a block of its own.
    Statement line(std::size_t lineAt, bool mayHaveBlock) {
        Statement s;
        s.location = here(lineAt);
        // A leading word is the line's keyword and is raised to capitals. A line may also have
        // none and begin with a value.
        if (peek().kind == Token::Kind::Identifier && !atWord("NOT") && !atWord("BEGIN") &&
            !atWord("END"))
            s.keyword = upper(next().text);
        s.arguments = arguments(lineAt);
        // A line that consumed nothing has to fail, or the loops that call this method would never
        // advance.
        if (s.keyword.empty() && s.arguments.empty())
            error(lineAt, "unexpected " + describe(peek()));
        // Lets a control or any other line inside a block carry its own data block; block() and
        // line() call each other for this, bounded by enter().
        if (mayHaveBlock && atBegin())
            s.body = block();
        return s;
    }

    std::vector<Statement> block() {
        std::size_t blockAt = pos_;
        // Consumes BEGIN without a test, so callers make sure of atBegin() first.
        next();
        enter(blockAt);
        std::vector<Statement> lines;
        while (!atEnd()) {
            if (at(Token::Kind::End))
                error(blockAt, "the block is not closed (expected END or '}')");
            lines.push_back(line(pos_, true));
        }
        next();
        leave();
        return lines;
    }

    static void appendUtf16(std::vector<std::uint8_t>& out, const std::string& utf8) {
        for (std::uint16_t unit : toUtf16(utf8)) {
            // Low byte first, whatever the host: the unit 0x00E9 becomes E9 00.
            out.push_back(std::uint8_t(unit & 0xFF));
            out.push_back(std::uint8_t(unit >> 8));
        }
    }

    const TokenStream& stream_;
    const std::vector<Token>& tokens_;
    const ParseOptions& options_;
    std::vector<Diagnostic>& warnings_;
    Script script_;
    // Keyed by string ID and language, in that order; the value is the entry's index in
    // script_.strings.
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::size_t> stringsSeen_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    std::uint16_t language_ = 0;
};

} // namespace

// The Parser lives only for this call. Warnings added before an error stay in the caller's vector
// even when a CompileError leaves this function.
Script parseScript(const TokenStream& tokens, const ParseOptions& options,
                   std::vector<Diagnostic>& warnings) {
    return Parser(tokens, options, warnings).run();
}

} // namespace afx::rc
