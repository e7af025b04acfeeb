// The store's start on any national list: the split walks a list still in its
// file as code page 932 bytes, keeping them where decoding and encoding would
// give them back. It must leave all that the same list decoded into UTF-16
// items first leaves: names, index, records, every cache file byte for byte,
// every box, the end request and the answers of the lookups.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "support/SplitOutcome.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view list = fuzz_support::Bytes(data, size);
    FUZZ_CHECK(split_outcome::Run(list, split_outcome::Path::AsLoaded) ==
               split_outcome::Run(list, split_outcome::Path::Decoded));
    return 0;
}
