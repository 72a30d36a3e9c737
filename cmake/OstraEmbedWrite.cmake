# Run by ostra_embed_resource_script at build time: writes OUTPUT, a C++ source holding the
# bytes of INPUT as the module's resource script, under the names that the window-system
# stand-in looks up in a loaded module (host/standin/ui/posix/Modules.cpp).
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${NAME} by cmake/OstraEmbed.cmake at build time; edit ${NAME} instead.
// Data only, as a resource section is: the module needs nothing of the window system to load.

#define OSTRA_RESOURCE_EXPORT extern \"C\" __attribute__((visibility(\"default\")))

OSTRA_RESOURCE_EXPORT const char OstraResourceScript[];
OSTRA_RESOURCE_EXPORT const char OstraResourceScriptName[];

const char OstraResourceScript[] = {
${bytes}0x00};
const char OstraResourceScriptName[] = \"${NAME}\";
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
