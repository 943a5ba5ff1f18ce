#pragma once
// The check that no text of a document is written twice: every word's count
// in the Markdown against its count in the text items.
#include <cctype>
#include <algorithm>
#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <unordered_map>

#include "content/page_records.hpp"

namespace folioscope {

// Words of a text: runs of letters and digits (ASCII, plus every non-ASCII
// byte so that words of other scripts stay whole).
inline std::unordered_map<std::string, std::size_t> count_words(const std::string& text) {
    std::unordered_map<std::string, std::size_t> counts;
    std::string word;
    auto flush = [&] {
        if (word.size() >= 3) ++counts[word];
        word.clear();
    };
    for (unsigned char c : text) {
        if (std::isalnum(c) || c >= 0x80) {
            word += static_cast<char>(c);
        } else {
            flush();
        }
    }
    flush();
    return counts;
}

// A line without what the writer adds itself: link targets "](...)" and
// tags "<...>" (centred lines, autolinks).
inline std::string strip_writer_text(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "](") == 0) {
            const auto end = line.find(')', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        if (line[i] == '<') {
            const auto end = line.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += line[i];
    }
    return out;
}

// Words the Markdown holds more often than the items: text written twice.
// Page markers, link targets and tags are written by the writer itself.
// How often `word` occurs in `text`, occurrences not overlapping.
inline std::size_t count_occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
    return count;
}

// Words the Markdown holds more often than the items: text written twice.
// The halves of words hyphenated at the end of an item ("sub-") and the
// first words of items (what may follow on the next line), by their text.
struct BrokenWordHalves {
    std::unordered_map<std::string, std::size_t> heads;
    std::unordered_map<std::string, std::size_t> tails;

    explicit BrokenWordHalves(std::span<const TextItem> items) {
        for (const auto& item : items) {
            const std::string& text = item.text;
            std::size_t end = text.find_last_not_of(" \t\r\n");
            if (end != std::string::npos && end > 0 && text[end] == '-') {
                std::size_t start = end;
                while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) ||
                                     static_cast<unsigned char>(text[start - 1]) >= 0x80))
                    --start;
                if (start < end) ++heads[text.substr(start, end - start)];
            }
            std::size_t first = text.find_first_not_of(" \t\r\n");
            std::size_t last = first;
            while (last < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[last])) || static_cast<unsigned char>(text[last]) >= 0x80))
                ++last;
            if (first != std::string::npos && last > first) ++tails[text.substr(first, last - first)];
        }
    }

    // How many times `word` can be made of a head and a tail.
    std::size_t joins(const std::string& word) const {
        std::size_t count = 0;
        for (std::size_t cut = 1; cut < word.size(); ++cut) {
            auto head = heads.find(word.substr(0, cut));
            auto tail = tails.find(word.substr(cut));
            if (head != heads.end() && tail != tails.end()) count += std::min(head->second, tail->second);
        }
        return count;
    }
};

// A word counts against the items' words and, since the writer joins items
// that abut ("T" + "HE" is "THE"), against the items' texts run together
// without white space, and the halves of words hyphenated at a line end
// ("sub-" + "mitted") that it joins. Page markers, link targets and tags are
// the writer's.
inline std::size_t count_repeated_words(std::span<const TextItem> items, const std::string& markdown) {
    std::string items_text;
    std::string run_together;
    for (const auto& item : items) {
        items_text += item.text;
        items_text += ' ';
        for (char c : item.text) {
            if (!std::isspace(static_cast<unsigned char>(c))) run_together += c;
        }
    }
    std::string body;
    std::istringstream lines(markdown);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("<!-- Page ")) continue;
        body += strip_writer_text(line);
        body += '\n';
    }
    const auto have = count_words(items_text);
    const BrokenWordHalves halves(items);
    std::size_t repeated = 0;
    for (const auto& [word, count] : count_words(body)) {
        auto found = have.find(word);
        if (found == have.end() || count <= found->second) continue;
        const std::size_t joined = count_occurrences(run_together, word);
        if (count <= joined || count <= found->second + halves.joins(word)) continue;
        if (repeated < 5) {
            std::fprintf(stderr, "repeated: %s (%zu in the Markdown, %zu in the items)\n", word.c_str(), count,
                         joined);
        }
        ++repeated;
    }
    return repeated;
}

}  // namespace folioscope
