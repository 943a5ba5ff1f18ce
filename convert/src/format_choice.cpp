/*
 * Settles the format of a document before a reader runs. A given name decides alone; without one
 * the content is sniffed, and the sniffer's error text is passed on as it is.
 */
#include "convert/format_choice.hpp"

#include "core/sniff_format.hpp"

namespace quorvane::convert {

std::expected<ChosenInput, std::string> choose_input(Bytes content, const std::optional<std::string>& format_name) {
    if (format_name) {
        // No package is opened on this path, so the reader opens the content itself.
        if (auto format = format_from_name(*format_name)) return ChosenInput{*format, std::nullopt};
        return std::unexpected(std::string(kUnknownFormatNameMessage));
    }
    auto sniffed = sniff_input(content);
    if (!sniffed) return std::unexpected(std::move(sniffed.error()));
    return ChosenInput{sniffed->format, std::move(sniffed->package)};
}

std::expected<std::string, std::string> detect_format_name(Bytes content) {
    auto format = sniff_format(content);
    if (!format) return std::unexpected(std::move(format.error()));
    return std::string(format_python_name(*format));
}

}  // namespace quorvane::convert
