// Resource scripts embedded in a module at build time (cmake/OstraEmbed.cmake). The generated
// source of a module holds the script's text and one static EmbeddedResourceScript, which
// registers the text while the module is loaded. CreateDialogParamA finds a module's templates
// by the module's instance handle: the handle of the loaded library that holds the text.
#pragma once

#if !defined(_WIN32)

#include <cstddef>

#include "platform/ui/UiExport.h"

namespace ostra::ui {

class OSTRA_UI_API EmbeddedResourceScript {
public:
    // `text` stays valid for the object's life (it lives beside it in the module).
    EmbeddedResourceScript(const char* text, std::size_t size, const char* fileName);
    ~EmbeddedResourceScript();
    EmbeddedResourceScript(const EmbeddedResourceScript&) = delete;
    EmbeddedResourceScript& operator=(const EmbeddedResourceScript&) = delete;

    const char* text() const { return text_; }
    std::size_t size() const { return size_; }
    const char* fileName() const { return fileName_; }

private:
    const char* text_;
    std::size_t size_;
    const char* fileName_;
};

}  // namespace ostra::ui

#endif
