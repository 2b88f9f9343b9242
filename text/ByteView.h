#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A bounded, big-endian view of a font file's bytes. Every read checks its
// range: a value out of range reads as 0, so a reader checks has() where a
// zero would be taken for a real value.
class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    std::span<const std::byte> bytes() const { return m_bytes; }
    bool has(std::size_t at, std::size_t length) const
    {
        return at <= m_bytes.size() && length <= m_bytes.size() - at;
    }

    std::uint8_t u8(std::size_t at) const { return has(at, 1) ? std::uint8_t(m_bytes[at]) : 0; }
    std::uint16_t u16(std::size_t at) const
    {
        return has(at, 2) ? std::uint16_t((unsigned(m_bytes[at]) << 8) | unsigned(m_bytes[at + 1])) : 0;
    }
    std::int16_t i16(std::size_t at) const { return std::int16_t(u16(at)); }
    std::uint32_t u32(std::size_t at) const
    {
        if (!has(at, 4))
            return 0;
        return (std::uint32_t(m_bytes[at]) << 24) | (std::uint32_t(m_bytes[at + 1]) << 16)
             | (std::uint32_t(m_bytes[at + 2]) << 8) | std::uint32_t(m_bytes[at + 3]);
    }
    // A 16.16 fixed-point number.
    double fixed(std::size_t at) const { return double(std::int32_t(u32(at))) / 65536.0; }

    // The part from `at`, `length` long; empty when it does not fit.
    ByteView sub(std::size_t at, std::size_t length) const
    {
        return has(at, length) ? ByteView(m_bytes.subspan(at, length)) : ByteView();
    }
    // Everything from `at` to the end; empty past the end.
    ByteView from(std::size_t at) const { return at <= size() ? ByteView(m_bytes.subspan(at)) : ByteView(); }

private:
    std::span<const std::byte> m_bytes;
};

constexpr std::uint32_t sfntTag(const char (&t)[5])
{
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16)
         | (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}
