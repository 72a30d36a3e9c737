// The window's pixels: it is drawn afresh, children included, and its device context copied
// into a bitmap.
#include <memory>

#include "platform/ui/WinUser.h"
#include "tools/ostra-host/PngWriter.h"
#include "tools/ostra-host/Snapshot.h"

namespace ostra::hostapp {

// Fails with the error set when the handle is no longer a window or its rectangle is empty, so the
// sizes worked out below are at least 1.
bool SnapshotWindow(HWND window, const std::string& file, std::string* error) {
    RECT r{};
    if (!IsWindow(window) || !GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top) {
        *error = "there is no window to take a picture of";
        return false;
    }
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // RDW_UPDATENOW has the painting done before this call returns; without it the copy could pick
    // up stale pixels.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    // At four bytes a pixel the rows need no padding, so the conversion below can run through the
    // picture as one flat array.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC windowDc = GetWindowDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    // The bitmap owns the memory behind bits, so it may be deleted only after the pixels are
    // converted.
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (memoryDc != nullptr && bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memoryDc, bitmap);
        // PrintWindow would be the other way; Wine's leaves the children out.
        copied = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != FALSE;
        // GDI may batch its drawing; the flush finishes the copy before bits is read directly.
        GdiFlush();
        // A bitmap still selected into a device context can't be deleted, so the old one goes back
        // first.
        SelectObject(memoryDc, old);
    }
    RgbImage image;
    if (copied) {
        image.width = width;
        image.height = height;
        image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
        const auto* bgrx = static_cast<const std::uint8_t*>(bits);
        // Blue comes first in the bitmap and red first in the image: pixel 1 takes bytes 6, 5 and
        // 4 into places 3, 4 and 5, and byte 7 is dropped.
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
            image.rgb[i * 3] = bgrx[i * 4 + 2];
            image.rgb[i * 3 + 1] = bgrx[i * 4 + 1];
            image.rgb[i * 3 + 2] = bgrx[i * 4];
        }
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
    if (memoryDc != nullptr) {
        DeleteDC(memoryDc);
    }
    ReleaseDC(window, windowDc);
    if (!copied) {
        *error = "cannot copy the window's pixels";
        return false;
    }
    return WritePng(image, file, error);
}

}  // namespace ostra::hostapp
