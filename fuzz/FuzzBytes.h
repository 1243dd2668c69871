#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Reads a fuzz input from the front, one field after another. Past the end
// every field reads as zero (an empty text), so any input decodes to
// something and short inputs stay short cases.
class FuzzBytes {
  public:
    FuzzBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_at >= m_size; }
    std::size_t Left() const { return Empty() ? 0 : m_size - m_at; }

    std::uint8_t Byte() { return Empty() ? 0 : m_data[m_at++]; }
    // Little-endian.
    std::uint16_t Word() {
        const std::uint16_t low = Byte();
        return static_cast<std::uint16_t>(low | Byte() << 8);
    }
    std::uint32_t Long() {
        const std::uint32_t low = Word();
        return low | std::uint32_t{Word()} << 16;
    }
    // 0 to count - 1; count must be at least 1.
    int Below(int count) { return static_cast<int>(Word() % static_cast<unsigned>(count)); }
    // low to high, both included.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // Any double, NaN and infinities included: its eight bytes as they come.
    double Raw() {
        std::uint64_t bits = Long();
        bits |= std::uint64_t{Long()} << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The bytes up to the next `end` byte (which is skipped) or the end of
    // the input, at most `limit` of them; the rest of a longer field is
    // skipped too.
    std::string Text(std::size_t limit, char end = '\0') {
        std::string text;
        while (!Empty()) {
            const char c = static_cast<char>(m_data[m_at++]);
            if (c == end)
                break;
            if (text.size() < limit)
                text += c;
        }
        return text;
    }
    // Everything not read yet.
    std::string Rest() {
        std::string rest;
        if (!Empty())
            rest.assign(reinterpret_cast<const char*>(m_data + m_at), m_size - m_at);
        m_at = m_size;
        return rest;
    }

  private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};
