// The store's start on any national list: the split walks a list still in its
// file as code page 932 bytes, keeping them where decoding and encoding would
// give them back. It must leave all that the same list decoded into UTF-16
// items first leaves: names, index, records, every cache file byte for byte,
// every box, the end request and the answers of the lookups. A copy beside
// the cache's owner keeps its cache in memory, and must show the same but the
// folder.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "support/SplitOutcome.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using split_outcome::Copy;
    using split_outcome::Path;
    const std::string_view list = fuzz_support::Bytes(data, size);
    split_outcome::Outcome owner = split_outcome::Run(list, Path::AsLoaded);
    FUZZ_CHECK(owner == split_outcome::Run(list, Path::Decoded));
    owner.cache.clear();
    FUZZ_CHECK(owner == split_outcome::Run(list, Path::AsLoaded, Copy::BesideOwner));
    return 0;
}
