// The libFuzzer entry of one fuzz program; PARALOOM_FUZZ_RUN names its entry point.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumenta::fuzz::PARALOOM_FUZZ_RUN(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
