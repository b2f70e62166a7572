// KestCsvWrittenTexts: the texts a table's number cells were written as, kept only for the cells
// whose written text differs from the number's own ("007" is 7, "3.50" is 3.500000).
//
// A table may hold millions of such cells (a column of "01"), so no cell pays for a map entry:
// one bit per cell marks the cells that keep a text, a count per 64 cells finds a marked cell's
// place among them, and their texts lie one after another in cell order, each found by where it
// ends. A kept text costs its own bytes and four more.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KestCsvWrittenTexts {
public:
    void Clear();
    // Sizes the store for a table of `cells` cells, `texts` of which keep a text, of `bytes`
    // bytes in all (counted beforehand): Add then allocates nothing.
    void Reserve(uint32_t cells, uint32_t texts, size_t bytes);
    // Keeps the text of `cell`. Cells come in rising order; a cell past the reserved count or not
    // after the last one added is not kept (false).
    bool Add(uint32_t cell, std::string_view text);
    // Whether `cell` keeps a text, and the text.
    bool Find(uint32_t cell, std::string_view& text) const;
    bool Empty() const { return ends_.empty(); }

private:
    std::vector<uint64_t> marks_;  // bit (cell % 64) of word (cell / 64): the cell keeps a text
    std::vector<uint32_t> before_; // per word of marks: the cells before it that keep a text
    std::vector<uint32_t> ends_;   // per kept text, in cell order: where it ends in texts_
    std::string texts_;
    uint32_t cells_ = 0;
    uint32_t next_ = 0;            // the lowest cell Add still takes
};
