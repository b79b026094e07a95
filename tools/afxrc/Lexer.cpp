/*
 * Cuts preprocessed text into tokens, all at once in the constructor, and afterwards answers
 * questions about them by index. lex() walks the text and hands a '#' that opens a line to
 * lineMarker(), which sets the current file and line and decides whether the text that follows is
 * skipped. Strings keep their backslashes until decodeString() is called, because the parser needs
 * the raw form for file names. locate() goes back to the original file for a column, and rawWord()
 * to the preprocessed text.
 */
#include "tools/afxrc/Lexer.h"

#include "tools/afxrc/Diagnostics.h"

#include <cctype>

namespace afx::rc {

namespace {

// The cast matters here and below: where char is signed, a byte from 0x80 up would reach the ctype
// functions as a negative value, which they do not accept.
bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
// The line feed is left out on purpose of counting: lex() must see it to advance the line number.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Only s is lowered, so the suffix must be given in lower case; "RESOURCE.H" then matches ".h".
bool endsWith(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
            return false;
    return true;
}

// The dot is part of each suffix, so "app.rc" does not match ".c" and stays a script.
bool isHeaderFile(std::string_view file) {
    for (std::string_view ext : {".h", ".c", ".hh", ".hpp", ".hxx", ".inl"})
        if (endsWith(file, ext))
            return true;
    return false;
}

// The name in a line marker, with the C escapes the preprocessor writes.
std::string markerName(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c >= '0' && c <= '7') {
            int v = 0;
            // Up to three octal digits make one byte, so \303\251 gives the bytes C3 A9. The loop
            // stops one past the last digit, and the step back makes up for the outer loop's own
            // ++i.
            for (int n = 0; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n, ++i)
                v = v * 8 + (s[i] - '0');
            --i;
            out += char(v);
        } else {
            out += c;
        }
    }
    // Preprocessors differ in how they name an included file ("./sub/part.rc2" or
    // "sub/part.rc2"); messages name it one way, whichever preprocessor ran.
    while (out.size() > 2 && out.compare(0, 2, "./") == 0)
        out.erase(0, 2);
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Picks the length by range: 0xE9 is below 0x800 and gives C3 A9. The code is not checked against
// 0x10FFFF; the calls in decodeString() stay at or below 0xFFFF, having at most four hex or three
// octal digits.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

TokenStream::TokenStream(std::string text, std::string primaryFile, FileReader readSource)
    : text_(std::move(text)), readSource_(std::move(readSource)), file_(std::move(primaryFile)) {
    lex();
}

void TokenStream::lineMarker(std::size_t& pos) {
    // At '#': "# 12 "file" 1 3" or "#line 12 "file""; anything else (#pragma) is skipped.
    std::size_t end = text_.find('\n', pos);
    // pos is left on the line feed, not after it, so that lex() counts the end of the marker's own
    // line.
    if (end == std::string::npos)
        end = text_.size();
    std::string_view line(text_.data() + pos + 1, end - pos - 1);
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < line.size() && isSpace(line[i]))
            ++i;
    };
    skipSpace();
    if (line.substr(i, 4) == "line") {
        i += 4;
        skipSpace();
    }
    if (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        // The bound stops the loop after at most nine significant digits, so the value fits in an
        // int.
        long number = 0;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) &&
               number < 100000000)
            number = number * 10 + (line[i++] - '0');
        skipSpace();
        bool system = false;
        if (i < line.size() && line[i] == '"') {
            std::size_t start = ++i;
            while (i < line.size() && line[i] != '"')
                i += line[i] == '\\' ? 2 : 1;
            // An escape moves i by two and can carry it past the end of an unclosed name, so the
            // length is clamped to the line.
            file_ = markerName(line.substr(start, std::min(i, line.size()) - start));
            ++i;
            // After the name come flags; a 3 standing as a word of its own marks a system header.
            // The 3 in "13" has no space before it and does not count.
            for (; i < line.size(); ++i)
                if (line[i] == '3' && (i == 0 || isSpace(line[i - 1])))
                    system = true;
            // Names such as <built-in> are no files and stay out of the list. The set drops
            // repeats while the vector keeps the order of first entry.
            if (!file_.empty() && file_.front() != '<' && filesSeen_.insert(file_).second)
                files_.push_back(file_);
        }
        // Decided anew at each marker, so the marker that returns from a header to the script
        // turns tokenizing on again.
        skipping_ = system || isHeaderFile(file_) || (!file_.empty() && file_.front() == '<');
        // The marker names the number of the line that follows it.
        line_ = int(number) - 1;
    }
    pos = end;
}

void TokenStream::lex() {
    std::size_t pos = 0;
    bool atLineStart = true;
    std::size_t currentLineFirst = 0;
    // No real line is -1, so the first token opens a line of its own.
    int tokenLine = -1;
    std::string tokenFile;
    const std::size_t n = text_.size();
    while (pos < n) {
        char c = text_[pos];
        if (c == '\n') {
            ++line_;
            ++pos;
            lineBegin_ = pos;
            atLineStart = true;
            continue;
        }
        if (isSpace(c)) {
            ++pos;
            continue;
        }
        // This test must come before the skipping test: the marker that ends a header lies inside
        // the skipped text and would otherwise be missed. Spaces before the '#' are allowed, as
        // they leave atLineStart set.
        if (c == '#' && atLineStart) {
            lineMarker(pos);
            continue;
        }
        if (skipping_) {
            // A header's text is neither tokenized nor checked: it may be any C or C++.
            std::size_t end = text_.find('\n', pos);
            pos = end == std::string::npos ? n : end;
            continue;
        }
        atLineStart = false;
        Token t;
        t.offset = pos;
        t.location = Location{file_, line_, int(pos - lineBegin_) + 1};
        std::size_t start = pos;
        // Tested before identifiers, since L alone would start one. start still points at the L,
        // so the lexeme includes it.
        if (c == 'L' && pos + 1 < n && text_[pos + 1] == '"') {
            t.wide = true;
            ++pos;
            c = '"';
        }
        if (c == '"') {
            t.kind = Token::Kind::String;
            ++pos;
            for (;;) {
                if (pos >= n || text_[pos] == '\n')
                    fail(t.location, "missing terminating \" character");
                // A quote is written by doubling it: "say ""hi""" holds say "hi". A backslash does
                // not protect a quote here, so "dir\" is a complete string that ends in a
                // backslash.
                if (text_[pos] == '"') {
                    if (pos + 1 < n && text_[pos + 1] == '"') {
                        t.text += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                t.text += text_[pos++];
            }
        } else if (isIdentStart(c)) {
            t.kind = Token::Kind::Identifier;
            while (pos < n && isIdentChar(text_[pos]))
                ++pos;
            t.text = text_.substr(start, pos - start);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Takes letters along with digits, so 12ab is one malformed number and not a number
            // followed by a word.
            t.kind = Token::Kind::Number;
            while (pos < n && isIdentChar(text_[pos]))
                ++pos;
            std::string_view s(text_.data() + start, pos - start);
            while (!s.empty() &&
                   (s.back() == 'L' || s.back() == 'l' || s.back() == 'U' || s.back() == 'u')) {
                t.isLong = t.isLong || s.back() == 'L' || s.back() == 'l';
                s.remove_suffix(1);
            }
            // The value wraps at 32 bits: 4294967296 becomes 0. Masking at each step also keeps
            // the 64-bit sum from overflowing, however many digits there are.
            std::uint64_t value = 0;
            bool ok = !s.empty();
            if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
                for (char d : s.substr(2)) {
                    int v = hexDigit(d);
                    ok = ok && v >= 0;
                    value = ((value << 4) | std::uint64_t(v < 0 ? 0 : v)) & 0xFFFFFFFFu;
                }
            } else {
                for (char d : s) {
                    ok = ok && d >= '0' && d <= '9';
                    value = (value * 10 + std::uint64_t(d - '0')) & 0xFFFFFFFFu;
                }
            }
            if (!ok)
                fail(t.location, "invalid number '" + std::string(text_, start, pos - start) + "'");
            t.number = std::uint32_t(value);
        } else {
            // Punctuation, and any other character as itself: the parser names it where it
            // does not belong, and unquoted file names are read from the raw text.
            t.kind = Token::Kind::Punct;
            t.text = std::string(1, c);
            ++pos;
        }
        t.lexeme = text_.substr(start, pos - start);
        // A change of file or line starts a new group. Tokens of one original line share the index
        // of the first, from which locate() begins its matching.
        if (t.location.line != tokenLine || t.location.file != tokenFile) {
            currentLineFirst = tokens_.size();
            tokenLine = t.location.line;
            tokenFile = t.location.file;
        }
        t.lineStart = currentLineFirst;
        tokens_.push_back(std::move(t));
    }
    Token end;
    end.location = Location{file_, line_, int(pos - lineBegin_) + 1};
    if (!tokens_.empty()) {
        // The end of the script is reported after its last token.
        const Token& last = tokens_.back();
        end.location = last.location;
        end.location.column += int(last.lexeme.size());
    }
    end.offset = text_.size();
    end.lineStart = tokens_.size();
    tokens_.push_back(std::move(end));
}

Location TokenStream::locate(std::size_t index) const {
    if (index >= tokens_.size())
        index = tokens_.size() - 1;
    const Token& token = tokens_[index];
    Location where = token.location;
    if (token.kind == Token::Kind::End || where.file.empty() || where.line <= 0)
        return where;
    // Each file is read at most once. A failed read leaves an empty list in the cache, and the
    // size check below then answers with the preprocessed column.
    auto [it, added] = sources_.try_emplace(where.file);
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (added && readSource_ && readSource_(where.file, bytes, reason)) {
        std::string line;
        for (std::uint8_t b : bytes) {
            if (b == '\n') {
                it->second.push_back(std::move(line));
                line.clear();
            } else {
                line += char(b);
            }
        }
        it->second.push_back(std::move(line));
    }
    const auto& lines = it->second;
    if (std::size_t(where.line) > lines.size())
        return where;
    const std::string& source = lines[std::size_t(where.line) - 1];
    // Match the tokens of the line in order; a token that is not found is a macro's expansion.
    std::size_t from = 0;
    int column = where.column;
    // For the source "  IDI_APP ICON" preprocessed to "  101 ICON", 101 is not found and gets
    // column 3, where the macro stands; from does not move. ICON is then found at offset 10 and
    // gets column 11.
    for (std::size_t i = token.lineStart; i <= index; ++i) {
        std::size_t at = source.find(tokens_[i].lexeme, from);
        if (at != std::string::npos) {
            column = int(at) + 1;
            from = at + tokens_[i].lexeme.size();
        } else {
            // Where the next word of the line starts: the macro this token came from.
            std::size_t word = from;
            while (word < source.size() && (source[word] == ' ' || source[word] == '\t'))
                ++word;
            column = int(word) + 1;
        }
    }
    where.column = column;
    return where;
}

// A comma also ends the word. At a comma the result is empty, which the parser reports as a
// missing file name.
std::string_view TokenStream::rawWord(std::size_t index) const {
    std::size_t begin = tokens_[index].offset;
    std::size_t end = begin;
    while (end < text_.size() && !isSpace(text_[end]) && text_[end] != '\n' && text_[end] != ',')
        ++end;
    return std::string_view(text_).substr(begin, end - begin);
}

std::string decodeString(const Token& token) {
    const std::string& s = token.text;
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash that ends the string has nothing to escape and is kept.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x':
        case 'X': {
            std::uint32_t v = 0;
            int digits = 0;
            // The digit limit lets text follow directly: a narrow "\x41BC" is the byte 0x41 and
            // then "BC", while a wide one is the single character U+41BC.
            while (digits < (token.wide ? 4 : 2) && i + 1 < s.size() && hexDigit(s[i + 1]) >= 0) {
                v = v * 16 + std::uint32_t(hexDigit(s[++i]));
                ++digits;
            }
            if (digits == 0) {
                out += '\\';
                out += c;
            } else if (token.wide) {
                appendUtf8(out, v);
            } else {
                out += char(v);
            }
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                auto v = std::uint32_t(c - '0');
                for (int digits = 1;
                     digits < 3 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++digits)
                    v = v * 8 + std::uint32_t(s[++i] - '0');
                // Three octal digits can exceed a byte: \777 is 511, cut to 0xFF in a narrow
                // string but kept as U+01FF in a wide one.
                if (token.wide)
                    appendUtf8(out, v);
                else
                    out += char(v & 0xFF);
            } else {
                out += '\\';
                out += c;
            }
        }
    }
    return out;
}

} // namespace afx::rc
