#include "zip/compound_file.hpp"

#include <array>
#include <cstring>

#include "zip/little_endian.hpp"

namespace quorvane::zip {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kSectorShiftOffset = 0x1E;
// Version 3 files use 512-byte sectors, version 4 files 4096-byte ones.
constexpr std::uint16_t kSmallSectorShift = 9;
constexpr std::uint16_t kLargeSectorShift = 12;

// A directory entry: 128 bytes, the name in UTF-16LE in its first 64 bytes,
// the name's size in bytes (its terminating zero included) at 64, the object
// type at 66.
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kNameSizeOffset = 64;
constexpr std::size_t kTypeOffset = 66;
constexpr std::uint8_t kStreamType = 2;

// The stream that holds the encrypted package of a password-protected
// DOCX, XLSX or PPTX.
constexpr std::string_view kEncryptedPackage = "EncryptedPackage";

constexpr std::string_view kEncryptedMessage =
    "this is an encrypted (password-protected) Office document, which this module does not read; "
    "save it without a password to read it";
constexpr std::string_view kLegacyMessage =
    "this is a legacy binary Office document (.doc, .xls or .ppt), which this module does not read; "
    "save it as .docx, .xlsx or .pptx to read it";

bool names_encrypted_package(const std::uint8_t* entry) {
    const std::size_t size = (kEncryptedPackage.size() + 1) * 2;
    if (read_u16(entry + kNameSizeOffset) != size || entry[kTypeOffset] != kStreamType) return false;
    for (std::size_t i = 0; i < kEncryptedPackage.size(); ++i) {
        if (read_u16(entry + 2 * i) != static_cast<std::uint8_t>(kEncryptedPackage[i])) return false;
    }
    return read_u16(entry + 2 * kEncryptedPackage.size()) == 0;
}

// Directory entries sit at 128-byte steps inside sectors, and every sector
// after the header starts at a multiple of the sector size; so looking at
// every 128-byte slot after the header finds the directory's entries without
// following the allocation table (which a damaged file may not have whole).
bool holds_encrypted_package(Bytes bytes) {
    const std::uint16_t shift = read_u16(bytes.data() + kSectorShiftOffset);
    const std::size_t first_sector =
        shift == kLargeSectorShift ? std::size_t{1} << kLargeSectorShift : std::size_t{1} << kSmallSectorShift;
    for (std::size_t at = first_sector; at <= bytes.size() && bytes.size() - at >= kEntrySize; at += kEntrySize) {
        if (names_encrypted_package(bytes.data() + at)) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> compound_file_refusal(Bytes bytes) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0)
        return std::nullopt;
    return std::string(holds_encrypted_package(bytes) ? kEncryptedMessage : kLegacyMessage);
}

}  // namespace quorvane::zip
