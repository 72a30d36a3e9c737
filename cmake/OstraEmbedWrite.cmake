# Run by ostra_embed_resource_script at build time: writes OUTPUT, a C++ source holding the
# bytes of INPUT as the module's resource script, under the names that the window-system
# stand-in looks up in a loaded module (host/standin/ui/posix/Modules.cpp). Each line
# `#include "file"` is replaced by that file (beside INPUT), as the resource compiler reads it;
# system includes (<...>) stay, for the stand-in passes over them.
file(READ ${INPUT} text)
get_filename_component(dir ${INPUT} DIRECTORY)
string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
foreach(line ${includes})
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" name "${line}")
    file(READ ${dir}/${name} included)
    string(REPLACE "${line}" "${included}" text "${text}")
endforeach()
string(HEX "${text}" hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${NAME} by cmake/OstraEmbed.cmake at build time; edit ${NAME} instead.
// Data only, as a resource section is: the module needs nothing of the window system to load.
// Protected: exported for a lookup through the module's handle, and each module's own, never
// bound to another module's script of the same name.

#define OSTRA_RESOURCE_EXPORT extern \"C\" __attribute__((visibility(\"protected\")))

OSTRA_RESOURCE_EXPORT const char OstraResourceScript[];
OSTRA_RESOURCE_EXPORT const char OstraResourceScriptName[];

const char OstraResourceScript[] = {
${bytes}0x00};
const char OstraResourceScriptName[] = \"${NAME}\";
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
