#pragma once
// Streams whose stored bytes are plain zlib data (FlateDecode alone, without
// a predictor), which the reader inflates in one piece instead of piping
// them through the library's decoder. Compiled as C++17 with the library's
// headers (see reader_library.hpp).
#include <qpdf/QPDFObjectHandle.hh>

#include <string>

namespace folioscope::detail {

// True when the stream's only filter is FlateDecode and its parameters ask
// for no predictor.
bool is_plain_flate(QPDFObjectHandle dict);

// The stored bytes (decrypted, filters not applied) of a plain Flate stream,
// into `out`. False, with `out` empty, for any other stream or when the
// library cannot read them.
bool plain_flate_stored_bytes(QPDFObjectHandle stream, std::string& out);

}  // namespace folioscope::detail
