/*
 * Keeps texts for a sparse set of cell numbers and finds one by counting mark bits, so a lookup
 * needs no search. Reserve must come before Add, because it sizes the mark words that Add writes
 * without growing them. Find adds the marks below a cell's bit to its word's stored count.
 */
#include "data/csv_written.h"

#include <bit>
#include <cstdint>

void KestCsvWrittenTexts::Clear() {
    marks_.clear();
    before_.clear();
    ends_.clear();
    texts_.clear();
    cells_ = next_ = 0;
}

void KestCsvWrittenTexts::Reserve(uint32_t cells, uint32_t texts, size_t bytes) {
    Clear();
    if (texts == 0) return;
    cells_ = cells;
    const size_t words = (static_cast<size_t>(cells) + 63) / 64;
    marks_.assign(words, 0);
    before_.assign(words, 0);
    ends_.reserve(texts);
    texts_.reserve(bytes);
}

bool KestCsvWrittenTexts::Add(uint32_t cell, std::string_view text) {
    if (cell >= cells_ || cell < next_ || text.size() > UINT32_MAX - texts_.size()) return false;
    // The words from the last kept cell's up to this one's have all the kept texts before them.
    const size_t word = cell / 64;
    for (size_t w = next_ == 0 ? 0 : (next_ - 1) / 64 + 1; w <= word; ++w) {
        before_[w] = static_cast<uint32_t>(ends_.size());
    }
    marks_[word] |= uint64_t{1} << (cell % 64);
    texts_.append(text);
    ends_.push_back(static_cast<uint32_t>(texts_.size()));
    next_ = cell + 1;
    return true;
}

bool KestCsvWrittenTexts::Find(uint32_t cell, std::string_view& text) const {
    if (cell >= cells_) return false;
    const uint64_t word = marks_[cell / 64];
    const uint64_t bit = uint64_t{1} << (cell % 64);
    if ((word & bit) == 0) return false;
    // If cells 3 and 70 keep texts, cell 70 is bit 6 of word 1: before_[1] is 1, no lower bit is
    // set, so the index is 1.
    const size_t index = before_[cell / 64] + static_cast<size_t>(std::popcount(word & (bit - 1)));
    const uint32_t begin = index == 0 ? 0 : ends_[index - 1];
    text = std::string_view(texts_).substr(begin, ends_[index] - begin);
    return true;
}
