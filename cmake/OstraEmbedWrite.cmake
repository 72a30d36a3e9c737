# Run by ostra_embed_resource_script at build time: writes OUTPUT, a C++ source holding the
# bytes of INPUT and registering them as the resource script NAME.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${NAME} by cmake/OstraEmbed.cmake at build time; edit ${NAME} instead.
#include <cstddef>

#include \"platform/ui/EmbeddedResource.h\"

namespace {

const unsigned char kScript[] = {
${bytes}0x00};

const ostra::ui::EmbeddedResourceScript kRegistration(reinterpret_cast<const char*>(kScript),
                                                      sizeof(kScript) - 1, \"${NAME}\");

}  // namespace
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
