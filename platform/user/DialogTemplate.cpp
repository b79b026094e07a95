// Reading a kept DIALOG or DIALOGEX statement: each control statement's class and default
// styles, and the style names a script without the platform's headers leaves as words.
#include "platform/user/Dialog.h"
#include "platform/user/Progress.h"
#include "platform/user/StatusBar.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>
#include <strings.h>

namespace afx::platform {
namespace {

// Turns one parsed resource statement into a DialogTemplate or rejects it whole. dialogTemplate
// reads the position, then the option lines, then passes each body line to controlItem, which
// fills in one control. Ids, coordinates and styles all go through number(), which hands written
// expressions to StyleExpression together with the bits already set by default. Failure travels up
// as an empty optional or false, and the caller's template is assigned at the very end. The only
// shared data are constant tables, so calls don't affect each other.
struct Named {
    const char* name;
    DWORD value;
};

// The # operator keeps the spelling of the name while the second use expands to its value. The
// DWORD cast lets a negative constant such as IDC_STATIC sit in the braces, where an implicit
// conversion to unsigned would be a narrowing error.
#define AFX_NAMED(n)                                                                               \
    { #n, DWORD(n) }
// Control ids are listed beside the styles because number() reads ids with the same parser. Lookup
// compares the exact spelling, and a word absent from this table makes its whole expression fail.
const Named kNames[] = {
    AFX_NAMED(WS_OVERLAPPED),
    AFX_NAMED(WS_POPUP),
    AFX_NAMED(WS_CHILD),
    AFX_NAMED(WS_MINIMIZE),
    AFX_NAMED(WS_VISIBLE),
    AFX_NAMED(WS_DISABLED),
    AFX_NAMED(WS_CLIPSIBLINGS),
    AFX_NAMED(WS_CLIPCHILDREN),
    AFX_NAMED(WS_MAXIMIZE),
    AFX_NAMED(WS_CAPTION),
    AFX_NAMED(WS_BORDER),
    AFX_NAMED(WS_DLGFRAME),
    AFX_NAMED(WS_VSCROLL),
    AFX_NAMED(WS_HSCROLL),
    AFX_NAMED(WS_SYSMENU),
    AFX_NAMED(WS_THICKFRAME),
    AFX_NAMED(WS_GROUP),
    AFX_NAMED(WS_TABSTOP),
    AFX_NAMED(WS_MINIMIZEBOX),
    AFX_NAMED(WS_MAXIMIZEBOX),
    AFX_NAMED(WS_OVERLAPPEDWINDOW),
    AFX_NAMED(WS_POPUPWINDOW),
    AFX_NAMED(WS_CHILDWINDOW),
    AFX_NAMED(WS_EX_DLGMODALFRAME),
    AFX_NAMED(WS_EX_TOPMOST),
    AFX_NAMED(WS_EX_TOOLWINDOW),
    AFX_NAMED(WS_EX_WINDOWEDGE),
    AFX_NAMED(WS_EX_CLIENTEDGE),
    AFX_NAMED(WS_EX_APPWINDOW),
    AFX_NAMED(DS_ABSALIGN),
    AFX_NAMED(DS_SYSMODAL),
    AFX_NAMED(DS_3DLOOK),
    AFX_NAMED(DS_FIXEDSYS),
    AFX_NAMED(DS_LOCALEDIT),
    AFX_NAMED(DS_SETFONT),
    AFX_NAMED(DS_MODALFRAME),
    AFX_NAMED(DS_SETFOREGROUND),
    AFX_NAMED(DS_CONTROL),
    AFX_NAMED(DS_CENTER),
    AFX_NAMED(DS_CENTERMOUSE),
    AFX_NAMED(DS_CONTEXTHELP),
    AFX_NAMED(DS_SHELLFONT),
    AFX_NAMED(ES_LEFT),
    AFX_NAMED(ES_CENTER),
    AFX_NAMED(ES_RIGHT),
    AFX_NAMED(ES_MULTILINE),
    AFX_NAMED(ES_UPPERCASE),
    AFX_NAMED(ES_LOWERCASE),
    AFX_NAMED(ES_PASSWORD),
    AFX_NAMED(ES_AUTOVSCROLL),
    AFX_NAMED(ES_AUTOHSCROLL),
    AFX_NAMED(ES_NOHIDESEL),
    AFX_NAMED(ES_READONLY),
    AFX_NAMED(ES_WANTRETURN),
    AFX_NAMED(ES_NUMBER),
    AFX_NAMED(BS_PUSHBUTTON),
    AFX_NAMED(BS_DEFPUSHBUTTON),
    AFX_NAMED(BS_CHECKBOX),
    AFX_NAMED(BS_AUTOCHECKBOX),
    AFX_NAMED(BS_RADIOBUTTON),
    AFX_NAMED(BS_3STATE),
    AFX_NAMED(BS_AUTO3STATE),
    AFX_NAMED(BS_GROUPBOX),
    AFX_NAMED(BS_AUTORADIOBUTTON),
    AFX_NAMED(BS_LEFTTEXT),
    AFX_NAMED(BS_USERBUTTON),
    AFX_NAMED(BS_OWNERDRAW),
    AFX_NAMED(BS_NOTIFY),
    AFX_NAMED(SS_LEFT),
    AFX_NAMED(SS_CENTER),
    AFX_NAMED(SS_RIGHT),
    AFX_NAMED(SS_ICON),
    AFX_NAMED(SS_BLACKRECT),
    AFX_NAMED(SS_GRAYRECT),
    AFX_NAMED(SS_WHITERECT),
    AFX_NAMED(SS_BLACKFRAME),
    AFX_NAMED(SS_GRAYFRAME),
    AFX_NAMED(SS_WHITEFRAME),
    AFX_NAMED(SS_SIMPLE),
    AFX_NAMED(SS_LEFTNOWORDWRAP),
    AFX_NAMED(SS_BITMAP),
    AFX_NAMED(SS_ETCHEDHORZ),
    AFX_NAMED(SS_ETCHEDVERT),
    AFX_NAMED(SS_ETCHEDFRAME),
    AFX_NAMED(SS_NOPREFIX),
    AFX_NAMED(SS_NOTIFY),
    AFX_NAMED(SS_CENTERIMAGE),
    AFX_NAMED(SS_SUNKEN),
    AFX_NAMED(LBS_NOTIFY),
    AFX_NAMED(LBS_SORT),
    AFX_NAMED(LBS_NOINTEGRALHEIGHT),
    AFX_NAMED(LBS_MULTIPLESEL),
    AFX_NAMED(LBS_EXTENDEDSEL),
    AFX_NAMED(LBS_STANDARD),
    AFX_NAMED(CBS_SIMPLE),
    AFX_NAMED(CBS_DROPDOWN),
    AFX_NAMED(CBS_DROPDOWNLIST),
    AFX_NAMED(CBS_AUTOHSCROLL),
    AFX_NAMED(CBS_SORT),
    AFX_NAMED(CBS_HASSTRINGS),
    AFX_NAMED(CBS_NOINTEGRALHEIGHT),
    AFX_NAMED(SBS_HORZ),
    AFX_NAMED(SBS_VERT),
    AFX_NAMED(PBS_SMOOTH),
    AFX_NAMED(PBS_VERTICAL),
    AFX_NAMED(SBARS_SIZEGRIP),
    AFX_NAMED(CCS_TOP),
    AFX_NAMED(CCS_NOMOVEY),
    AFX_NAMED(CCS_BOTTOM),
    AFX_NAMED(CCS_NORESIZE),
    AFX_NAMED(CCS_NOPARENTALIGN),
    AFX_NAMED(CCS_NODIVIDER),
    AFX_NAMED(IDC_STATIC),
    AFX_NAMED(IDOK),
    AFX_NAMED(IDCANCEL),
};
#undef AFX_NAMED

// The expression of a style word, its tokens separated by spaces as the compiler keeps them.
// As the script compiler reads a style, each NOT term clears its bits from what the terms
// before it (and the statement's default style) set.
class StyleExpression {
public:
    // Splits on white space alone, so an operator has to be a token of its own: "A | B" gives
    // three tokens, "A|B" a single one that matches no name.
    explicit StyleExpression(const std::string& text) {
        std::istringstream in(text);
        for (std::string t; in >> t;)
            tokens_.push_back(t);
    }

    // Works once per object, because pos_ is not rewound. Tokens left over after a complete
    // expression are an error, so "WS_CHILD WS_VISIBLE" with no operator between them fails
    // instead of losing the second word.
    std::optional<DWORD> evaluate(DWORD base) {
        auto v = orList(base);
        if (!v || pos_ != tokens_.size())
            return std::nullopt;
        return v;
    }

private:
    // The lowest level of a recursive descent: | binds loosest, then &, then + and -, then the
    // prefix operators. With base 0x50000000 (WS_CHILD and WS_VISIBLE), "NOT WS_VISIBLE |
    // WS_TABSTOP" first clears to 0x40000000, then sets to 0x40010000.
    std::optional<DWORD> orList(DWORD base) {
        DWORD value = base;
        do {
            // NOT is taken before the term is parsed, so it covers the whole & term after it. It
            // differs from ~, which yields an inverted value that would then be ORed in.
            bool clear = accept("NOT");
            auto term = andTerm();
            if (!term)
                return std::nullopt;
            value = clear ? (value & ~*term) : (value | *term);
        } while (accept("|"));
        return value;
    }
    std::optional<DWORD> andTerm() {
        auto v = sum();
        while (v && accept("&")) {
            auto r = sum();
            if (!r)
                return std::nullopt;
            *v &= *r;
        }
        return v;
    }
    // Evaluates left to right, so "5 - 2 - 1" is 2. The arithmetic is unsigned and wraps; a
    // negative result becomes negative again when the caller converts it to int.
    std::optional<DWORD> sum() {
        auto v = unary();
        while (v) {
            if (accept("+")) {
                auto r = unary();
                if (!r)
                    return std::nullopt;
                *v += *r;
            } else if (accept("-")) {
                auto r = unary();
                if (!r)
                    return std::nullopt;
                *v -= *r;
            } else {
                break;
            }
        }
        return v;
    }
    std::optional<DWORD> unary() {
        if (accept("~")) {
            auto v = unary();
            return v ? std::optional<DWORD>(~*v) : std::nullopt;
        }
        // Negation is a subtraction from zero in 32 bits: "- 1" gives 0xFFFFFFFF, which an id or
        // coordinate turns back into -1.
        if (accept("-")) {
            auto v = unary();
            return v ? std::optional<DWORD>(DWORD(0) - *v) : std::nullopt;
        }
        if (accept("(")) {
            // A parenthesised group starts from 0, not from the outer base. A NOT inside it can
            // therefore clear only bits set earlier in the same group, and "( NOT WS_VISIBLE )"
            // leaves the default WS_VISIBLE in place.
            auto v = orList(0);
            if (!v || !accept(")"))
                return std::nullopt;
            return v;
        }
        if (pos_ >= tokens_.size())
            return std::nullopt;
        // The token is consumed before it is known to be valid. That needs no backtracking, since
        // a failure here fails the whole expression.
        const std::string& t = tokens_[pos_++];
        if (std::isdigit(static_cast<unsigned char>(t[0]))) {
            char* end = nullptr;
            // Base 0 follows the C prefixes: 0x10 is 16, 010 is 8 and 10 is ten. The loop below
            // skips L and U suffixes, and whatever else remains makes the token invalid.
            unsigned long n = std::strtoul(t.c_str(), &end, 0);
            while (*end == 'L' || *end == 'l' || *end == 'U' || *end == 'u')
                ++end;
            if (*end)
                return std::nullopt;
            return DWORD(n);
        }
        for (const auto& named : kNames)
            if (t == named.name)
                return named.value;
        return std::nullopt;
    }
    // Consumes the next token if it matches, ignoring case, so "not" works as NOT. The token
    // argument has to be null-terminated because its data() goes straight to strcasecmp; the
    // callers pass literals.
    bool accept(std::string_view token) {
        if (pos_ < tokens_.size() && ::strcasecmp(tokens_[pos_].c_str(), token.data()) == 0) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::vector<std::string> tokens_;
    std::size_t pos_ = 0;
};

// Reads a value on top of base, the bits that hold by default. An empty value yields base
// unchanged, which is how omitted optional arguments get their defaults; a quoted string yields
// nothing.
std::optional<DWORD> number(const ResourceValue& v, DWORD base = 0) {
    switch (v.kind) {
    case ResourceValue::Kind::Number:
        // The written text is tried first because an expression can remove bits from base with
        // NOT, while the plain number can only add them. The number is the fallback when there is
        // no text or it doesn't parse.
        if (!v.text.empty())
            if (auto written = StyleExpression(v.text).evaluate(base))
                return written;
        return base | v.number;
    case ResourceValue::Kind::Word:
        return StyleExpression(v.text).evaluate(base);
    case ResourceValue::Kind::Empty:
        return base;
    case ResourceValue::Kind::String:
        break;
    }
    return std::nullopt;
}

bool text(const ResourceValue& v, std::string& out) {
    if (v.kind == ResourceValue::Kind::String) {
        out = v.text;
        return true;
    }
    if (v.kind == ResourceValue::Kind::Number) { // an ICON names its resource by number
        // A number becomes "#" and its decimal digits, so 101 gives "#101", the platform's string
        // form of a numeric resource name. to_chars writes no terminator, hence the assignment
        // from a pointer range.
        char name[24] = "#";
        out.assign(name, std::to_chars(name + 1, name + sizeof name, v.number).ptr);
        return true;
    }
    if (v.kind == ResourceValue::Kind::Word) {
        out = v.text;
        return true;
    }
    return false;
}

// A class word of a CONTROL statement, as the script compiler maps its predefined names.
std::string className(const ResourceValue& v) {
    // Matching ignores case and returns the spelling listed here, so "BUTTON" becomes "Button".
    // Another class name passes through unchanged; a number or an empty value gives an empty
    // string, which controlItem rejects.
    static const char* const kClasses[] = {"Button",  "Edit",      "Static",
                                           "ListBox", "ScrollBar", "ComboBox"};
    if (v.kind == ResourceValue::Kind::Word || v.kind == ResourceValue::Kind::String) {
        for (const char* cls : kClasses)
            if (::strcasecmp(v.text.c_str(), cls) == 0)
                return cls;
        return v.text;
    }
    return {};
}

// One row describes a keyword's argument layout as well as its defaults: hasText tells whether a
// text argument precedes the id, which shifts the arguments after it by one.
struct Statement {
    const char* keyword;
    const char* cls;
    DWORD style;
    bool hasText;
};

// The predefined control statements: the class they make and the styles each adds.
const Statement kStatements[] = {
    {"LTEXT", "Static", SS_LEFT | WS_GROUP, true},
    {"RTEXT", "Static", SS_RIGHT | WS_GROUP, true},
    {"CTEXT", "Static", SS_CENTER | WS_GROUP, true},
    {"PUSHBUTTON", "Button", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"CHECKBOX", "Button", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "Button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"STATE3", "Button", BS_3STATE | WS_TABSTOP, true},
    {"AUTO3STATE", "Button", BS_AUTO3STATE | WS_TABSTOP, true},
    {"RADIOBUTTON", "Button", BS_RADIOBUTTON, true},
    {"AUTORADIOBUTTON", "Button", BS_AUTORADIOBUTTON, true},
    {"GROUPBOX", "Button", BS_GROUPBOX, true},
    {"EDITTEXT", "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"LISTBOX", "ListBox", LBS_NOTIFY | WS_BORDER, false},
    {"COMBOBOX", "ComboBox", CBS_SIMPLE | WS_TABSTOP, false},
    {"SCROLLBAR", "ScrollBar", SBS_HORZ, false},
    {"ICON", "Static", SS_ICON, true},
};

// x, y, cx and cy in the order a statement gives them.
template <typename T> int* coordinate(T& t, std::size_t i) {
    // Shared by the dialog and its controls, whose fields have the same names. The index isn't
    // checked and must be 0 to 3.
    int* const fields[] = {&t.x, &t.y, &t.cx, &t.cy};
    return fields[i];
}

// Fills item from one control line. On false the item may be partly written, so the caller must
// discard it.
bool controlItem(const ResourceStatement& s, DialogItemTemplate& item) {
    const auto& a = s.arguments;
    // Reads past the end yield a shared empty value, so optional trailing arguments need no length
    // checks. The object is static because the lambda returns a reference to it.
    auto at = [&](std::size_t i) -> const ResourceValue& {
        static const ResourceValue empty;
        return i < a.size() ? a[i] : empty;
    };
    auto coordinates = [&](std::size_t first) {
        for (std::size_t i = 0; i < 4; ++i) {
            auto v = number(at(first + i));
            if (!v)
                return false;
            *coordinate(item, i) = int(*v);
        }
        return true;
    };
    const DWORD always = WS_CHILD | WS_VISIBLE;
    if (s.keyword == "CONTROL") {
        // CONTROL text, id, class, style, x, y, cx, cy [, exstyle [, helpid]]
        if (a.size() < 8 || !text(a[0], item.text))
            return false;
        auto id = number(a[1]);
        // The child and visible bits go in as the base rather than being ORed in afterwards;
        // otherwise "NOT WS_VISIBLE" could not create a hidden control.
        auto style = number(a[3], always);
        auto ex = number(at(8));
        item.className = className(a[2]);
        if (!id || !style || !ex || item.className.empty() || !coordinates(4))
            return false;
        item.id = int(*id);
        item.style = *style;
        item.exStyle = *ex;
        return true;
    }
    for (const auto& st : kStatements) {
        if (s.keyword != st.keyword)
            continue;
        // Counts the arguments consumed so far. After the id it is 2 for LTEXT, putting x at 2 and
        // the style at 6, but 1 for EDITTEXT, putting x at 1 and the style at 5.
        std::size_t i = 0;
        if (st.hasText && (a.empty() || !text(a[i++], item.text)))
            return false;
        auto id = number(at(i++));
        if (!id)
            return false;
        item.id = int(*id);
        item.className = st.cls;
        if (s.keyword == "ICON") {
            // ICON name, id, x, y [, cx, cy [, style [, exstyle]]]: the size comes from the icon.
            for (std::size_t k = 0; k < 2; ++k) {
                // number() reads an empty value as 0, so a missing x or y has to be caught by its
                // kind. The width and height are left at 0.
                auto v = number(at(i + k));
                if (!v || at(i + k).kind == ResourceValue::Kind::Empty)
                    return false;
                *coordinate(item, k) = int(*v);
            }
            // The style sits after the cx and cy places even though those aren't read: with name
            // and id at 0 and 1, it is argument 6.
            auto style = number(at(i + 4), always | st.style);
            auto ex = number(at(i + 5));
            if (!style || !ex)
                return false;
            item.style = *style;
            item.exStyle = *ex;
            return true;
        }
        // The length check makes the four coordinates mandatory, since coordinates() alone would
        // read missing ones as 0.
        if (a.size() < i + 4 || !coordinates(i))
            return false;
        // ORing suits independent flags but not a combo box's kind, which is a two-bit number: the
        // default CBS_SIMPLE (1) with CBS_DROPDOWN (2) would make 3, CBS_DROPDOWNLIST. The kind is
        // therefore read again without defaults, and a nonzero result replaces the low two bits.
        auto style = number(at(i + 4), always | st.style);
        // A combo box's kind named in the statement replaces the default simple one.
        if (style && s.keyword == "COMBOBOX")
            if (auto given = number(at(i + 4)); given && (*given & 0x3))
                style = (*style & ~DWORD(0x3)) | (*given & 0x3);
        auto ex = number(at(i + 5));
        if (!style || !ex)
            return false;
        item.style = *style;
        item.exStyle = *ex;
        return true;
    }
    // An unknown keyword is an error, which makes dialogTemplate reject the whole dialog rather
    // than drop the control.
    return false;
}

} // namespace

bool dialogTemplate(const ResourceStatement& statement, DialogTemplate& out) {
    // Everything is built in a local and moved to out on success, so a failed call leaves the
    // caller's template untouched.
    DialogTemplate t;
    if (statement.keyword == "DIALOGEX")
        t.extended = true;
    else if (statement.keyword != "DIALOG")
        return false;
    if (statement.arguments.size() < 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        auto v = number(statement.arguments[i]);
        if (!v)
            return false;
        *coordinate(t, i) = int(*v);
    }
    // Without a STYLE line a dialog is a bordered pop-up with a system menu; a CAPTION adds the
    // caption and a FONT sets DS_SETFONT, whichever style the script gives.
    t.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    // These flags are applied after the loop because a STYLE line overwrites the style; the result
    // is then the same whether CAPTION and FONT come before or after it. A flag is also needed
    // because an empty caption still counts as one.
    bool caption = false;
    bool font = false;
    for (const auto& option : statement.options) {
        const auto& a = option.arguments;
        if (option.keyword == "STYLE") {
            if (a.size() != 1)
                return false;
            // No base is passed, so the script's style replaces the default outright: a STYLE of
            // WS_POPUP alone drops the border and system menu.
            auto v = number(a[0]);
            if (!v)
                return false;
            t.style = *v;
        } else if (option.keyword == "EXSTYLE") {
            if (a.size() != 1)
                return false;
            auto v = number(a[0]);
            if (!v)
                return false;
            t.exStyle = *v;
        } else if (option.keyword == "CAPTION") {
            if (a.size() != 1 || a[0].kind != ResourceValue::Kind::String)
                return false;
            t.caption = a[0].text;
            caption = true;
        } else if (option.keyword == "FONT") {
            // FONT size, face [, weight, italic, charset] (the last three in DIALOGEX only)
            if (a.size() < 2 || a[1].kind != ResourceValue::Kind::String)
                return false;
            // Sizes from 1 to 0x7FFF pass. A negative size has wrapped to a large unsigned value
            // by now, so the upper bound rejects it too.
            auto size = number(a[0]);
            if (!size || *size == 0 || *size > 0x7FFF)
                return false;
            t.pointSize = int(*size);
            t.face = a[1].text;
            if (a.size() > 2) {
                auto weight = number(a[2]);
                if (!weight)
                    return false;
                t.weight = int(*weight);
            }
            if (a.size() > 3) {
                auto italic = number(a[3]);
                if (!italic)
                    return false;
                t.italic = *italic != 0;
            }
            font = true;
        } else if (option.keyword == "CLASS") {
            // The name is kept as written, without the predefined control class mapping; a number
            // is stored in its "#" form.
            if (a.size() != 1 || !text(a[0], t.className))
                return false;
        }
        // MENU, LANGUAGE, VERSION and CHARACTERISTICS change nothing a dialog draws.
    }
    if (caption)
        t.style |= WS_CAPTION;
    // Keeps the bit in step with pointSize and face, so a style that names DS_SETFONT without a
    // FONT line doesn't announce a font that was never given. DS_SHELLFONT (0x48) is then left as
    // 0x08.
    if (font)
        t.style |= DS_SETFONT;
    else
        t.style &= ~DWORD(DS_SETFONT);
    // Controls keep the script's order, which on this platform decides tab and group navigation.
    // Each starts from a fresh item, so no field carries over from the previous line.
    for (const auto& line : statement.body) {
        DialogItemTemplate item;
        if (!controlItem(line, item))
            return false;
        t.items.push_back(std::move(item));
    }
    out = std::move(t);
    return true;
}

} // namespace afx::platform
