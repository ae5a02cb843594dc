/*
 * Turns a glyph's coverage values into an icon of one colour: they become the alpha of a 32-bit
 * bitmap, which is joined with a monochrome mask into an HICON that the caller must release with
 * DestroyIcon.
 */
#include "ui/win32/GlyphIcon.h"

#include <cstdint>
#include <vector>

namespace corvane::ui::win32 {

HICON MakeGlyphIcon(MediaGlyph glyph, int sizePixels, COLORREF colour)
{
    const std::vector<std::uint8_t> coverage = GlyphCoverage(glyph, sizePixels);
    if (coverage.empty()) {
        return nullptr;
    }
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = sizePixels;
    header.bV5Height = -sizePixels; // top row first, as the coverage
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const HDC screen = ::GetDC(nullptr);
    const HBITMAP colourBitmap = ::CreateDIBSection(
        screen, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    if (colourBitmap == nullptr || bits == nullptr) {
        return nullptr;
    }
    // Premultiplied by the coverage, as icons with an alpha channel are drawn.
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // Rows of 32-bit pixels have no padding, so one index serves both buffers; coverage must not
    // exceed sizePixels * sizePixels entries.
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        const std::uint32_t alpha = coverage[i];
        // A channel of 200 at coverage 128 gives 200 * 128 / 255 = 100.
        const auto scaled = [alpha](std::uint32_t channel) { return channel * alpha / 255; };
        pixels[i] = (alpha << 24) | (scaled(GetRValue(colour)) << 16) |
                    (scaled(GetGValue(colour)) << 8) | scaled(GetBValue(colour));
    }
    // The mask is unused where the colour image has an alpha channel, but an icon needs one.
    std::vector<std::uint8_t> maskBits(
        static_cast<std::size_t>((sizePixels + 15) / 16 * 2) * sizePixels, 0);
    // CreateBitmap reads rows padded to 16 bits: 20 pixels take (20 + 15) / 16 * 2 = 4 bytes.
    const HBITMAP mask = ::CreateBitmap(sizePixels, sizePixels, 1, 1, maskBits.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colourBitmap;
    info.hbmMask = mask;
    // CreateIconIndirect copies both bitmaps, so the originals are deleted even on success.
    const HICON icon = mask != nullptr ? ::CreateIconIndirect(&info) : nullptr;
    ::DeleteObject(colourBitmap);
    if (mask != nullptr) {
        ::DeleteObject(mask);
    }
    return icon;
}

} // namespace corvane::ui::win32
