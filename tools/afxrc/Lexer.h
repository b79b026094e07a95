// The tokens of a preprocessed resource script. The preprocessor's line markers give every token
// its original file and line; text that comes from C headers (.h and .c files, and system
// headers) is skipped, since such files hold the script's #defines and never its resources.
#pragma once

#include "tools/afxrc/Files.h"
#include "tools/afxrc/Script.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace afx::rc {

struct Token {
    enum class Kind { Identifier, Number, String, Punct, End };
    Kind kind = Kind::End;
    std::string text;          // identifier, punctuation, or a string's contents ("" made ")
    std::uint32_t number = 0;  // Number
    bool isLong = false;       // Number with an L suffix
    bool wide = false;         // L"..."
    std::string lexeme;        // as written in the preprocessed text
    std::size_t offset = 0;    // into the preprocessed text
    std::size_t lineStart = 0; // index of the first token of the same original line
    Location location;         // the column is that in the preprocessed text; see locate()
};

class TokenStream {
public:
    // Throws CompileError on a malformed token. The reader gives locate() the original files;
    // without one, columns are those of the preprocessed text.
    explicit TokenStream(std::string text, std::string primaryFile = {},
                         FileReader readSource = {});

    const std::vector<Token>& tokens() const { return tokens_; }
    // The token's location with its column in the original file where the text can be matched
    // there (it cannot for the expansion of a macro).
    Location locate(std::size_t index) const;
    // The whitespace-free run of text at a token, for the unquoted file names scripts may use.
    std::string_view rawWord(std::size_t index) const;
    // Every file the preprocessor entered, in order of first entry.
    const std::vector<std::string>& files() const { return files_; }

private:
    void lex();
    void lineMarker(std::size_t& pos);

    std::string text_;
    FileReader readSource_;
    std::vector<Token> tokens_;
    std::vector<std::string> files_;
    std::set<std::string> filesSeen_;
    std::string file_;
    int line_ = 1;
    std::size_t lineBegin_ = 0; // offset of the current physical line
    bool skipping_ = false;
    mutable std::map<std::string, std::vector<std::string>> sources_;
};

// Decodes the escapes of a string token's contents: \n \t \r \a \b \f \v \\ \ooo \xhh (four hex
// digits in a wide string); an unknown escape is kept as written. Wide strings come back as
// UTF-8.
std::string decodeString(const Token& token);

// Appends a code point as UTF-8.
void appendUtf8(std::string& out, std::uint32_t code);

} // namespace afx::rc
