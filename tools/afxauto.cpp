// afxauto: drives the running programs of this user through automation.
//
//   afxauto list
//   afxauto OBJECT METHOD [ARG...] [, OBJECT METHOD [ARG...]]...
//   afxauto --help
//
// "list" prints every registration of the running-object table. Otherwise each call (calls are
// separated by a lone ",") invokes METHOD on OBJECT and prints the result; an object result is
// printed as a reference "@N" that a later call of the same invocation can name as its OBJECT
// or pass as an argument. See help() for the forms of objects and arguments.
#include "platform/Win32.h"
#include "platform/com/Com.h"
#include "platform/com/RunningObjectTable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using afx::platform::utf8FromWide;
using afx::platform::wideFromUtf8;

// Shared by help(), which prints it to standard output, and usage(), which prints it to standard
// error.
constexpr const char* kUsage =
    "usage: afxauto list\n"
    "       afxauto OBJECT METHOD [ARG...] [, OBJECT METHOD [ARG...]]...\n"
    "       afxauto --help\n";

int help() {
    std::printf(
        "%s"
        "\n"
        "Calls methods of the objects that running programs of this user offer through the\n"
        "running-object table, and prints what they answer.\n"
        "\n"
        "  list      print each registration: process, cookie, class ID, program ID\n"
        "\n"
        "OBJECT is a program ID (Afxkit.Demo), a class ID ({...}), pid:cookie as list shows\n"
        "it, or @N for the N-th object answered earlier in the same invocation.\n"
        "\n"
        "ARG is typed by its form: 12 or -3 (a 32-bit integer), 2.5 (a double), true or false\n"
        "(a boolean), @N (an object), empty (no value); anything else is a string. A prefix\n"
        "forces a type: i4:12, i8:12, ui1:7, r8:2, bool:1, str:12, empty:.\n"
        "\n"
        "Each result is printed on a line of its own: its type and value, or @N for an object.\n"
        "A failed call prints the system's result code (and the server's exception text) and\n"
        "ends the invocation.\n"
        "\n"
        "Example:\n"
        "  afxauto Afxkit.Demo GetFrameCount , Afxkit.Demo GetFirstFrame , @1 GetView\n"
        "\n"
        "Exit status: 0 when every call succeeded, 1 when one failed, 2 for a bad command line.\n",
        kUsage);
    return 0;
}

// Returns the exit status for a bad command line, so main can return the call directly.
int usage(const char* why) {
    std::fprintf(stderr, "afxauto: %s\n%safxauto --help says more.\n", why, kUsage);
    return 2;
}

// The cast to unsigned keeps a failure code, which is negative as an HRESULT, at eight hex digits:
// DISP_E_EXCEPTION gives 0x80020009. With the prefix and the terminator that takes 11 of the 16
// chars.
std::string hresultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(hr));
    return text;
}

// Owns one reference to each object answered so far and releases them when the invocation ends.
// Entries are only ever appended, so an "@N" keeps its meaning through all later calls.
struct Objects {
    std::vector<IDispatch*> answered; // @1 is answered[0]
    ~Objects() {
        for (IDispatch* d : answered)
            if (d)
                d->Release();
    }
    // Takes a word that starts with "@" and reads the digits after it: "@2" gives answered[1]. A
    // bare "@", "@0", "@2x" or a number beyond the list gives null. The pointer is borrowed, so a
    // caller that keeps it must add a reference.
    IDispatch* at(const std::string& ref) const {
        char* end = nullptr;
        unsigned long n = std::strtoul(ref.c_str() + 1, &end, 10);
        if (ref.size() < 2 || *end || n == 0 || n > answered.size())
            return nullptr;
        return answered[n - 1];
    }
};

// Uses up the caller's reference to unknown, whether or not the query succeeds. The result, if not
// null, carries a reference of its own.
IDispatch* dispatchOf(IUnknown* unknown) {
    IDispatch* dispatch = nullptr;
    if (unknown) {
        unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        unknown->Release();
    }
    return dispatch;
}

// The object an OBJECT word names, with a reference the caller releases; null (reason printed)
// when there is none.
IDispatch* findObject(const std::string& word, const Objects& objects) {
    if (word.rfind('@', 0) == 0) {
        IDispatch* d = objects.at(word);
        if (!d)
            std::fprintf(stderr, "afxauto: no object %s yet\n", word.c_str());
        else
            d->AddRef();
        return d;
    }
    IUnknown* unknown = nullptr;
    HRESULT hr;
    unsigned long pid = 0;
    unsigned long cookie = 0;
    int used = 0;
    // sscanf does not count %n among its matches, hence 2. The length test demands that the whole
    // word was read: "12:3x" sets used to 4 against a size of 5, and so is looked up as a program
    // ID instead.
    if (std::sscanf(word.c_str(), "%lu:%lu%n", &pid, &cookie, &used) == 2 &&
        std::size_t(used) == word.size()) {
        // Stands as the answer when no registration matches both numbers.
        hr = MK_E_UNAVAILABLE;
        for (const auto& r : afx::platform::activeObjects())
            if (static_cast<unsigned long>(r.process.pid) == pid && r.cookie == cookie)
                hr = afx::platform::getActiveObject(r, &unknown);
    } else {
        CLSID clsid{};
        std::wstring wide = wideFromUtf8(word);
        hr = word.rfind('{', 0) == 0 ? CLSIDFromString(wide.c_str(), &clsid)
                                     : CLSIDFromProgID(wide.c_str(), &clsid);
        if (SUCCEEDED(hr))
            hr = GetActiveObject(clsid, nullptr, &unknown);
    }
    IDispatch* d = SUCCEEDED(hr) ? dispatchOf(unknown) : nullptr;
    if (!d)
        std::fprintf(stderr, "afxauto: %s is not running or offers no methods (%s)\n", word.c_str(),
                     hresultText(hr).c_str());
    return d;
}

// Fills v from one ARG word. On success v may own a string or an object reference, which the
// caller gives back with VariantClear; on failure it owns nothing.
bool parseArg(const std::string& word, const Objects& objects, VARIANT& v) {
    VariantInit(&v);
    std::string type;
    std::string value = word;
    auto colon = word.find(':');
    static const char* kPrefixes[] = {"i4", "i8", "ui1", "r8", "bool", "str", "empty"};
    if (colon != std::string::npos)
        for (const char* p : kPrefixes)
            if (word.compare(0, colon, p) == 0) {
                type = p;
                value = word.substr(colon + 1);
            }
    // Tells whether the entire text is one number that fits: "12x" stops at the x, and an overflow
    // shows in errno.
    auto whole = [](const std::string& text, bool integer) {
        char* stop = nullptr;
        errno = 0;
        if (integer)
            std::strtol(text.c_str(), &stop, 10);
        else
            std::strtod(text.c_str(), &stop);
        return !text.empty() && !*stop && errno == 0;
    };
    // The order decides: "12" would also pass as a double, so the integer test comes first. The
    // type "object" can only arise here, since it is not among the prefixes.
    if (type.empty()) {
        if (value.empty())
            type = "empty";
        else if (value[0] == '@')
            type = "object";
        else if (value == "true" || value == "false")
            type = "bool";
        else if (whole(value, true))
            type = "i4";
        else if (whole(value, false))
            type = "r8";
        else
            type = "str";
    }
    char* end = nullptr;
    // The conversions set errno on overflow but never clear it, so an older value would make a
    // good number look bad.
    errno = 0;
    if (type == "empty") {
        return true;
    } else if (type == "object") {
        IDispatch* d = objects.at(value);
        if (!d)
            return false;
        // VariantClear will release the argument's reference, while the list of answered objects
        // still needs its own.
        d->AddRef();
        v.vt = VT_DISPATCH;
        v.pdispVal = d;
    } else if (type == "i4" || type == "i8" || type == "ui1") {
        long long n = std::strtoll(value.c_str(), &end, 10);
        if (*end || errno || value.empty())
            return false;
        // strtoll reads 64 bits, so the narrower types are checked before the cast: "ui1:256" is
        // refused and not cut down to 0.
        if (type == "i4") {
            if (n < INT32_MIN || n > INT32_MAX)
                return false;
            v.vt = VT_I4;
            v.lVal = LONG(n);
        } else if (type == "ui1") {
            if (n < 0 || n > 255)
                return false;
            v.vt = VT_UI1;
            v.bVal = BYTE(n);
        } else {
            v.vt = VT_I8;
            v.llVal = n;
        }
    } else if (type == "r8") {
        double d = std::strtod(value.c_str(), &end);
        if (*end || value.empty())
            return false;
        v.vt = VT_R8;
        v.dblVal = d;
    } else if (type == "bool") {
        // "1" and "0" get here only with the bool: prefix; without it they are integers.
        bool truth = value == "true" || value == "1";
        if (!truth && value != "false" && value != "0")
            return false;
        v.vt = VT_BOOL;
        v.boolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        std::wstring wide = wideFromUtf8(value);
        v.vt = VT_BSTR;
        // The length is passed along, so "str:" yields an empty string and not a missing value.
        v.bstrVal = SysAllocStringLen(wide.data(), UINT(wide.size()));
    }
    return true;
}

// Prints a result; an object joins the answered ones.
void printResult(VARIANT& v, Objects& objects) {
    switch (v.vt) {
    case VT_EMPTY:
        std::printf("(empty)\n");
        break;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
        // Reads the union member that the type names; the wider member would take in bytes a
        // shorter value never set.
        std::printf("%ld\n", long(v.vt == VT_I2 ? v.iVal : v.vt == VT_I1 ? v.cVal : v.lVal));
        break;
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
        std::printf("%lu\n", (unsigned long)(v.vt == VT_UI1   ? v.bVal
                                             : v.vt == VT_UI2 ? v.uiVal
                                                              : v.ulVal));
        break;
    case VT_I8:
        std::printf("%lld\n", (long long)v.llVal);
        break;
    case VT_UI8:
        std::printf("%llu\n", (unsigned long long)v.ullVal);
        break;
    case VT_R4:
        std::printf("%g\n", double(v.fltVal));
        break;
    case VT_R8:
        std::printf("%g\n", v.dblVal);
        break;
    case VT_BOOL:
        // Any nonzero value counts as true, not just VARIANT_TRUE, which is -1.
        std::printf("%s\n", v.boolVal ? "true" : "false");
        break;
    case VT_ERROR:
        std::printf("error %s\n", hresultText(v.scode).c_str());
        break;
    case VT_BSTR:
        std::printf("\"%s\"\n", utf8FromWide(v.bstrVal, SysStringLen(v.bstrVal)).c_str());
        break;
    case VT_DISPATCH:
        // A null object takes no number, so the next real one still gets the next "@N".
        if (!v.pdispVal) {
            std::printf("(no object)\n");
            break;
        }
        objects.answered.push_back(v.pdispVal);
        v.pdispVal = nullptr; // the list holds the reference now
        v.vt = VT_EMPTY;
        std::printf("@%zu\n", objects.answered.size());
        break;
    default:
        std::printf("(a value of type %u)\n", unsigned(v.vt));
        break;
    }
    // Puts this result out before a later call can block or write to standard error.
    std::fflush(stdout);
}

// Runs one call: words[0] is the object, words[1] the method and the rest its arguments. Once the
// target is found, every outcome runs on to the end, where the arguments and the target are
// released. False makes main stop.
bool runCall(const std::vector<std::string>& words, Objects& objects) {
    if (words.size() < 2) {
        std::fprintf(stderr, "afxauto: a call needs an object and a method\n");
        return false;
    }
    IDispatch* target = findObject(words[0], objects);
    if (!target)
        return false;
    std::wstring method = wideFromUtf8(words[1]);
    LPOLESTR names[] = {method.data()};
    DISPID id = 0;
    HRESULT hr = target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    std::vector<VARIANT> args;
    // ok covers the argument words and hr the calls to the object. If an argument cannot be read,
    // hr keeps its success from the name lookup, so the failure message at the end is not added to
    // the one printed here.
    bool ok = SUCCEEDED(hr);
    // Automation takes the arguments last one first.
    for (std::size_t i = words.size(); ok && i-- > 2;) {
        // For "OBJ Move 1 2" there are four words, so i runs 3, 2 and args receives "2", then "1".
        // With no arguments the loop body never runs.
        VARIANT v;
        ok = parseArg(words[i], objects, v);
        if (!ok)
            std::fprintf(stderr, "afxauto: cannot read the argument \"%s\"\n", words[i].c_str());
        else
            args.push_back(v);
    }
    if (ok) {
        // The arguments are all positional, so the named-argument pointer and count stay null and
        // 0.
        DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, UINT(args.size()), 0};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO info{};
        UINT argError = 0;
        hr = target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                            &info, &argError);
        // Must come before VariantClear: printResult empties the variant of an object it keeps, so
        // the clearing does not release that object.
        if (SUCCEEDED(hr))
            printResult(result, objects);
        VariantClear(&result);
        if (hr == DISP_E_EXCEPTION && info.bstrDescription)
            std::fprintf(
                stderr, "afxauto: %s: %s\n", words[1].c_str(),
                utf8FromWide(info.bstrDescription, SysStringLen(info.bstrDescription)).c_str());
        // The exception's strings belong to the caller. Those the server left unset are still null
        // from the initialization, which SysFreeString accepts.
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
    }
    // Gives back the strings and object references that parseArg put into the arguments, including
    // those read before a bad one.
    for (VARIANT& v : args)
        VariantClear(&v);
    target->Release();
    if (FAILED(hr))
        std::fprintf(stderr, "afxauto: %s %s failed: %s\n", words[0].c_str(), words[1].c_str(),
                     hresultText(hr).c_str());
    return ok && SUCCEEDED(hr);
}

// Prints pid:cookie first, in the form findObject accepts as an OBJECT. A registration without a
// program ID shows "-", which keeps the columns in place.
int list() {
    for (const auto& r : afx::platform::activeObjects())
        std::printf("%lu:%lu %s %s%s\n", (unsigned long)r.process.pid, (unsigned long)r.cookie,
                    afx::platform::guidText(r.clsid).c_str(),
                    r.progId.empty() ? "-" : r.progId.c_str(), r.weak ? " (weak)" : "");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty())
        return usage("nothing to do");
    if (words[0] == "--help" || words[0] == "-h")
        return help();
    if (words[0] == "list")
        return words.size() == 1 ? list() : usage("list takes no arguments");
    // Declared outside the loop so that an object answered by one call can be named by the next;
    // its destructor releases them on both returns below.
    Objects objects;
    std::vector<std::string> call;
    // The added separator closes the last call, so "A B , C D" runs as two calls without a special
    // step after the loop. An empty stretch between separators reaches runCall too, which refuses
    // it.
    words.emplace_back(",");
    for (const std::string& w : words) {
        if (w != ",") {
            call.push_back(w);
            continue;
        }
        // A failure ends everything, because later calls may name an "@N" that this one was to
        // answer.
        if (!runCall(call, objects))
            return 1;
        call.clear();
    }
    return 0;
}
