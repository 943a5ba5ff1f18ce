#pragma once
// The glyph widths of one font as a flat table keyed by code (a one-byte code
// of a simple font or a CID of a Type0 font), and the builder that fills it
// from width entries given in order, where a later entry for a code replaces
// an earlier one.
//
// The builder applies the entries from last to first and skips codes that are
// already written, so a width array full of ranges over the whole code space
// costs the entries plus the code space once, not the sum of the range
// lengths.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace folioscope {

class CodeWidths {
 public:
  std::optional<std::uint16_t> find(std::uint16_t code) const {
    if (code >= slots_.size() || slots_[code] == 0) return std::nullopt;
    return static_cast<std::uint16_t>(slots_[code] - 1);
  }
  bool contains(std::uint16_t code) const { return find(code).has_value(); }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Visits every (code, width) in ascending code order.
  template <typename Visit>
  void for_each(Visit&& visit) const {
    for (std::size_t code = 0; code < slots_.size(); ++code) {
      if (slots_[code] != 0) visit(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(slots_[code] - 1));
    }
  }

  friend bool operator==(const CodeWidths&, const CodeWidths&) = default;

 private:
  friend class CodeWidthsBuilder;
  std::vector<std::uint32_t> slots_;  // width + 1 per code; 0 = no entry
  std::size_t count_ = 0;
};

class CodeWidthsBuilder {
 public:
  // Every code from `first` to `last` inclusive gets `width`; nothing when
  // first > last.
  void add_range(std::uint16_t first, std::uint16_t last, std::uint16_t width);
  void add(std::uint16_t code, std::uint16_t width) { add_range(code, code, width); }
  CodeWidths build() const;

 private:
  struct Entry {
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t width;
  };
  std::vector<Entry> entries_;
  std::uint32_t highest_ = 0;
};

}  // namespace folioscope
