#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Keys (UTF-16 texts) with a value each, for finding every key that begins a
// text. The keys are kept sorted in one pool; a search narrows the range of
// keys that share the text's first characters one character at a time, so it
// costs a few binary searches a character, whatever the number of keys.
class PrefixTable {
  public:
    void Add(std::u16string_view key, std::uint32_t value) { Add({}, key, value); }
    // The key `head` followed by `key`.
    void Add(std::u16string_view head, std::u16string_view key, std::uint32_t value) {
        if (head.empty() && key.empty()) {
            return;
        }
        keys_.push_back({static_cast<std::uint32_t>(pool_.size()),
                         static_cast<std::uint32_t>(head.size() + key.size()), value});
        pool_ += head;
        pool_ += key;
    }

    // Sorts the keys; done before the first search.
    void Seal() {
        std::sort(keys_.begin(), keys_.end(), [this](const Key& a, const Key& b) {
            const int order = View(a).compare(View(b));
            return order != 0 ? order < 0 : a.value < b.value;
        });
        // The same key with the same value twice is found once.
        keys_.erase(std::unique(keys_.begin(), keys_.end(),
                                [this](const Key& a, const Key& b) {
                                    return a.value == b.value && View(a) == View(b);
                                }),
                    keys_.end());
    }

    // The keys that begin with some text: where a search may start.
    struct Range {
        std::size_t lo = 0;
        std::size_t hi = 0;
        std::size_t depth = 0;  // the length of the text they share
    };

    // The keys that begin with `head`.
    Range Narrow(std::u16string_view head) const {
        Range range{0, keys_.size(), 0};
        for (const char16_t c : head) {
            NarrowBy(range, c);
            if (range.lo == range.hi) {
                break;
            }
        }
        return range;
    }

    // Calls visit(length, value) for every key of `from` that is longer than
    // their shared start and that the start followed by `text` begins with,
    // shorter keys first; length counts the characters of `text` it covers.
    template <class Visit>
    void ForEachPrefix(Range from, std::u16string_view text, Visit visit) const {
        const std::size_t head = from.depth;
        while (from.lo < from.hi) {
            while (from.lo < from.hi && keys_[from.lo].length == from.depth) {
                if (from.depth > head) {
                    visit(from.depth - head, keys_[from.lo].value);
                }
                ++from.lo;
            }
            if (from.depth - head == text.size()) {
                return;
            }
            NarrowBy(from, text[from.depth - head]);
        }
    }

    // Every key.
    Range All() const { return Range{0, keys_.size(), 0}; }

    // Calls visit(value) for every key of `from` whose characters after the
    // shared start begin with `start`.
    template <class Visit>
    void ForEachStarting(Range from, std::u16string_view start, Visit visit) const {
        for (const char16_t c : start) {
            if (from.lo == from.hi) {
                return;
            }
            NarrowBy(from, c);
        }
        for (std::size_t i = from.lo; i < from.hi; ++i) {
            visit(keys_[i].value);
        }
    }

  private:
    // Narrows a range of keys sharing `depth` characters to those whose next
    // character is c (keys of exactly `depth` characters drop out).
    void NarrowBy(Range& range, char16_t c) const {
        const auto at = [this, &range](const Key& key) {
            return key.length > range.depth ? pool_[key.start + range.depth] : u'\0';
        };
        const auto begin = keys_.begin();
        const auto first = std::partition_point(
            begin + static_cast<std::ptrdiff_t>(range.lo),
            begin + static_cast<std::ptrdiff_t>(range.hi),
            [&](const Key& key) { return key.length <= range.depth || at(key) < c; });
        const auto last = std::partition_point(first, begin + static_cast<std::ptrdiff_t>(range.hi),
                                               [&](const Key& key) { return at(key) == c; });
        range.lo = static_cast<std::size_t>(first - begin);
        range.hi = static_cast<std::size_t>(last - begin);
        ++range.depth;
    }

    struct Key {
        std::uint32_t start;
        std::uint32_t length;
        std::uint32_t value;
    };
    std::u16string_view View(const Key& key) const {
        return std::u16string_view(pool_).substr(key.start, key.length);
    }

    std::u16string pool_;
    std::vector<Key> keys_;
};
