// Any bytes a terminal (or a line noise) sends: the decoder never reads past them and, once
// nothing more can come, always moves on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/host/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using korvel::host::InputEnd;
    std::span<const std::uint8_t> rest(data, size);
    while (!rest.empty()) {
        const auto waiting = korvel::host::decodeKey(rest, InputEnd::MORE_MAY_FOLLOW);
        if (waiting.consumed > rest.size()) std::abort();
        const auto decoded = korvel::host::decodeKey(rest, InputEnd::NOTHING_FOLLOWS);
        if (decoded.consumed == 0 || decoded.consumed > rest.size()) std::abort();
        rest = rest.subspan(decoded.consumed);
    }
    return 0;
}
