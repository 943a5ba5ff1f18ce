#pragma once
// A table keyed by 16-bit character codes: 256 pages of 256 slots, a page
// allocated the first time a code of its high byte is stored. Finding a code
// is two array reads and never allocates, which keeps the per-glyph lookups of
// text decoding cheap; a map that uses few high bytes costs few pages.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace folioscope {

template <typename Value>
class CodeKeyedTable {
public:
    CodeKeyedTable() = default;
    CodeKeyedTable(CodeKeyedTable&&) noexcept = default;
    CodeKeyedTable& operator=(CodeKeyedTable&&) noexcept = default;
    CodeKeyedTable(const CodeKeyedTable& other) : page_index_(other.page_index_), size_(other.size_) {
        pages_.reserve(other.pages_.size());
        for (const auto& page : other.pages_) pages_.push_back(std::make_unique<Page>(*page));
    }
    CodeKeyedTable& operator=(const CodeKeyedTable& other) {
        if (this != &other) *this = CodeKeyedTable(other);
        return *this;
    }

    // The value stored under `code`, or null. The pointer stays valid until
    // the table is changed.
    const Value* find(std::uint16_t code) const noexcept {
        const std::uint16_t page = page_index_[code >> 8];
        if (page == 0) return nullptr;
        const Page& slots = *pages_[page - 1];
        return slots.present[code & 0xFF] ? &slots.values[code & 0xFF] : nullptr;
    }

    bool contains(std::uint16_t code) const noexcept { return find(code) != nullptr; }

    // Stores `value` under `code`, replacing an earlier value.
    void set(std::uint16_t code, const Value& value) {
        Page& slots = page_for(code);
        if (!slots.present[code & 0xFF]) {
            slots.present.set(code & 0xFF);
            ++size_;
        }
        slots.values[code & 0xFF] = value;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // The bytes the table holds: its index and its pages.
    std::size_t held_bytes() const noexcept {
        return sizeof(page_index_) + pages_.capacity() * sizeof(std::unique_ptr<Page>) + pages_.size() * sizeof(Page);
    }

    // Calls visit(code, value) for every entry, in ascending code order.
    template <typename Visit>
    void for_each(Visit&& visit) const {
        for (std::size_t high = 0; high < 256; ++high) {
            const std::uint16_t page = page_index_[high];
            if (page == 0) continue;
            const Page& slots = *pages_[page - 1];
            for (std::size_t low = 0; low < 256; ++low) {
                if (slots.present[low]) visit(static_cast<std::uint16_t>(high << 8 | low), slots.values[low]);
            }
        }
    }

private:
    struct Page {
        std::array<Value, 256> values{};
        std::bitset<256> present;
    };

    Page& page_for(std::uint16_t code) {
        std::uint16_t& page = page_index_[code >> 8];
        if (page == 0) {
            pages_.push_back(std::make_unique<Page>());
            page = static_cast<std::uint16_t>(pages_.size());
        }
        return *pages_[page - 1];
    }

    std::array<std::uint16_t, 256> page_index_{};  // 0: no page, else page number + 1
    // Pages stay where they were allocated, so a growing table never copies them.
    std::vector<std::unique_ptr<Page>> pages_;
    std::size_t size_ = 0;
};

}  // namespace folioscope
