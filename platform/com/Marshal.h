// Automation values as bytes, for calls that cross a process: integers, floating values,
// booleans, strings, errors and references to objects, and the exception record of a failed
// call. Everything is written in this machine's byte order (both ends run on it) and read back
// with every length and type checked, so a truncated, oversized or ill-typed message is refused
// and never read past its end.
#pragma once

#include "platform/com/Unknown.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace afx::platform::wire {

// The largest message either end accepts, and the longest string in one.
inline constexpr std::size_t kMaxMessage = 64u << 10;
inline constexpr std::uint32_t kMaxString = 4096;

class Writer {
public:
    void u8(std::uint8_t v) { put(&v, sizeof v); }
    void u16(std::uint16_t v) { put(&v, sizeof v); }
    void u32(std::uint32_t v) { put(&v, sizeof v); }
    void i32(std::int32_t v) { put(&v, sizeof v); }
    void u64(std::uint64_t v) { put(&v, sizeof v); }
    void f64(double v) { put(&v, sizeof v); }
    // A string of wide characters; null and empty differ.
    void text(const OLECHAR* s, std::size_t length, bool isNull = false);

    const std::string& bytes() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void put(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : in_(bytes) {}

    bool u8(std::uint8_t& v) { return get(&v, sizeof v); }
    bool u16(std::uint16_t& v) { return get(&v, sizeof v); }
    bool u32(std::uint32_t& v) { return get(&v, sizeof v); }
    bool i32(std::int32_t& v) { return get(&v, sizeof v); }
    bool u64(std::uint64_t& v) { return get(&v, sizeof v); }
    bool f64(double& v) { return get(&v, sizeof v); }
    // A string written by Writer::text, as a new BSTR (null for a null string). False for a
    // truncated or overlong string, or one holding a value that is no character.
    bool text(BSTR& out);

    bool atEnd() const { return in_.empty(); }

private:
    bool get(void* p, std::size_t n);
    std::string_view in_;
};

// How object references cross: the sender turns an interface into a number that the receiver
// turns back into an interface (with a reference of its own). 0 stands for a null interface.
using ExportObject = std::function<HRESULT(IDispatch* object, std::uint64_t& id)>;
using ImportObject = std::function<HRESULT(std::uint64_t id, IDispatch*& object)>;

// Writes a value; DISP_E_BADVARTYPE for a type that cannot cross (by-reference values,
// arrays, IUnknown, dates and currency), or what exportObject answers.
HRESULT writeVariant(Writer& out, const VARIANT& value, const ExportObject& exportObject);
// Reads a value into `value` (which is overwritten, not cleared); on failure `value` is
// VT_EMPTY and nothing is left allocated. E_INVALIDARG for malformed bytes,
// DISP_E_BADVARTYPE for a type that cannot cross, or what importObject answers.
HRESULT readVariant(Reader& in, VARIANT& value, const ImportObject& importObject);

void writeExcepInfo(Writer& out, const EXCEPINFO& info);
// Fills `info` (overwritten) from the bytes; false for malformed bytes, leaving nothing
// allocated.
bool readExcepInfo(Reader& in, EXCEPINFO& info);
// Frees the strings of an exception record and zeroes it.
void clearExcepInfo(EXCEPINFO& info);

} // namespace afx::platform::wire
