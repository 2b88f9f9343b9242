/*
 * Reads the table in two passes, the axes first and then the instances that follow them, each
 * record's place computed from the sizes the header gives. Name IDs are turned into text through
 * the name table as they are met.
 */
#include "FvarTable.h"

#include "NameTable.h"

#include <cmath>

// Takes the high byte first: 0x77676874 gives "wght". A byte outside printable ASCII becomes a
// question mark.
QString tagText(std::uint32_t tag)
{
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((tag >> shift) & 0xFF);
        s += (c >= 0x20 && c < 0x7F) ? QChar(QLatin1Char(c)) : QChar(u'?');
    }
    return s;
}

FvarTable readFvar(ByteView t, const NameTable &names)
{
    FvarTable out;
    if (!t.has(0, 16) || t.u16(0) != 1)
        return out;
    const std::size_t axesAt = t.u16(4), axisCount = t.u16(8), axisSize = t.u16(10);
    const std::size_t instanceCount = t.u16(12), instanceSize = t.u16(14);
    // A record longer than the 20 bytes read here is accepted, and the loop steps by its stated
    // size.
    if (axisCount == 0 || axisSize < 20 || !t.has(axesAt, axisCount * axisSize))
        return out;
    std::vector<VariationAxis> axes;
    axes.reserve(axisCount);
    for (std::size_t i = 0; i < axisCount; ++i) {
        const std::size_t at = axesAt + i * axisSize;
        VariationAxis a;
        a.tag = t.u32(at);
        a.minimum = t.fixed(at + 4);
        a.defaultValue = t.fixed(at + 8);
        a.maximum = t.fixed(at + 12);
        a.hidden = (t.u16(at + 16) & 1) != 0;
        // The axes gathered so far are in a local list, so out goes back empty.
        if (!(a.minimum <= a.defaultValue && a.defaultValue <= a.maximum))
            return out;
        a.name = names.name(t.u16(at + 18));
        axes.push_back(std::move(a));
    }
    out.axes = std::move(axes);
    // An instance is its subfamily name ID, flags and coordinates, with a
    // PostScript name ID after them or not.
    const std::size_t bare = 4 + 4 * axisCount;
    // With two axes the size must be 12 or 14 bytes; otherwise the axes are returned without
    // instances.
    if (instanceSize != bare && instanceSize != bare + 2)
        return out;
    const std::size_t instancesAt = axesAt + axisCount * axisSize;
    for (std::size_t i = 0; i < instanceCount; ++i) {
        const std::size_t at = instancesAt + i * instanceSize;
        if (!t.has(at, instanceSize))
            break;
        NamedInstance n;
        n.name = names.name(t.u16(at));
        n.coordinates.reserve(axisCount);
        for (std::size_t k = 0; k < axisCount; ++k)
            n.coordinates.push_back(t.fixed(at + 4 + 4 * k));
        if (instanceSize == bare + 2) {
            const std::uint16_t ps = t.u16(at + bare);
            // 0xFFFF is the table's mark for no PostScript name.
            if (ps != 0xFFFF)
                n.postScriptName = names.name(ps);
        }
        out.instances.push_back(std::move(n));
    }
    return out;
}
