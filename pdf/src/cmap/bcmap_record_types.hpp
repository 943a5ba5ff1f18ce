#pragma once
// The record types of the binary CMap format, and the kinds of its metadata
// records, as every reader of the format names them.

namespace folioscope::bcmap_records {

inline constexpr unsigned kCodespaceRange = 0;
inline constexpr unsigned kNotdefRange = 1;
inline constexpr unsigned kCidChar = 2;
inline constexpr unsigned kCidRange = 3;
inline constexpr unsigned kBfChar = 4;
inline constexpr unsigned kBfRange = 5;
inline constexpr unsigned kMetadata = 7;

// Kinds of metadata records.
inline constexpr unsigned kCommentKind = 0;
inline constexpr unsigned kUsecmapKind = 1;

// Destinations of bf records may be any width; their sources are always two
// bytes.
inline constexpr unsigned kBfSourceWidth = 2;

}  // namespace folioscope::bcmap_records
