// A text of fixed capacity, for results such as an entry or the date.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

// Holds a short text inside the object itself, as a character array and a count of those in use,
// with no heap memory and no closing zero. Additions stop at the capacity: push and insert report
// this by returning false, while append drops the excess silently. Views point into the object, so
// they must not outlive it.
template <std::size_t Capacity>
class FixedText {
public:
    constexpr FixedText() = default;
    constexpr explicit FixedText(std::string_view text) { append(text); }

    constexpr std::string_view view() const { return {chars_.data(), size_}; }
    constexpr operator std::string_view() const { return view(); }
    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr bool full() const { return size_ == Capacity; }
    static constexpr std::size_t capacity() { return Capacity; }
    // The index is not checked against the size; the caller keeps it below size().
    constexpr char operator[](std::size_t i) const { return chars_[i]; }
    constexpr char& operator[](std::size_t i) { return chars_[i]; }

    // Appends what fits; the rest is dropped.
    constexpr void append(std::string_view text) {
        for (char ch : text) push(ch);
    }
    constexpr bool push(char ch) {
        if (size_ == Capacity) return false;
        chars_[size_++] = ch;
        return true;
    }
    constexpr bool insert(std::size_t at, char ch) {
        if (size_ == Capacity || at > size_) return false;
        // Shifts from the end backwards, so no character is overwritten before it has been moved.
        for (std::size_t i = size_; i > at; --i) chars_[i] = chars_[i - 1];
        chars_[at] = ch;
        ++size_;
        return true;
    }
    constexpr void erase(std::size_t at) {
        if (at >= size_) return;
        for (std::size_t i = at; i + 1 < size_; ++i) chars_[i] = chars_[i + 1];
        --size_;
    }
    // Only the count is reset; the old characters stay in the array but outside the view.
    constexpr void clear() { size_ = 0; }
    // Keeps the first `size` characters.
    constexpr void shorten(std::size_t size) {
        if (size < size_) size_ = size;
    }

    constexpr bool operator==(std::string_view other) const { return view() == other; }

private:
    std::array<char, Capacity> chars_{};
    std::size_t size_ = 0;
};

}  // namespace console
