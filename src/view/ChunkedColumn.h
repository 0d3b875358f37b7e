#pragma once
// A column of numbers that grows in fixed blocks: no reallocation and no spare capacity beyond
// one block, so a million-row archive needs its values' size and no more, even while it loads.

#include <cstddef>
#include <memory>
#include <vector>

namespace quillon::view {

template <class T>
class CChunkedColumn {
public:
    static constexpr std::size_t kBlockBits = 14;
    static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T operator[](std::size_t i) const { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
    T& operator[](std::size_t i) { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
    void push_back(T value) {
        if (next_ == end_) {
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
            next_ = blocks_.back().get();
            end_ = next_ + kBlock;
        }
        *next_++ = value;
        ++size_;
    }
    // Grows to `n` elements, the new ones `fill`.
    void resize(std::size_t n, T fill) {
        while (size_ < n) push_back(fill);
    }
    // Takes the values of `other` after its own, giving back other's blocks as it goes.
    void Append(CChunkedColumn&& other) {
        for (std::size_t b = 0, left = other.size_; b < other.blocks_.size(); ++b) {
            const std::size_t n = left < kBlock ? left : kBlock;
            const T* from = other.blocks_[b].get();
            for (std::size_t i = 0; i < n; ++i) push_back(from[i]);
            other.blocks_[b].reset();
            left -= n;
        }
        other.clear();
    }
    void clear() {
        blocks_.clear();
        size_ = 0;
        next_ = end_ = nullptr;
    }
    std::size_t HeldBytes() const { return blocks_.size() * kBlock * sizeof(T); }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
    T* next_ = nullptr;  // where the next value goes in the last block
    T* end_ = nullptr;
};

}  // namespace quillon::view
