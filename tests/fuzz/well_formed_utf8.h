// Whether bytes are well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF), checked
// apart from the service's own readers and converters.
#pragma once

#include <cstddef>
#include <string_view>

// Reads one code point at a time; each branch either refuses the text at once or moves on by the
// length of a whole, checked sequence.
inline bool well_formed_utf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        size_t length = 1;
        char32_t c = lead;
        if (lead >= 0x80) {
            // The lead byte's high bits give the length: 110xxxxx two, 1110xxxx three, 11110xxx
            // four; a continuation byte or 0xF8 and above gives 0 and is refused.
            length = (lead & 0xE0) == 0xC0   ? 2
                     : (lead & 0xF0) == 0xE0 ? 3
                     : (lead & 0xF8) == 0xF0 ? 4
                                             : 0;
            if (length == 0 || text.size() - at < length) {
                return false;
            }
            // Keeps the lead's payload bits: for length 2 the mask 0xFF >> 3 is 0x1F, for length 4
            // it is 0x07.
            c = lead & (0xFF >> (length + 1));
            for (size_t i = 1; i < length; ++i) {
                const auto next = static_cast<unsigned char>(text[at + i]);
                if ((next & 0xC0) != 0x80) {
                    return false;
                }
                c = c << 6 | (next & 0x3F);
            }
            // Indexed by length: C0 80 reads as 0, below 0x80, so it is refused as not the
            // shortest form.
            const char32_t fewest[] = {0, 0, 0x80, 0x800, 0x10000};
            if (c < fewest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
                return false;
            }
        }
        at += length;
    }
    return true;
}
