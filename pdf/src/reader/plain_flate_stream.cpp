// Compiled as C++17 (see reader_library.hpp).
#include "plain_flate_stream.hpp"

#include <qpdf/Pipeline.hh>

#include <cstddef>

namespace folioscope::detail {
namespace {

// Appends the stream's stored bytes to a string. They are no larger than the
// document itself, which is already in memory.
class StoredSink final : public Pipeline {
public:
    explicit StoredSink(std::string& out) : Pipeline("stored stream", nullptr), out_(out) {}
    void write(unsigned char const* data, size_t length) override {
        out_.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

private:
    std::string& out_;
};

// Keys are tested with hasKey before getKey is asked: for an absent key the
// library builds a null object with a description of where it was sought.
// An absent key (or one holding null) gives the uninitialised handle, which
// no type test accepts.
QPDFObjectHandle present_value(QPDFObjectHandle& dict, const char* key) {
    return dict.hasKey(key) ? dict.getKey(key) : QPDFObjectHandle();
}

// A decode parameter the library's Flate decoder accepts: absent or an integer.
bool absent_or_integer(QPDFObjectHandle& parms, const char* key) {
    return !parms.hasKey(key) || parms.getKey(key).isInteger();
}

}  // namespace

bool is_plain_flate(QPDFObjectHandle dict) {
    QPDFObjectHandle filter = present_value(dict, "/Filter");
    QPDFObjectHandle parms = present_value(dict, "/DecodeParms");
    if (filter.isArray()) {
        if (filter.getArrayNItems() != 1) return false;
        filter = filter.getArrayItem(0);
        if (parms.isArray()) {
            if (parms.getArrayNItems() != 1) return false;
            parms = parms.getArrayItem(0);
        }
    }
    if (!filter.isNameAndEquals("/FlateDecode")) return false;
    if (!parms.isInitialized() || parms.isNull()) return true;
    if (!parms.isDictionary()) return false;
    QPDFObjectHandle predictor = present_value(parms, "/Predictor");
    const bool no_predictor = !predictor.isInitialized() || (predictor.isInteger() && predictor.getIntValue() == 1);
    return no_predictor && absent_or_integer(parms, "/Columns") && absent_or_integer(parms, "/Colors") &&
           absent_or_integer(parms, "/BitsPerComponent");
}

bool plain_flate_stored_bytes(QPDFObjectHandle stream, std::string& out) {
    try {
        if (!is_plain_flate(stream.getDict())) return false;
        StoredSink sink(out);
        if (stream.pipeStreamData(&sink, nullptr, 0, qpdf_dl_none, true, false)) return true;
    } catch (...) {
        // Left to the caller's other road, which meets the same failure.
    }
    out.clear();
    return false;
}

}  // namespace folioscope::detail
